// Today refresh on a store holding ten years of check-ins for six tasks.
import { bench, describe } from 'vitest';
import { MemoryStorage } from '../test/memoryStorage';
import {
  defaultTasks, getAlarms, getMilestoneDone, getMilestones, getSchedule, getTaskCheck, getTasks,
  saveTaskCheck, taskStreakAndTotal, todayAlarms, weekRateStats,
} from '../domain/schedule';
import { addDays, todayStr } from '../domain/dates';

(globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();
const map: Record<string, Record<string, boolean>> = {};
const today = todayStr();
for (let i = 0; i < 3650; i++) {
  const entry: Record<string, boolean> = {};
  for (const t of defaultTasks()) if ((i + t.id.length) % 7 !== 0) entry[t.id] = true;
  map[addDays(today, -i)] = entry;
}
saveTaskCheck(map);

describe('today', () => {
  bench('refresh: getters, week rate and every streak', () => {
    getSchedule();
    const tasks = getTasks();
    const check = getTaskCheck();
    getMilestones();
    getMilestoneDone();
    getAlarms();
    todayAlarms();
    weekRateStats(check, tasks);
    for (const t of tasks) taskStreakAndTotal(check, t.id);
  });
});

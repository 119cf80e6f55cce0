// Time machine on ten years of records: six tasks ticked most days, a focus run five days a week, a height and
// weight record a month, a goal reached every two weeks, books and plans finished with their daily logs.
import { bench, describe } from 'vitest';
import { MemoryStorage } from '../test/memoryStorage';
import { saveKind } from '../core/store';
import { defaultTasks, saveMilestoneDone, saveMilestones, saveTaskCheck, saveTasks, type Milestone } from '../domain/schedule';
import {
  savePlanLogs, savePlans, saveReadingLogs, saveReadingPlans,
  type PlanLog, type ReadingLog, type ReadingPlan, type UniversalPlan,
} from '../domain/plans';
import { addDays, todayStr } from '../domain/dates';
import { buildTmEvents, tmCalendar, tmLayout, tmSvgDataUrl, tmVisible } from '../domain/timeline';

(globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();
const today = todayStr();
const DAYS = 3650;
const tasks = defaultTasks();
saveTasks(tasks);
saveKind('profile', { startDate: addDays(today, -DAYS), name: '朵朵' });

const check: Record<string, Record<string, boolean>> = {};
const history: Record<string, unknown>[] = [];
const health: Record<string, unknown>[] = [];
const goals: Milestone[] = [];
const done: Record<string, unknown> = {};
for (let i = 0; i < DAYS; i++) {
  const ds = addDays(today, -i);
  const entry: Record<string, boolean> = {};
  for (const t of tasks) if ((i + t.id.length) % 7 !== 0) entry[t.id] = true;
  check[ds] = entry;
  if (i % 7 < 5) history.push({ date: `${ds}T19:30:00`, total: 1 + (i % 4), distract: i % 3, score: i % 6, name: '妈妈' });
  if (i % 30 === 0) health.push({ date: ds, height: String(100 + i / 100), weight: String(15 + i / 300) });
  if (i % 14 === 0) {
    const g = { date: ds, name: `目标${i}`, pinned: i % 28 === 0 };
    goals.push(g);
    done[`${g.date}||${g.name}`] = { done: true, date: ds };
  }
}
saveTaskCheck(check);
saveKind('companionHistory', history);
saveKind('recipe', { health });
saveMilestones(goals);
saveMilestoneDone(done);

// A book every three weeks and a plan every month, each finished by its logs.
const books: ReadingPlan[] = [];
const readingLogs: ReadingLog[] = [];
const plans: UniversalPlan[] = [];
const planLogs: PlanLog[] = [];
for (let k = 0; k * 21 + 20 < DAYS; k++) {
  const id = `b${k}`;
  books.push({ id, name: `书${k}`, mode: k % 2 ? 'pages' : 'time', total: 200 });
  for (let d = 0; d < 20; d++) readingLogs.push({ bookId: id, date: addDays(today, -(k * 21 + d)), amount: 10 });
}
for (let k = 0; k * 30 + 25 < DAYS; k++) {
  const id = `p${k}`;
  plans.push({ id, name: `计划${k}`, unit: k % 2 ? '页' : '', total: 50 });
  for (let d = 0; d < 25; d++) planLogs.push({ planId: id, date: addDays(today, -(k * 30 + d)), amount: 2 });
}
saveReadingPlans(books);
saveReadingLogs(readingLogs);
savePlans(plans);
savePlanLogs(planLogs);
// The first build completes every plan once and stores it; the bench measures the steady page showing.
buildTmEvents(today);

const now = new Date();
const WIDTH = 1000;

describe('time machine', () => {
  bench('show: build every entry, then this year on the winding path', () => {
    const events = buildTmEvents(today);
    const visible = tmVisible(events, 'year', now);
    tmSvgDataUrl(tmLayout(visible.length, WIDTH), '#f59e0b');
  });

  bench('this month on the path and in the calendar, from built entries', () => {
    const events = buildTmEvents(today);
    const visible = tmVisible(events, 'month', now);
    tmSvgDataUrl(tmLayout(visible.length, WIDTH), '#f59e0b');
    tmCalendar(now.getFullYear(), now.getMonth(), events, today);
  });
});

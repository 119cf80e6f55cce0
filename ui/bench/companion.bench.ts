// The focus timer's tick: read the companion record, take one second off, write it back. It runs every
// second for the length of a run, so it must stay far below a frame. The record is a full day's: ten
// subjects of ten tomatoes, a 60-character note and a few distractions.
import { bench, describe } from 'vitest';
import { MemoryStorage } from '../test/memoryStorage';
import { saveCompanion, type CompanionRecord } from '../domain/companion';
import { stepRun, tickStored } from '../domain/companionRun';

(globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();

const SUBJECTS = ['数学', '语文', '英语', '物理', '化学', '生物', '历史', '地理', '政治', '练琴'];
function fullDay(): CompanionRecord {
  return {
    role: '自定义', icon: '🧸', name: '小熊玩偶小熊玩偶',
    plan: SUBJECTS.map((subject, i) => ({ subject, count: 10, done: i < 3 ? 10 : 0 })),
    start: Date.now(), end: null, score: 4, distract: 3, note: '', notes: [], focusRefs: [],
    bookNote: '今天一起读了《小王子》的第三章，还画了一幅狐狸和玫瑰的画，练了二十分钟琴。'.padEnd(60, '。'),
    cursor: { pi: 3, fi: 0, phase: 'study', remain: 1500 },
  };
}

saveCompanion(fullDay());
const inMemory = { rec: fullDay(), paused: false };

describe('companion', () => {
  bench('tick: read the stored record, step one second, write it', () => {
    const step = tickStored();
    // A hundred tomatoes last 50 hours of ticks; start over if a long run gets there.
    if (!step.save) saveCompanion(fullDay());
  });

  bench('tick: the state step alone', () => {
    const step = stepRun(inMemory, { type: 'tick' });
    inMemory.rec = step.save && step.state.rec ? step.state.rec : fullDay();
  });
});

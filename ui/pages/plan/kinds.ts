// The two kinds of plan the page shows, each with its words and its store functions, so one card
// component serves both.
import {
  addPlanLog, addReadingLog, bookProgress, deletePlanLogAt, deleteReadingLogAt, getPlanLogs, getPlans,
  getReadingLogs, getReadingPlans, markBookDone, markPlanDone, modeUnit, planProgressOf, planUnit, savePlanLogs,
  saveReadingLogs, unmarkBookDone, unmarkPlanDone, type PlanLog, type ReadingLog,
} from '../../domain/plans';
import { buildView, type KindTexts, type KindView, type PlanRecord } from './pageLogic';

export type KindKey = 'reading' | 'plan';

export interface PlanKind {
  key: KindKey;
  texts: KindTexts;
  view(): KindView;
  addLog(id: string, date: string, amount: number): boolean;
  deleteLogAt(index: number): boolean;
  markDone(id: string): boolean;
  unmarkDone(id: string): boolean;
  hasLogs(): boolean;
  clearLogs(): void;
}

const READING_TEXTS: KindTexts = {
  cardTitle: '📖 阅读计划与记录',
  runningHeading: '📚 当前在读',
  tileIcon: '📖 ',
  totalWord: ' · 总目标 ',
  doneButton: '✅ 标读完',
  pickerEmpty: '选择书名',
  noPlanToast: '请先在设置页添加阅读计划',
  unknownName: (id) => `未知书(${id})`,
  emptyUnit: '',
  noPlans: '还没有阅读计划，可在设置页添加。',
  allFinished: '在读的书都读完啦，可在设置页添加新书。',
  finishedTitle: '🎉 已读完',
  finishedCount: (n) => `${n} 本`,
  noFinished: '还没有读完的书',
  undoButton: '↩ 撤标',
  csvHeader: ['日期', '书名', '计量', '当日进度'],
  csvPrefix: '阅读记录_',
  clearTitle: '清空阅读记录',
  clearText: '确定清空全部阅读进度记录？（阅读计划不变，仅清空每日记录）',
};

const PLAN_TEXTS: KindTexts = {
  cardTitle: '🧩 万能计划',
  runningHeading: '🚀 进行中',
  tileIcon: '🎯 ',
  totalWord: ' · 总量 ',
  doneButton: '✅ 已达成',
  pickerEmpty: '选择计划',
  noPlanToast: '请先在设置页添加万能计划',
  unknownName: (id) => `未知计划(${id})`,
  emptyUnit: '（未设单位）',
  noPlans: '还没有万能计划，可在设置页添加。',
  allFinished: '计划都已达成，可在设置页添加新计划。',
  finishedTitle: '🎉 已达成',
  finishedCount: (n) => `${n} 个`,
  noFinished: '还没有达成的计划',
  undoButton: '↩ 撤销',
  csvHeader: ['日期', '计划名', '计量', '当日进度'],
  csvPrefix: '万能计划记录_',
  clearTitle: '清空计划记录',
  clearText: '确定清空全部万能计划进度记录？（计划定义不变，仅清空每日记录）',
};

export const READING: PlanKind = {
  key: 'reading',
  texts: READING_TEXTS,
  view: () =>
    buildView(
      getReadingPlans(),
      getReadingLogs(),
      (p, all, logs) => bookProgress(p, all, logs as readonly ReadingLog[]),
      (p: PlanRecord) => modeUnit(p.mode),
      'bookId',
      READING_TEXTS,
    ),
  addLog: addReadingLog,
  deleteLogAt: deleteReadingLogAt,
  markDone: markBookDone,
  unmarkDone: unmarkBookDone,
  hasLogs: () => getReadingLogs().length > 0,
  clearLogs: () => saveReadingLogs([]),
};

export const PLAN: PlanKind = {
  key: 'plan',
  texts: PLAN_TEXTS,
  view: () =>
    buildView(
      getPlans(),
      getPlanLogs(),
      (p, all, logs) => planProgressOf(p, all, logs as readonly PlanLog[]),
      (p: PlanRecord) => planUnit(p),
      'planId',
      PLAN_TEXTS,
    ),
  addLog: addPlanLog,
  deleteLogAt: deletePlanLogAt,
  markDone: markPlanDone,
  unmarkDone: unmarkPlanDone,
  hasLogs: () => getPlanLogs().length > 0,
  clearLogs: () => savePlanLogs([]),
};

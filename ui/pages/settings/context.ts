// What the settings page shares with its editor cards: the page's copy of every record, the one way to
// save a change, the sample-mode guard and the text check on leaving a field.
import { inject, type InjectionKey, type ShallowRef } from 'vue';
import type { Alarm, Milestone, ScheduleItem, Task } from '../../domain/schedule';
import type { ReadingPlan, UniversalPlan } from '../../domain/plans';
import type { ChildProfile } from '../../domain/profile';

export interface Lists {
  schedule: ScheduleItem[];
  tasks: Task[];
  goals: Milestone[];
  books: ReadingPlan[];
  plans: UniversalPlan[];
  alarms: Alarm[];
}

export type ListKey = keyof Lists;

/** The list fields the text check looks at when they lose focus. */
export type CheckedField = { tasks: 'name' | 'target'; books: 'name'; alarms: 'content' };

export interface SettingsContext {
  profile: ShallowRef<ChildProfile>;
  lists: { [K in ListKey]: ShallowRef<Lists[K]> };
  /** Saves the whole list through its owner's setter and tells the shell; false when the store refused. */
  commit<K extends ListKey>(key: K, list: Lists[K]): boolean;
  /** Saves the whole child profile the same way. */
  commitProfile(profile: ChildProfile): boolean;
  /** Runs the action, except in sample mode, where the sign-in dialog opens instead. */
  requireReal(action: () => void): void;
  /** On entering a name field: remembers the name it holds, to bring back if it is left blank. */
  nameFocus(key: ListKey, index: number): void;
  /**
   * On leaving a name field: stores the name trimmed, or refuses a blank one with the field's message and
   * brings the earlier name back. Answers the name now stored.
   */
  nameBlur(key: ListKey, index: number): string;
  /** On leaving a list field: a flagged text is emptied in a copy of the list, which is saved. */
  censoredBlur<K extends keyof CheckedField>(key: K, field: CheckedField[K], text: string): void;
}

export const SETTINGS_CTX: InjectionKey<SettingsContext> = Symbol('settings-page');

export function useSettings(): SettingsContext {
  const ctx = inject(SETTINGS_CTX);
  if (!ctx) throw new Error('settings card used outside the settings page');
  return ctx;
}

/** A copy of the list with one item replaced by a copy carrying the change. */
export function patchAt<T>(list: readonly T[], index: number, change: Partial<T>): T[] {
  return list.map((item, i) => (i === index ? ({ ...(item !== null && typeof item === 'object' ? item : {}), ...change } as T) : item));
}

export function removeAt<T>(list: readonly T[], index: number): T[] {
  return list.filter((_, i) => i !== index);
}

// Empties every kind record at once; the personal record, flags, preferences and caches stay.
import { saveKind } from '../core/store';
import { emptyRecipeState } from './meals/state';

export function clearAllDataNow(): void {
  for (const kind of ['schedule', 'tasks', 'alarms', 'shortTermMilestones', 'readingPlans', 'plans', 'reading', 'planLogs']) {
    saveKind(kind, []);
  }
  saveKind('taskCheck', {});
  saveKind('milestoneDone', {});
  saveKind('recipe', emptyRecipeState());
  saveKind('profile', {});
  saveKind('companion', null);
  saveKind('companionHistory', []);
}

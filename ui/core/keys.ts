// Every key the program reads or writes. Kind records are "mp_kind_" + kind name.

export const KIND_PREFIX = 'mp_kind_';

export const KEY_MINE = 'mp_mine';
export const KEY_REAL_BACKUP = 'mp_real_backup';
export const KEY_GUIDE_SEEN = 'mp_guide_seen';
export const KEY_PRIVACY_GATE = 'mp_privacy_gate';
export const KEY_REVIEW_DONE = 'mp_review_done';
export const KEY_REVIEW_LATER_AT = 'mp_review_later_at';
export const KEY_FIRST_BOOT = 'mp_first_boot_v1';
export const KEY_TOUR_SEEN = 'mp_tour_seen_flows_v1';
export const KEY_UI_PREFS = 'ui_prefs';
/** When each kind record was last written here, {kind: ms since the epoch}; not part of backups or cloud copies. */
export const KEY_KIND_TIMES = 'mp_changed_at';
export const KEY_CACHE_RECIPES = 'mp_cache_recipes';
export const KEY_CACHE_NUTRIENTS = 'mp_cache_nutrients';
export const KEY_CACHE_INGREDIENTS = 'mp_cache_ingredients';
/** Lines of the Meals page's shopping list ticked as bought, per week: {"<Monday YYYY-MM-DD>": [line keys]}. */
export const KEY_SHOPPING_TICKS = 'mp_shopping_ticks';

/** The fourteen kinds, in the fixed order of backup files and cloud uploads. */
export const KINDS = [
  'schedule',
  'tasks',
  'alarms',
  'taskCheck',
  'reading',
  'milestoneDone',
  'shortTermMilestones',
  'readingPlans',
  'plans',
  'planLogs',
  'profile',
  'companion',
  'recipe',
  'companionHistory',
] as const;

export type Kind = (typeof KINDS)[number];

/** The kinds that switching between sample and real mode parks and restores (all but companionHistory). */
export const MODE_SWITCH_KINDS: readonly Kind[] = KINDS.slice(0, 13);

export function isKind(name: unknown): name is Kind {
  return typeof name === 'string' && (KINDS as readonly string[]).includes(name);
}

// The meal-plan state (kind `recipe`): growth measurements, stage, week menus and ratings.

export type StageKey = '3-6' | '6-12' | '12-15' | '15-18';
export type MealSlot = 'breakfast' | 'dinner';

export interface HealthRecord {
  date: string;
  height: string;
  weight: string;
}

export interface DayMenu {
  breakfast: string[];
  dinner: string[];
}

/** Keys "0".."6", Monday first. */
export type WeekMenu = Record<string, DayMenu>;

export interface RecipeState {
  health: HealthRecord[];
  stage: StageKey;
  /** Key: the date of the week's Monday, YYYY-MM-DD. */
  weeks: Record<string, WeekMenu>;
  /** The week on show, counted from the current calendar week. */
  weekOffset: number;
  mealRatings: Record<string, Record<string, number>>;
}

export function emptyRecipeState(): RecipeState {
  return { health: [], stage: '6-12', weeks: {}, weekOffset: 0, mealRatings: {} };
}

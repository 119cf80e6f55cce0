// The meal planner's public surface: catalogues, vocabulary, state and the menu engine.
export * from './types';
export * from './state';
export * from './vocab';
export {
  restoreCaches, loadRecipes, loadNutrients, loadIngredients, getRecipes, getRcpStats, getNutrients, getIngredients,
  recipesReady, nutrientsReady, ingredientsReady, catalogueVersion, dedupeById, cacheGet, cachePut,
  normaliseRecipe, normaliseIngredient,
} from './catalogue';
export { recipeById, searchTextOf, keywordTextOf, warmSearchIndex, sidesOf, allergensOf, expandKeywords } from './searchIndex';
export { loadRecipe, saveRecipe, normaliseRecipeState, normaliseWeekOffset, MAX_WEEK_OFFSET } from './recipeState';
export {
  emptyWeek, weekKey, getWeek, addDish, removeDish, clearMeal, clearWeek, weekIds, todayIdx, weekMonday, fmtMD, weekDayDate,
} from './week';
export { todayStr } from '../dates';
export { computeBMI, gradeRecord, latestHealth, latestGrade, bmiBoost, boostFor, addHealth, delHealth, measureText } from './bmi';
export type { BmiGrade, BmiResult, GradeBasis, GradedRecord } from './bmi';
export { setRating, recipeAvg, recipeCount, ratingStats, starStr, topRated } from './ratings';
export { mulberry32, shuffleInPlace, platformRandom } from './random';
export { filterRcpPool, facetValueCounts, suitsStage } from './pool';
export { weekTagCounts, smartPick, autoGenerate, swapDish, recommendRcp } from './engine';
export type { WeekTagCounts, GenerateResult } from './engine';
export { allergyCheck, withoutAllergens, allergyMark } from './allergies';
export type { AllergyCheck } from './allergies';
export { ALLERGEN_WORDS, MAX_ALLERGIES, MAX_ALLERGY_LENGTH, normaliseAllergies, toggleAllergy, addAllergyWords } from '../allergyList';
export type { AllergyInput } from '../allergyList';
export { mondayKey, isOffsetKey, isMondayKey, rekeyWeeks, rekeyRecipeValue } from './weekKeys';
export { recommendOnDemand, splitKeywords, pct, reasonOf, batchOf } from './ondemand';
export { ingLineSegments } from './ingTerms';
export type { IngSegment } from './ingTerms';
export { parseAmount, splitIngLine, formatQty, VAGUE_WORDS } from './amounts';
export type { Amount, Measure, VagueAmount, VerbatimAmount, IngLineParts } from './amounts';
export { resolveFood, namesOfFood } from './foodNames';
export type { FoodMatch } from './foodNames';
export {
  SHOPPING_GROUPS, FAMILY_SIZE, MAX_PEOPLE, PEOPLE_MESSAGE, SHOPPING_CSV_HEADER, shoppingGroupOf, normaliseDays, defaultShoppingDays,
  buildShoppingList, parsePeople, scaledQty, amountText, daysLabel, shoppingTitle, shoppingText, csvCell, shoppingCsv, shoppingFileName,
  loadTicks, saveTicks, loadPeople, savePeople,
} from './shopping';
export type { ShoppingGroup, ShoppingLine, ShoppingList, PeopleInput } from './shopping';
export {
  NUTRIENT_KEYS, CHILD_SHARE, MEAL_SHARE_PCT, TWO_MEAL_PCT, ON_TARGET, BAR_KEYS, REFERENCE_SOURCE, zeroTotals, childShareOf, gramsOf,
  nutrientEntryOf, lineNutrition, dishNutrition, weekNutrition, childNeeds, nutrientBars, energyShares,
} from './nutrition';
export type {
  NutrientKey, Totals, UncountedReason, Uncounted, LineNutrition, DishNutrition, MealFigures, DayNutrition, WeekNutrition, ChildNeeds,
  NeedsAnswer, BarKey, NutrientBar,
} from './nutrition';

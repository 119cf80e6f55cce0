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
export type { WeekTagCounts } from './engine';
export { recommendOnDemand, splitKeywords, pct, reasonOf, batchOf } from './ondemand';
export { ingLineSegments } from './ingTerms';
export type { IngSegment } from './ingTerms';

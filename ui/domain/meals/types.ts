// Records of the three catalogues and the working shapes of the menu engine.

/** One dish of the recipe catalogue, after loading (ids are always text). */
export interface Recipe {
  id: string;
  name: string;
  meal: string;
  stage?: string[];
  isSide?: boolean;
  partner?: string;
  type?: string;
  tags: string[];
  allergy: string[];
  ingredients?: string[];
  steps?: string[];
  tips?: string;
  timeTag?: string;
  image?: string;
  [extra: string]: unknown;
}

/** One food of the ingredient catalogue. */
export interface Ingredient {
  id: string;
  name: string;
  alias?: string[];
  suitable?: string;
  unsuitable?: string;
  nutrition?: string;
  select?: string;
  store?: string;
  [extra: string]: unknown;
}

/** Nutrient values per 100 g of edible portion; every field is optional. */
export interface NutrientEntry {
  kcal?: number;
  p?: number;
  f?: number;
  c?: number;
  /** Calcium and iron in milligrams. */
  ca?: number;
  fe?: number;
  src?: string;
  [extra: string]: unknown;
}

export type NutrientMap = Record<string, NutrientEntry>;

export interface CatalogueStats {
  total: { all?: number; breakfast?: number; dinner?: number };
  [extra: string]: unknown;
}

/** Facet name → selected values; a missing or empty list means no restriction. */
export type Filters = Partial<Record<string, readonly string[]>>;

/** Want facet name → wanted values, in the order chosen. */
export type Wants = Partial<Record<string, readonly string[]>>;

/** Tag value → how often the week already uses it. */
export type TagCounts = Map<string, number>;

export interface OnDemandResult {
  r: Recipe;
  total: number;
  matched: string[];
  pct: number;
  bb: number;
  avg: number;
  reason: string;
}

/** A uniform random number in [0, 1). */
export type RandomSource = () => number;

// What the Meals page shares with its cards: the working copy of the meal plan, the catalogue
// version, the change rule and the dialogs.
import { inject, type ComputedRef, type InjectionKey, type Ref, type ShallowRef } from 'vue';
import type { AllergyCheck, RecipeState } from '../../domain/meals';
import type { ChildProfile } from '../../domain/profile';

export interface RecipePageContext {
  /** The working copy of the meal plan; replaced or triggered after every change. */
  state: ShallowRef<RecipeState>;
  /** The child profile as of the last showing: its birthday and gender grade the BMI. */
  profile: ShallowRef<ChildProfile>;
  /** The child's allergies from the profile, matched against the loaded catalogues. */
  allergies: ComputedRef<AllergyCheck>;
  /** Raised whenever a catalogue finishes loading or the page is shown again. */
  version: Ref<number>;
  /** Applies a change to the working copy and saves it at once; false when the store refused it. */
  commit(change: (s: RecipeState) => void): boolean;
  openDish(id: string): void;
  openDialog(which: 'guide' | 'algo'): void;
}

export const RECIPE_CTX: InjectionKey<RecipePageContext> = Symbol('recipe-page');

export function useRecipePage(): RecipePageContext {
  const ctx = inject(RECIPE_CTX);
  if (!ctx) throw new Error('recipe card used outside the Meals page');
  return ctx;
}

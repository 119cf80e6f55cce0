// The child profile (kind `profile`): name, gender, birthday, stage of schooling, start date and allergies.
import { loadKind, saveKind, isPlainObject } from '../core/store';
import { normaliseAllergies } from './allergyList';
import { dayDiff, parseDate } from './dates';

export interface ChildProfile {
  name?: string;
  gender?: string;
  birthday?: string;
  stage?: string;
  startDate?: string;
  /** Foods the child must not eat: allergen words of the catalogue and the family's own words. */
  allergies?: string[];
}

export function getProfile(): ChildProfile {
  const v = loadKind('profile');
  return isPlainObject(v) ? (v as ChildProfile) : {};
}

/** The child's allergies as kept; a missing or damaged list is none. */
export function profileAllergies(p: ChildProfile | null | undefined): string[] {
  return normaliseAllergies(p?.allergies);
}

export function saveProfile(p: ChildProfile): void {
  saveKind('profile', p);
}

/** Whole years from the birthday to today; null for an unreadable birthday. */
export function ageOf(birthday: unknown, today: Date = new Date()): number | null {
  const b = parseDate(birthday);
  if (!b) return null;
  let age = today.getFullYear() - b.getFullYear();
  const beforeBirthday =
    today.getMonth() < b.getMonth() || (today.getMonth() === b.getMonth() && today.getDate() < b.getDate());
  if (beforeBirthday) age--;
  return age;
}

const DEFAULT_START = '2026-08-01';

/** Days since the start date, the start date itself being day 1 (0 or negative while it lies ahead). */
export function recordedDays(startDate: unknown, today: Date = new Date()): number {
  const start = parseDate(startDate) ?? (parseDate(DEFAULT_START) as Date);
  return dayDiff(start, today) + 1;
}

// The line printed at the foot of shared cards, read from the program texts once.
import { getTexts } from '../core/texts';

const FALLBACK = 'Lumora · 家长的养育成长助手';
let cached: string | null = null;

export function shareWatermark(): string {
  if (cached === null) {
    let t: unknown;
    try {
      t = getTexts().shareWatermark;
    } catch {
      t = undefined;
    }
    cached = typeof t === 'string' && t !== '' ? t : FALLBACK;
  }
  return cached;
}

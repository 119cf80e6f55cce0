// The check of user-typed text, with a bounded in-memory verdict cache. When the check service cannot
// be reached the text goes through (fail-open); only an explicit hit blocks.
import { loadMine } from '../core/mine';
import { toast } from '../core/feedback';
import { textCensor } from './api';

export type Verdict = 'hit' | 'pass' | 'error';

export const CENSOR_CACHE_LIMIT = 300;
export const CENSOR_DEFAULT_MSG = '文字存在风险，请重新输入';

const verdicts = new Map<string, 'hit' | 'pass'>();

function anonIdOrEmpty(): string {
  try {
    const id = loadMine().anonId;
    return typeof id === 'string' ? id : '';
  } catch {
    return '';
  }
}

export async function censorVerdict(text: unknown): Promise<Verdict> {
  const t = typeof text === 'string' ? text.trim() : text === undefined || text === null ? '' : String(text).trim();
  if (t === '') return 'pass';
  const cached = verdicts.get(t);
  if (cached) return cached;
  try {
    const reply = await textCensor(t, anonIdOrEmpty());
    const hit = reply !== null && typeof reply === 'object' && reply.ok === true && reply.hit === true;
    const verdict: 'hit' | 'pass' = hit ? 'hit' : 'pass';
    // Emptied wholesale when full: cheaper than tracking age, and the cache refills quickly.
    if (!verdicts.has(t) && verdicts.size >= CENSOR_CACHE_LIMIT) verdicts.clear();
    verdicts.set(t, verdict);
    return verdict;
  } catch (err) {
    console.warn('[censor] 检测服务不可用，按 fail-open 放行：', err);
    return 'error';
  }
}

export interface GuardOptions {
  onHit?: () => void;
  msg?: string;
}

/** Runs onPass unless the service flags the text; an unreachable service lets it through. */
export function guardText(text: unknown, onPass: () => void, options: GuardOptions = {}): void {
  void censorVerdict(text).then((v) => {
    if (v === 'hit') {
      if (options?.onHit) options.onHit();
      else toast(options?.msg || CENSOR_DEFAULT_MSG, { icon: 'none' });
      return;
    }
    onPass();
  });
}

/** After a field loses focus: clears it through onHit and explains why when the text is flagged. */
export function censorField(text: unknown, onHit: () => void, message?: string): void {
  void censorVerdict(text).then((v) => {
    if (v !== 'hit') return;
    onHit();
    toast(message || CENSOR_DEFAULT_MSG, { icon: 'none' });
  });
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setFeedbackHandlers } from '../core/feedback';
import { censorCacheSize, censorField, censorVerdict, clearCensorCache, guardText } from './censor';

let calls: string[];
let toasts: string[];

function serviceSays(verdict: (text: string) => { ok: boolean; hit: boolean } | 'down') {
  vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
    const body = JSON.parse(String(init.body)) as { text: string };
    calls.push(body.text);
    const v = verdict(body.text);
    if (v === 'down') throw new TypeError('offline');
    return new Response(JSON.stringify(v), { status: 200 });
  });
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  calls = [];
  toasts = [];
  clearCensorCache();
  setFeedbackHandlers({ toast: (t) => toasts.push(t), confirm: async () => true, showBusy: () => {}, hideBusy: () => {} });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setFeedbackHandlers(null);
});

describe('censorVerdict', () => {
  it('passes blank text without asking', async () => {
    serviceSays(() => ({ ok: true, hit: true }));
    await expect(censorVerdict('   ')).resolves.toBe('pass');
    await expect(censorVerdict(undefined)).resolves.toBe('pass');
    expect(calls).toEqual([]);
  });

  it('asks once per distinct trimmed text', async () => {
    serviceSays(() => ({ ok: true, hit: false }));
    await censorVerdict('abc');
    await censorVerdict(' abc ');
    expect(calls).toEqual(['abc']);
  });

  it('is a hit only for ok and hit both true', async () => {
    serviceSays((t) => ({ ok: t !== 'b', hit: true }));
    await expect(censorVerdict('a')).resolves.toBe('hit');
    await expect(censorVerdict('b')).resolves.toBe('pass');
  });

  it('does not cache a failure, so the next check asks again', async () => {
    serviceSays(() => 'down');
    await expect(censorVerdict('x')).resolves.toBe('error');
    await expect(censorVerdict('x')).resolves.toBe('error');
    expect(calls).toEqual(['x', 'x']);
  });

  it('empties the cache wholesale at 300 entries', async () => {
    serviceSays(() => ({ ok: true, hit: false }));
    for (let i = 0; i < 300; i++) await censorVerdict(`t${i}`);
    expect(censorCacheSize()).toBe(300);
    await censorVerdict('t300');
    expect(censorCacheSize()).toBe(1);
    await censorVerdict('t0');
    expect(calls.filter((c) => c === 't0')).toHaveLength(2);
  });
});

describe('guardText and censorField', () => {
  it('runs the action when the service is unreachable (fail-open)', async () => {
    serviceSays(() => 'down');
    const onPass = vi.fn();
    guardText('名字', onPass);
    await flush();
    expect(onPass).toHaveBeenCalledOnce();
  });

  it('blocks a hit with the default toast, or calls onHit instead', async () => {
    serviceSays(() => ({ ok: true, hit: true }));
    const onPass = vi.fn();
    guardText('bad', onPass);
    await flush();
    expect(onPass).not.toHaveBeenCalled();
    expect(toasts).toEqual(['文字存在风险，请重新输入']);
    const onHit = vi.fn();
    guardText('bad', onPass, { onHit });
    await flush();
    expect(onHit).toHaveBeenCalledOnce();
    expect(toasts).toHaveLength(1);
  });

  it('censorField clears a flagged field and says why; a clean text is left alone', async () => {
    serviceSays((t) => ({ ok: true, hit: t === 'bad' }));
    const onHit = vi.fn();
    censorField('bad', onHit, '名字不合适');
    censorField('good', onHit);
    await flush();
    expect(onHit).toHaveBeenCalledOnce();
    expect(toasts).toEqual(['名字不合适']);
  });
});

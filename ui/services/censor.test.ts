import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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

// The verdict cache lives for the whole run, so each test loads its own copy of the module, and of the
// feedback module it toasts through.
let censorVerdict: typeof import('./censor').censorVerdict;
let guardText: typeof import('./censor').guardText;
let censorField: typeof import('./censor').censorField;
let setFeedbackHandlers: typeof import('../core/feedback').setFeedbackHandlers;

beforeEach(async () => {
  calls = [];
  toasts = [];
  vi.resetModules();
  ({ censorVerdict, guardText, censorField } = await import('./censor'));
  ({ setFeedbackHandlers } = await import('../core/feedback'));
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

  it('empties the cache wholesale when a 301st text arrives', async () => {
    serviceSays(() => ({ ok: true, hit: false }));
    for (let i = 0; i < 300; i++) await censorVerdict(`t${i}`);
    await censorVerdict('t0');
    await censorVerdict('t299');
    expect(calls).toHaveLength(300);
    await censorVerdict('t300');
    await censorVerdict('t300');
    // The newest of the 300 went too: the cache was emptied, not trimmed by age.
    await censorVerdict('t299');
    expect(calls.slice(300)).toEqual(['t300', 't299']);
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

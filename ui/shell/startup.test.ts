import { afterEach, describe, expect, it, vi } from 'vitest';
import { bridgeWebSignInReturn, runSteps, STARTUP_STEPS } from './startup';

afterEach(() => vi.restoreAllMocks());

describe('start-up steps', () => {
  it('keep their order: alarm engine, selection clearing, first-start check, web sign-in return', () => {
    expect(STARTUP_STEPS.map((s) => s.name)).toEqual([
      'alarm engine',
      'selection clearing',
      'install offer',
      'offline worker',
      'first-start check',
      'web sign-in return',
      'deleted account',
    ]);
  });

  it('a throwing or rejecting step is reported under its name and the next one still runs', async () => {
    const errors: unknown[][] = [];
    vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
    const ran: string[] = [];
    const boom = new Error('boom');
    const late = new Error('late');
    runSteps([
      { name: 'first', run: () => ran.push('first') },
      { name: 'thrower', run: () => { throw boom; } },
      { name: 'rejecter', run: () => Promise.reject(late) },
      { name: 'last', run: () => ran.push('last') },
    ]);
    expect(ran).toEqual(['first', 'last']);
    await vi.waitFor(() => expect(errors).toHaveLength(2));
    expect(errors).toEqual([
      ['[startup] thrower failed:', boom],
      ['[startup] rejecter failed:', late],
    ]);
  });
});

describe('web sign-in return bridge', () => {
  const loc = (search: string) => ({ search }) as Location;

  it('inside a frame posts the code to the desktop origin only', () => {
    const posted: unknown[] = [];
    const framed = { parent: { postMessage: (msg: unknown, origin: string) => posted.push([msg, origin]) } } as unknown as Window;
    expect(bridgeWebSignInReturn(loc('?code=c1&state=s1&wxbridge=1'), framed)).toBe(true);
    expect(posted).toEqual([[JSON.stringify({ type: 'kpt_wx_code', code: 'c1', state: 's1' }), 'lumora://app']]);
  });

  it.each([
    ['no state', '?code=c1&wxbridge=1', true],
    ['no bridge flag', '?code=c1&state=s1', true],
    ['not framed', '?code=c1&state=s1&wxbridge=1', false],
  ])('posts nothing with %s', (_name, search, framed) => {
    const posted: unknown[] = [];
    const parent = { postMessage: (msg: unknown) => posted.push(msg) };
    const win = (framed ? { parent } : {}) as Window & { parent?: unknown };
    if (!framed) win.parent = win;
    expect(bridgeWebSignInReturn(loc(search), win)).toBe(false);
    expect(posted).toEqual([]);
  });
});

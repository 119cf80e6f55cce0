import { afterEach, describe, expect, it, vi } from 'vitest';
import { deepMerge } from './texts';
import { publish, subscribe, unsubscribe } from './bus';

describe('texts', () => {
  afterEach(() => {
    delete (globalThis as { __LUMORA_RUNTIME__?: unknown }).__LUMORA_RUNTIME__;
  });

  it('merges a runtime override deeply; arrays replace whole', async () => {
    (globalThis as { __LUMORA_RUNTIME__?: unknown }).__LUMORA_RUNTIME__ = {
      texts: { brand: { name: 'X' }, pomodoro: ['一'], privacyGate: { title: 'T' } },
    };
    // The texts remember the runtime object they first saw, so this test loads a copy of its own.
    vi.resetModules();
    const { getTexts } = await import('./texts');
    const t = getTexts();
    expect(t.brand.name).toBe('X');
    expect(t.pomodoro).toEqual(['一']);
    expect(t.privacyGate.title).toBe('T');
    expect(t.privacyGate.sub).toMatch(/^如同意以上内容/);
    expect(t.tour).toHaveLength(9);
    expect(getTexts()).toBe(t);
  });

  it('deepMerge leaves the base untouched', () => {
    const base = { a: { b: 1, c: [1] } };
    expect(deepMerge(base, { a: { c: [2] } })).toEqual({ a: { b: 1, c: [2] } });
    expect(base.a.c).toEqual([1]);
  });
});

describe('event bus', () => {
  it('calls subscribers in order, survives a failing one, and stops after unsubscribe', () => {
    const seen: string[] = [];
    const a = () => seen.push('a');
    const bad = () => {
      throw new Error('x');
    };
    const b = (p?: unknown) => seen.push('b' + String(p));
    subscribe('tour:ended', a);
    subscribe('tour:ended', bad);
    subscribe('tour:ended', b);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    publish('tour:ended', 'main');
    unsubscribe('tour:ended', a);
    publish('tour:ended', 'x');
    expect(seen).toEqual(['a', 'bmain', 'bx']);
    unsubscribe('tour:ended', bad);
    unsubscribe('tour:ended', b);
  });
});

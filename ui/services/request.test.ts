import { afterEach, describe, expect, it, vi } from 'vitest';
import { isApiError, request, NETWORK_MESSAGE } from './request';

interface Seen {
  url: string;
  init: RequestInit;
}

function fakeFetch(status: number, body: string): { seen: Seen[] } {
  const seen: Seen[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    seen.push({ url, init });
    return new Response(status === 204 ? null : body, { status });
  });
  return { seen };
}

const headersOf = (s: Seen) => s.init.headers as Record<string, string>;

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('request', () => {
  it('makes a GET without the anon header when the id is empty', async () => {
    const { seen } = fakeFetch(200, '{"ok":true}');
    await expect(request('mine/sync', { anonId: '' })).resolves.toEqual({ ok: true });
    expect(seen[0].url).toBe('http://127.0.0.1:8787/api/mine/sync');
    expect(seen[0].init.method).toBe('GET');
    expect(seen[0].init.body).toBeUndefined();
    expect(headersOf(seen[0])).toEqual({ 'Content-Type': 'application/json', 'X-Product': 'lumora' });
    expect(seen[0].init.credentials).toBe('omit');
  });

  it.each([
    ['body without method → POST', { body: { a: 1 } }, 'POST', '{"a":1}'],
    ['explicit method with body', { method: 'POST', body: { product: 'lumora' } }, 'POST', '{"product":"lumora"}'],
    ['no options → GET without body', undefined, 'GET', undefined],
  ])('%s', async (_name, opts, method, body) => {
    const { seen } = fakeFetch(200, '{}');
    await request('update/check', opts);
    expect(seen[0].init.method).toBe(method);
    expect(seen[0].init.body).toBe(body);
    expect(headersOf(seen[0])['X-Product']).toBe('lumora');
  });

  it('sends the anonymous id header when given', async () => {
    const { seen } = fakeFetch(200, '{}');
    await request('recipes?product=lumora', { anonId: 'ABCD2345' });
    expect(headersOf(seen[0])['x-anon-id']).toBe('ABCD2345');
  });

  it.each([
    [200, '', null],
    [200, 'not json', null],
    [204, '', null],
    [201, '[1,2]', [1, 2]],
  ])('status %i with body %j resolves with %j', async (status, body, expected) => {
    fakeFetch(status, body);
    await expect(request('x')).resolves.toEqual(expected);
  });

  it.each([
    [500, '<html>oops</html>', { status: 500, json: {} }],
    [400, '{"error":"username taken"}', { status: 400, json: { error: 'username taken' } }],
    [404, '', { status: 404, json: {} }],
    [409, '"text"', { status: 409, json: {} }],
  ])('status %i rejects with the ApiError shape', async (status, body, expected) => {
    fakeFetch(status, body);
    await expect(request('x')).rejects.toEqual(expected);
  });

  it('rejects with status 0 and the network message when fetch fails', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    await expect(request('x')).rejects.toEqual({ status: 0, json: { error: 'network', message: NETWORK_MESSAGE } });
  });

  it('gives up after 15 seconds', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) =>
      new Promise((_resolve, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      }),
    );
    const p = request('slow');
    const settled = vi.fn();
    p.catch(settled);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toHaveBeenCalledWith({ status: 0, json: { error: 'network', message: NETWORK_MESSAGE } });
  });
});

describe('isApiError', () => {
  it.each([
    [null, false],
    ['text', false],
    [new Error('x'), false],
    [{ status: 0 }, false],
    [{ status: 500, json: {} }, true],
  ])('%j → %s', (v, expected) => {
    expect(isApiError(v)).toBe(expected);
  });
});

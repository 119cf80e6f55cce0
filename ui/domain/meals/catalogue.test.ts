import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../../test/setup';
import { dedupeById } from './catalogue';
import { emptyRecipeState } from './state';

let requests: { url: string; anon?: string }[];

function serve(routes: Record<string, () => Response | Promise<Response>>) {
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const h = init.headers as Record<string, string>;
    requests.push({ url, anon: h['x-anon-id'] });
    const path = url.replace(/^.*\/api\//, '').replace(/\?.*$/, '');
    const route = routes[path];
    if (!route) throw new TypeError('offline');
    return route();
  });
}

const json = (v: unknown) => new Response(JSON.stringify(v), { status: 200 });

// The catalogue lives for the whole run, so every test loads its own copy of the module.
let cat: typeof import('./catalogue');

beforeEach(async () => {
  requests = [];
  vi.resetModules();
  cat = await import('./catalogue');
});
afterEach(() => vi.unstubAllGlobals());

describe('dedupeById', () => {
  it('keeps the first record of each id, and of each name when the id is empty', () => {
    const list = [
      { id: 'a', name: 'A1' },
      { id: 'b', name: 'B' },
      { id: 'a', name: 'A2' },
      { id: '', name: 'N' },
      { id: '', name: 'N' },
      { id: '', name: 'M' },
    ];
    expect(dedupeById(list).map((r) => r.name)).toEqual(['A1', 'B', 'N', 'M']);
  });
});

describe('loadRecipes', () => {
  it('accepts a reply, fills missing lists, dedupes, caches and sends the anonymous id', async () => {
    serve({
      recipes: () =>
        json({ ok: true, list: [{ id: 'r1', name: '粥', meal: 'breakfast' }, { id: 'r1', name: 'dup' }, { id: 7, name: '汤', meal: 'dinner', tags: ['汤'] }], stats: { total: { all: 2 } } }),
    });
    await expect(cat.loadRecipes('ANON2345')).resolves.toBe(true);
    expect(requests[0]).toEqual({ url: 'http://127.0.0.1:8787/api/recipes?product=lumora', anon: 'ANON2345' });
    const list = cat.getRecipes();
    expect(list.map((r) => r.id)).toEqual(['r1', '7']);
    expect(list[0].tags).toEqual([]);
    expect(list[0].allergy).toEqual([]);
    expect(cat.getRcpStats()).toEqual({ total: { all: 2 } });
    const cached = JSON.parse(JSON.parse(memoryStore().raw('mp_cache_recipes') as string).data);
    expect(cached.list).toHaveLength(2);
    expect(typeof cached.ts).toBe('number');
  });

  it('resolves false and keeps the catalogue on failure, then fills it on a later success', async () => {
    serve({});
    await expect(cat.loadRecipes('A')).resolves.toBe(false);
    expect(cat.getRecipes()).toEqual([]);
    serve({ recipes: () => json({ ok: true, list: [{ id: 'x', name: 'X', meal: 'dinner' }] }) });
    await expect(cat.loadRecipes('A')).resolves.toBe(true);
    expect(cat.getRecipes()).toHaveLength(1);
    expect(memoryStore().raw('mp_cache_recipes')).not.toBeNull();
  });

  it.each([
    ['ok false', { ok: false, list: [] }],
    ['list not a list', { ok: true, list: 'nope' }],
    ['null reply', null],
  ])('rejects a reply with %s', async (_n, body) => {
    serve({ recipes: () => json(body) });
    await expect(cat.loadRecipes('A')).resolves.toBe(false);
  });

  it('after a restored non-empty cache sends no request', async () => {
    memoryStore().setItem('mp_cache_recipes', JSON.stringify({ data: JSON.stringify({ ts: 1, list: [{ id: 'a', name: 'A' }], stats: { x: 1 } }) }));
    serve({});
    cat.restoreCaches();
    await expect(cat.loadRecipes('A')).resolves.toBe(true);
    expect(requests).toHaveLength(0);
    expect(cat.getRcpStats()).toBeNull();
  });

  it('a cache full store does not fail the load', async () => {
    memoryStore().quota = 10;
    serve({ recipes: () => json({ ok: true, list: [{ id: 'a', name: 'A' }] }) });
    await expect(cat.loadRecipes('')).resolves.toBe(true);
    expect(cat.getRecipes()).toHaveLength(1);
  });
});

describe('restoreCaches', () => {
  it.each([
    ['not JSON', 'garbage'],
    ['no data member', '{"x":1}'],
    ['empty list', JSON.stringify({ data: JSON.stringify({ list: [] }) })],
    ['list of junk', JSON.stringify({ data: JSON.stringify({ list: [null, 3, 'x'] }) })],
  ])('ignores a recipe cache that is %s', (_n, raw) => {
    memoryStore().setItem('mp_cache_recipes', raw);
    cat.restoreCaches();
    expect(cat.getRecipes()).toEqual([]);
  });

  it('reads each cache once per run: a catalogue already held is not replaced by the stored copy', async () => {
    serve({ recipes: () => json({ ok: true, list: [{ id: 'fresh', name: '新菜' }] }) });
    await expect(cat.loadRecipes('')).resolves.toBe(true);
    memoryStore().setItem('mp_cache_recipes', JSON.stringify({ data: JSON.stringify({ ts: 1, list: [{ id: 'old', name: '旧菜' }] }) }));
    cat.restoreCaches();
    expect(cat.getRecipes().map((r) => r.id)).toEqual(['fresh']);
  });

  it('accepts a direct-payload cache object', () => {
    memoryStore().setItem('mp_cache_nutrients', JSON.stringify({ data: { ts: 1, data: { 鸡蛋: { kcal: 144 } } } }));
    cat.restoreCaches();
    expect(cat.getNutrients()).toEqual({ 鸡蛋: { kcal: 144 } });
  });
});

describe('loadNutrients and loadIngredients', () => {
  it('take their catalogues without the anonymous id; an ingredient without id takes its name', async () => {
    serve({
      nutrients: () => json({ ok: true, data: { 米: { kcal: 346 } } }),
      ingredients: () => json({ ok: true, list: [{ name: '鸡蛋', alias: ['蛋', ''] }] }),
    });
    await expect(cat.loadNutrients()).resolves.toBe(true);
    await expect(cat.loadIngredients()).resolves.toBe(true);
    expect(requests.every((r) => r.anon === undefined)).toBe(true);
    expect(cat.getIngredients()[0].id).toBe('鸡蛋');
    await expect(cat.loadNutrients()).resolves.toBe(true);
    expect(requests).toHaveLength(2);
  });

  it('reject a nutrient reply whose data is not an object', async () => {
    serve({ nutrients: () => json({ ok: true, data: null }) });
    await expect(cat.loadNutrients()).resolves.toBe(false);
  });
});

it('emptyRecipeState gives a new object each time', () => {
  const a = emptyRecipeState();
  a.health.push({ date: 'x', height: '', weight: '' });
  expect(emptyRecipeState().health).toEqual([]);
});

// Runs the client against the real reference service on loopback, with its own SQLite file.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// A path given in LUMORA_SERVICE_BIN (CTest gives one) is the only one tried; without it, the usual build
// folders. A missing binary fails every test here with the paths it was looked for at: never a quiet skip.
const candidates = process.env.LUMORA_SERVICE_BIN
  ? [process.env.LUMORA_SERVICE_BIN]
  : [join(repo, 'build/service/lumora-service'), join(repo, 'build-service/service/lumora-service')];

function serviceBinary(): string {
  const found = candidates.find((p) => existsSync(p));
  if (found) return found;
  throw new Error(
    `lumora-service binary not found (looked at ${candidates.join(', ')}): build it with ` +
      '`cmake --build build --target lumora-service`, or set LUMORA_SERVICE_BIN to its path',
  );
}

let child: ChildProcess | null = null;
let workDir = '';
let base = '';

function startService(bin: string): Promise<string> {
  workDir = mkdtempSync(join(tmpdir(), 'lumora-ui-it-'));
  const proc = spawn(bin, ['--host', '127.0.0.1', '--port', '0', '--db', join(workDir, 'it.db'), '--data', join(repo, 'service/data'), '--no-web', '--threads', '8'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child = proc;
  return new Promise((resolvePromise, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`service did not start: ${err}`)), 20_000);
    proc.stdout?.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolvePromise(m[1]);
      }
    });
    proc.stderr?.on('data', (chunk: Buffer) => (err += chunk.toString()));
    proc.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`service exited with ${code}: ${err}`));
    });
  });
}

// Modules read the service address when they load, so they are imported after it is known.
async function client() {
  const [request, catalogue, sample, censor, cloud, mine, store, keys, week, api] = await Promise.all([
    import('./request'),
    import('../domain/meals/catalogue'),
    import('../domain/sample'),
    import('./censor'),
    import('../domain/cloud'),
    import('../core/mine'),
    import('../core/store'),
    import('../core/keys'),
    import('../domain/meals/week'),
    import('./api'),
  ]);
  return { request, catalogue, sample, censor, cloud, mine, store, keys, week, api };
}

// Generous limits: the machine running the tests may be busy, and uploads write to a real database.
describe('against the reference service', { timeout: 30_000 }, () => {
  let c: Awaited<ReturnType<typeof client>>;

  beforeAll(async () => {
    base = await startService(serviceBinary());
    vi.stubEnv('VITE_SERVICE_BASE', base);
  }, 30_000);

  afterAll(() => {
    vi.unstubAllEnvs();
    child?.kill('SIGTERM');
    if (workDir) rmSync(workDir, { recursive: true, force: true });
  });

  // A fresh set of modules per test: the catalogue and other module state start empty every time.
  beforeEach(async () => {
    vi.resetModules();
    c = await client();
  });

  const anon = () => c.mine.ensureAnonId(c.mine.loadMine()).anonId;

  it('loads the three catalogues with text ids and caches them', async () => {
    const id = anon();
    expect(await c.catalogue.loadRecipes(id)).toBe(true);
    expect(await c.catalogue.loadNutrients()).toBe(true);
    expect(await c.catalogue.loadIngredients()).toBe(true);
    const recipes = c.catalogue.getRecipes();
    expect(recipes.length).toBeGreaterThan(10);
    expect(recipes.every((r) => typeof r.id === 'string' && r.id !== '' && Array.isArray(r.tags))).toBe(true);
    expect(c.catalogue.getIngredients().length).toBeGreaterThan(0);
    expect(Object.keys(c.catalogue.getNutrients()).length).toBeGreaterThan(0);
    expect(c.store.readJsonText(c.keys.KEY_CACHE_RECIPES)).toMatchObject({ list: expect.any(Array) });
  });

  it('a first start with the service gets this week\'s menu and five ratings', async () => {
    await expect(c.sample.ensureSampleOnce()).resolves.toBe(true);
    const state = c.store.loadKind('recipe') as Parameters<typeof c.week.getWeek>[0];
    const week = c.week.getWeek(state);
    expect(week['0'].breakfast.length).toBeGreaterThan(0);
    expect(week['0'].dinner.length).toBeGreaterThan(0);
    const ratings = Object.values(state.mealRatings)[0];
    expect(Object.values(ratings)).toEqual([5, 4, 5, 3, 4]);
    expect(state.health).toHaveLength(6);
  });

  it('checks texts: a listed word is a hit, an ordinary sentence passes', async () => {
    anon();
    await expect(c.censor.censorVerdict('你是傻逼')).resolves.toBe('hit');
    await expect(c.censor.censorVerdict('今天读了三十页书')).resolves.toBe('pass');
  });

  it('uploads every kind and downloads them into an empty store', async () => {
    const id = anon();
    await c.sample.loadSampleData();
    const before = c.keys.KINDS.map((k) => c.store.loadKind(k));
    await expect(c.cloud.pushAllToCloud(id)).resolves.toEqual({ done: 14, fail: 0 });
    for (const k of c.keys.KINDS) c.store.removeStorageSync(`mp_kind_${k}`);
    // The companion record is null and null is never downloaded over local data.
    await expect(c.cloud.pullAllFromCloud(id)).resolves.toBe(13);
    expect(c.keys.KINDS.map((k) => c.store.loadKind(k))).toEqual(before);
  });

  it('reports service errors in the ApiError shape', async () => {
    await expect(c.request.request('no/such/endpoint')).rejects.toMatchObject({ status: 404, json: expect.any(Object) });
    const err = await c.api.getCloudData('tasks', '').catch((e: unknown) => e);
    expect(c.request.isApiError(err)).toBe(true);
    expect(err).toMatchObject({ status: 401, json: { error: 'anon_required' } });
    const captcha = await c.api.getCaptcha();
    expect(captcha).toMatchObject({ token: expect.any(String), svg: expect.stringContaining('<svg') });
  });
});

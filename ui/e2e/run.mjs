#!/usr/bin/env node
// Browser end-to-end runner: starts the real reference service (serving ui/dist) on a free loopback port with a
// fresh SQLite file, then runs every *.e2e.mjs with Node's test runner against it in Debian's Chromium.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, '..');
const root = resolve(uiDir, '..');
// A build in another folder (vite build --outDir …) can be checked while ui/dist is rebuilt.
const webRoot = process.env.E2E_WEB_ROOT ? resolve(process.env.E2E_WEB_ROOT) : join(uiDir, 'dist');

function findService() {
  const candidates = [
    process.env.LUMORA_SERVICE_BIN,
    process.env.LUMORA_BUILD_DIR && join(process.env.LUMORA_BUILD_DIR, 'service', 'lumora-service'),
    join(root, 'build', 'service', 'lumora-service'),
  ].filter(Boolean);
  const found = candidates.find((p) => existsSync(p));
  if (!found) {
    throw new Error(`lumora-service binary not found (looked at ${candidates.join(', ')}); build it first (cmake --build build)`);
  }
  return found;
}

/** What the run needs before it starts; each missing piece is named, so the run never passes on nothing. */
function checkPrerequisites() {
  const missing = [];
  const index = join(webRoot, 'index.html');
  if (!existsSync(index)) missing.push(`${index} (run \`npm run build\` first)`);
  const chromium = process.env.CHROMIUM_BIN || '/usr/bin/chromium';
  if (!existsSync(chromium)) missing.push(`${chromium} (install Debian's chromium package or set CHROMIUM_BIN)`);
  if (missing.length > 0) throw new Error(`the browser end-to-end run is missing:\n  ${missing.join('\n  ')}`);
}

/** Every picture code the test service draws has this answer (letters from the picture alphabet only). */
export const FIXED_CAPTCHA_ANSWER = 'KP7X';

/**
 * opts.dataDir: another data folder; opts.updateManifest: the releases the update check answers from;
 * opts.extraArgs: further command-line options (rate limits, for instance); opts.webRoot: another build to serve.
 */
export async function startService({ dataDir, updateManifest, extraArgs = [], webRoot: root = webRoot } = {}) {
  const bin = findService();
  const work = mkdtempSync(join(tmpdir(), 'lumora-e2e-'));
  const args = [
    '--host', '127.0.0.1',
    '--port', '0',
    '--db', join(work, 'lumora.db'),
    '--web-root', root,
    '--dev-identity',
    '--fixed-captcha-answer', FIXED_CAPTCHA_ANSWER,
  ];
  if (dataDir) args.push('--data', dataDir);
  if (updateManifest) args.push('--update-manifest', updateManifest);
  args.push(...extraArgs);
  const child = spawn(bin, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const base = await new Promise((res, rej) => {
    let buf = '';
    const timer = setTimeout(() => rej(new Error('service did not start in 20 s')), 20000);
    child.stdout.on('data', (d) => {
      buf += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(buf);
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    });
    child.on('exit', (code) => rej(new Error(`service exited with ${code}`)));
  });
  return {
    base,
    stop() {
      child.kill('SIGTERM');
      rmSync(work, { recursive: true, force: true });
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  checkPrerequisites();
  const specs = readdirSync(here).filter((f) => f.endsWith('.e2e.mjs')).sort().map((f) => join(here, f));
  if (specs.length === 0) throw new Error(`no *.e2e.mjs files in ${here}`);
  const svc = await startService();
  const only = process.argv.slice(2);
  const run = spawn(process.execPath, ['--test', '--test-concurrency=1', ...(only.length ? only : specs)], {
    stdio: 'inherit',
    env: { ...process.env, E2E_BASE: svc.base },
  });
  const code = await new Promise((res) => run.on('exit', (c) => res(c ?? 1)));
  svc.stop();
  process.exit(code);
}

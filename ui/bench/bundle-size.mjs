#!/usr/bin/env node
// Critical-path size of the production build: index.html, the scripts and styles it loads at start and the
// Today page's chunk,
// each Brotli-compressed as the desktop program embeds them.
import { readdirSync, readFileSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';
import { join } from 'node:path';

const dist = join(import.meta.dirname, '..', 'dist');
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const refs = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
// The start page's own chunk is fetched right after the entry, so it is on the critical path too.
for (const f of readdirSync(join(dist, 'assets'))) if (/^today-.*\.(js|css)$/.test(f)) refs.push(`assets/${f}`);
const br = (buf) =>
  brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
let js = 0;
let total = br(Buffer.from(html));
for (const r of refs) {
  const n = br(readFileSync(join(dist, r)));
  total += n;
  if (r.endsWith('.js')) js += n;
  console.log(`${r}\t${(n / 1024).toFixed(1)} KB`);
}
console.log(`critical-path JS (brotli): ${(js / 1024).toFixed(1)} KB; with HTML and CSS: ${(total / 1024).toFixed(1)} KB`);

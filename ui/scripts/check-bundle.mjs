#!/usr/bin/env node
// Fails when the production build in dist/ carries a test seam: an export named for tests or the
// recording canvas the card tests draw on. A missing build fails too, so the check never passes on nothing.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// ui/dist unless another build folder is named.
const dist = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'dist'));
const FORBIDDEN = ['ForTest', 'forTest', 'testCanvas', 'recordingCanvas'];

function* filesUnder(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* filesUnder(path);
    else if (entry.isFile()) yield path;
  }
}

if (!existsSync(join(dist, 'index.html'))) {
  console.error(`check:bundle: ${join(dist, 'index.html')} is missing; run \`npm run build\` first`);
  process.exit(1);
}

const found = [];
let count = 0;
for (const file of filesUnder(dist)) {
  count++;
  // Binary files are read as Latin-1 so every byte maps to one character and ASCII names still match.
  const text = readFileSync(file).toString('latin1');
  for (const word of FORBIDDEN) {
    const at = text.indexOf(word);
    if (at >= 0) {
      const start = Math.max(0, at - 40);
      found.push(`${relative(dist, file)}: "${word}" in …${text.slice(start, at + word.length + 40).replace(/\s+/g, ' ')}…`);
    }
  }
}

if (found.length > 0) {
  console.error(`check:bundle: test seams in the production build:\n  ${found.join('\n  ')}`);
  process.exit(1);
}
console.log(`check:bundle: ${count} files in dist/, no test seam`);

// Lint: the interface is built in floors, and a module may only import from its own floor or the floors
// below it. The order, from the ground up: core → services → domain → cards → shell → pages.
import tseslint from 'typescript-eslint';
import vueParser from 'vue-eslint-parser';

const FLOORS = ['core', 'services', 'domain', 'cards', 'shell', 'pages'];
// Floors that are plain TypeScript, so they run and are tested without a browser or a view library.
const PLAIN = new Set(['core', 'services', 'domain', 'cards']);

function floorRule(floor, { product }) {
  const above = FLOORS.slice(FLOORS.indexOf(floor) + 1);
  const patterns = [];
  // Test helpers stay out of the production import graph.
  if (product) patterns.push({ regex: '(^|/)test(/|$)', message: 'Product code never imports test helpers.' });
  if (above.length > 0) {
    patterns.push({
      regex: `(^|/)(${above.join('|')})(/|$)`,
      message: `${floor}/ may only import from ${FLOORS.slice(0, FLOORS.indexOf(floor) + 1).join(', ')}.`,
    });
  }
  const paths = PLAIN.has(floor)
    ? ['vue', 'vue-router'].map((name) => ({ name, message: `${floor}/ is plain TypeScript and imports no view library.` }))
    : [];
  return { 'no-restricted-imports': ['error', { paths, patterns }] };
}

export default [
  { ignores: ['dist/**', 'node_modules/**'] },
  {
    files: ['**/*.ts', '**/*.mjs'],
    languageOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: 'module' },
  },
  {
    files: ['**/*.vue'],
    languageOptions: {
      parser: vueParser,
      parserOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: 'module', extraFileExtensions: ['.vue'] },
    },
  },
  ...FLOORS.map((floor) => ({
    files: [`${floor}/**/*.ts`, `${floor}/**/*.vue`],
    ignores: ['**/*.test.ts'],
    rules: floorRule(floor, { product: true }),
  })),
  ...FLOORS.map((floor) => ({ files: [`${floor}/**/*.test.ts`], rules: floorRule(floor, { product: false }) })),
];

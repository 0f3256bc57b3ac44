// The built style sheet must run in the host's web engine (Chromium 102).
import { expect, it } from 'vitest';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const assets = join(process.cwd(), 'dist', 'assets');

it.each([
  [':has(', /:has\(/],
  ['container queries', /@container|container-type/],
  ['color-mix()', /color-mix\(/],
  ['oklch()', /oklch\(/],
  ['nested rules', /&[\s.:[]/],
])('the built style sheet uses no %s', (_, pattern) => {
  expect(existsSync(assets), 'ui/dist is built').toBe(true);
  const sheets = readdirSync(assets).filter((f) => f.endsWith('.css'));
  expect(sheets.length).toBeGreaterThan(0);
  for (const sheet of sheets) expect(readFileSync(join(assets, sheet), 'utf8')).not.toMatch(pattern);
});

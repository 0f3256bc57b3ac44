// scripts/check_layers holds the page's imports to the order of ui/layers.json: it is run here on
// small trees of the page's own folders, with the table the page itself uses.
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const REPO = join(import.meta.dirname, '..', '..');
const table = JSON.parse(readFileSync(join(REPO, 'ui', 'layers.json'), 'utf8')) as { layers: string[]; tests: string };
const made: string[] = [];

/** The script's complaints about a tree of ui/src files (path under ui/src: text); none when it passes. */
function check(files: Record<string, string>): { status: number | null; problems: string[] } {
  const root = mkdtempSync(join(tmpdir(), 'check-layers-'));
  made.push(root);
  mkdirSync(join(root, 'scripts'));
  copyFileSync(join(REPO, 'scripts', 'check_layers'), join(root, 'scripts', 'check_layers'));
  writeFileSync(join(root, 'CMakeLists.txt'), 'set(NORVI_LAYERS\n  core\n)\n');
  mkdirSync(join(root, 'ui', 'src'), { recursive: true });
  copyFileSync(join(REPO, 'ui', 'layers.json'), join(root, 'ui', 'layers.json'));
  for (const folder of table.layers) mkdirSync(join(root, 'ui', 'src', folder));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, 'ui', 'src', path)), { recursive: true });
    writeFileSync(join(root, 'ui', 'src', path), text);
  }
  const run = spawnSync('python3', [join(root, 'scripts', 'check_layers')], { encoding: 'utf8' });
  const problems = run.stderr
    .split('\n')
    .filter((line) => line.startsWith('ui/'))
    .map((line) => line.replace(/ (?:of|which) .*$/, ''));
  return { status: run.status, problems };
}

afterEach(() => {
  for (const root of made.splice(0)) rmSync(root, { recursive: true, force: true });
});

describe('the layers of the page', () => {
  it('lets every folder import the folders listed before it, and refuses each import of the next one up', () => {
    const files: Record<string, string> = {};
    const expected: string[] = [];
    table.layers.forEach((folder, at) => {
      const below = table.layers[at - 1];
      const above = table.layers[at + 1];
      files[`${folder}/own.ts`] = [below && `import { x } from '../${below}/own';`, above && `import { y } from '../${above}/own';`, "import { z } from './other';"]
        .filter(Boolean)
        .join('\n');
      if (above) expected.push(`ui/src/${folder}/own.ts:${below ? 2 : 1}: imports ../${above}/own`);
    });
    files['main.tsx'] = `import { App } from './${table.layers[table.layers.length - 1]}/own';`;
    const { status, problems } = check(files);
    expect(problems.sort()).toEqual(expected.sort());
    expect(status).toBe(1);
  });

  it.each([
    ['a lazy import', "const later = () => import('../shell/views');", ['ui/src/kit/a.ts:1: imports ../shell/views']],
    ['a type-only import', "import type { View } from '../shell/views';", ['ui/src/kit/a.ts:1: imports ../shell/views']],
    ['a mocked module', "vi.mock('../shell/views');", ['ui/src/kit/a.ts:1: imports ../shell/views']],
    ['an import in a comment', "// import { x } from '../shell/views';\n/* import('../shell/views') */", []],
    ['a package', "import { useState } from 'react';", []],
    ['the test helpers from a source file', `import { fake } from '../${table.tests}/fakeHost';`, [`ui/src/kit/a.ts:1: imports ../${table.tests}/fakeHost`]],
  ])('checks %s', (_, text, expected) => {
    const { status, problems } = check({ 'kit/a.ts': text });
    expect(problems).toEqual(expected);
    expect(status).toBe(expected.length ? 1 : 0);
  });

  it('lets tests import the test helpers, and the helpers import anything', () => {
    const { status, problems } = check({
      'native/a.test.ts': `import { fake } from '../${table.tests}/fakeHost';`,
      [`${table.tests}/fakeHost.ts`]: "import { Shell } from '../shell/MainShell';",
    });
    expect(problems).toEqual([]);
    expect(status).toBe(0);
  });

  it('refuses a folder placed in no layer', () => {
    const { status, problems } = check({ 'newfolder/a.ts': '' });
    expect(problems).toEqual(['ui/src/newfolder: a folder placed in no layer']);
    expect(status).toBe(1);
  });
});

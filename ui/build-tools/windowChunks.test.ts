// The chunks of a small page cut by windowChunkName, built by the bundler itself and run: the
// main window's body reads its own code and what it shares in one chunk per set of bodies, the
// other window reads none of the main window's own code, and every body still runs.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build } from 'rolldown';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { windowChunkName } from './windowChunks';

// Each module exports its own name, which its chunk's text then holds.
const modules: Record<string, string> = {
  'main.js': "import { base } from './base.js';\nexport { bodies } from './bodies.js';\nexport const entry = base;",
  'bodies.js': "export const bodies = { main: () => import('./Main.js'), card: () => import('./Card.js') };",
  'base.js': "export const base = 'name:base';",
  'Main.js': [
    "import { base } from './base.js';",
    "import { mainOnly } from './mainOnly.js';",
    "import { mainAndCard } from './mainAndCard.js';",
    "import { mainFirstCardLater } from './mainFirstCardLater.js';",
    'export const values = [base, mainOnly, mainAndCard, mainFirstCardLater];',
    "export const view = () => import('./View.js');",
    "export const name = 'name:Main';",
  ].join('\n'),
  'mainOnly.js': "export const mainOnly = 'name:mainOnly';",
  'mainAndCard.js': "export const mainAndCard = 'name:mainAndCard';",
  'mainFirstCardLater.js': "export const mainFirstCardLater = 'name:mainFirstCardLater';",
  'View.js': "import { mainOnly } from './mainOnly.js';\nimport { viewOnly } from './viewOnly.js';\nexport const values = [mainOnly, viewOnly];",
  'viewOnly.js': "export const viewOnly = 'name:viewOnly';",
  'Card.js': [
    "import { base } from './base.js';",
    "import { mainAndCard } from './mainAndCard.js';",
    'export const values = [base, mainAndCard];',
    "export const later = () => import('./Later.js');",
    "export const name = 'name:Card';",
  ].join('\n'),
  'Later.js': "import { mainFirstCardLater } from './mainFirstCardLater.js';\nexport const values = [mainFirstCardLater];\nexport const name = 'name:Later';",
};

let source = '';
let out = '';
const chunks = new Map<string, string>();

/** The files a chunk reads before it runs: itself and every chunk it imports statically. */
function reads(file: string): string[] {
  const seen = new Set<string>();
  const stack = [file];
  while (stack.length > 0) {
    const next = stack.pop()!;
    if (seen.has(next)) continue;
    seen.add(next);
    for (const [, imported] of chunks.get(next)!.matchAll(/^import .*?from "\.\/([^"]+)";?$/gm)) stack.push(imported);
  }
  return [...seen];
}
const holds = (text: string, name: string) => text.includes(`'name:${name}'`) || text.includes(`"name:${name}"`);
const chunkOf = (name: string) => [...chunks].find(([, text]) => holds(text, name))![0];
/** The modules whose code the files hold. */
const namesIn = (files: string[]) =>
  Object.keys(modules)
    .map((file) => file.replace('.js', ''))
    .filter((name) => files.some((file) => holds(chunks.get(file)!, name)));

beforeAll(async () => {
  source = mkdtempSync(join(tmpdir(), 'window-chunks-src-'));
  out = mkdtempSync(join(tmpdir(), 'window-chunks-out-'));
  for (const [file, text] of Object.entries(modules)) writeFileSync(join(source, file), text);
  await build({
    input: join(source, 'main.js'),
    logLevel: 'silent',
    output: {
      dir: out,
      format: 'es',
      codeSplitting: {
        groups: [
          {
            includeDependenciesRecursively: false,
            name: windowChunkName({ entry: join(source, 'main.js'), bodies: join(source, 'bodies.js'), first: join(source, 'Main.js') }),
          },
        ],
      },
    },
  });
  for (const file of readdirSync(out)) chunks.set(file, readFileSync(join(out, file), 'utf8'));
});

afterAll(() => {
  rmSync(source, { recursive: true, force: true });
  rmSync(out, { recursive: true, force: true });
});

describe('the window chunks', () => {
  it("read the main window's first page in one chunk for its own code and one for what it shares", () => {
    const entry = reads(chunkOf('base'));
    const firstPage = reads(chunkOf('mainOnly')).filter((file) => !entry.includes(file));
    expect(firstPage).toHaveLength(2);
    expect(namesIn(firstPage).sort()).toEqual(['Main', 'mainAndCard', 'mainFirstCardLater', 'mainOnly']);
  });

  it("give the other window none of the main window's own code, and leave the deferred view out", () => {
    expect(namesIn(reads(chunkOf('Card')))).not.toContain('mainOnly');
    expect(namesIn(reads(chunkOf('Later')))).not.toContain('mainOnly');
    expect(namesIn(reads(chunkOf('mainOnly')))).not.toContain('viewOnly');
  });

  it('run every body and view', () => {
    // Node runs the chunks as they were written, outside the test's own module loader.
    const run = [
      `const page = await import(${JSON.stringify(pathToFileURL(join(out, chunkOf('base'))).href)});`,
      'const main = await page.bodies.main();',
      'const card = await page.bodies.card();',
      'console.log(JSON.stringify([main.values, (await main.view()).values, card.values, (await card.later()).values]));',
    ].join('\n');
    expect(JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', run], { encoding: 'utf8' }))).toEqual([
      ['name:base', 'name:mainOnly', 'name:mainAndCard', 'name:mainFirstCardLater'],
      ['name:mainOnly', 'name:viewOnly'],
      ['name:base', 'name:mainAndCard'],
      ['name:mainFirstCardLater'],
    ]);
  });
});

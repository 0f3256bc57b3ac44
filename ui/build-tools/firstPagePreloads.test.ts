// A small page built by the bundler with the window chunks and the preloads: its page names, for
// preloading, exactly the chunks the main window's body reads beyond the entry's, and none of the
// other window's or of a view the body reads later.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { windowChunkName } from './windowChunks';
import { firstPagePreloads } from './firstPagePreloads';

const modules: Record<string, string> = {
  'index.html': '<!doctype html><html><head><title>t</title></head><body><script type="module" src="/main.js"></script></body></html>',
  'main.js': "import { base } from './base.js';\nimport { bodies } from './bodies.js';\nconsole.log(base, bodies);",
  'bodies.js': "export const bodies = { main: () => import('./Main.js'), card: () => import('./Card.js') };",
  'base.js': "export const base = 'name:base';",
  'Main.js': [
    "import { base } from './base.js';",
    "import { mainOnly } from './mainOnly.js';",
    "import { shared } from './shared.js';",
    'export const values = [base, mainOnly, shared];',
    "export const view = () => import('./View.js');",
  ].join('\n'),
  'mainOnly.js': "export const mainOnly = 'name:mainOnly';",
  'shared.js': "export const shared = 'name:shared';",
  'View.js': "export const values = ['name:View'];",
  'Card.js': "import { shared } from './shared.js';\nexport const values = [shared, 'name:Card'];",
};

let source = '';
let html = '';
const files = new Map<string, string>();

beforeAll(async () => {
  source = mkdtempSync(join(tmpdir(), 'first-page-preloads-'));
  for (const [file, text] of Object.entries(modules)) writeFileSync(join(source, file), text);
  const output = await build({
    root: source,
    configFile: false,
    logLevel: 'silent',
    plugins: [firstPagePreloads(join(source, 'Main.js'))],
    build: {
      outDir: join(source, 'dist'),
      minify: false,
      modulePreload: { polyfill: false },
      rolldownOptions: {
        output: {
          codeSplitting: {
            groups: [
              {
                includeDependenciesRecursively: false,
                name: windowChunkName({ entry: join(source, 'main.js'), bodies: join(source, 'bodies.js'), first: join(source, 'Main.js') }),
              },
            ],
          },
        },
      },
    },
  });
  for (const result of [output].flat()) {
    if (!('output' in result)) continue;
    for (const item of result.output) if (item.type === 'chunk') files.set(item.fileName, item.code);
  }
  html = readFileSync(join(source, 'dist', 'index.html'), 'utf8');
});

afterAll(() => rmSync(source, { recursive: true, force: true }));

const preloaded = () => [...html.matchAll(/<link rel="modulepreload"[^>]* href="\/([^"]+)"/g)].map((match) => match[1]);
const holding = (name: string) => [...files].filter(([, code]) => code.includes(`name:${name}`)).map(([file]) => file);

describe("the first page's preloads", () => {
  it("name the main window's body and the chunks it reads beyond the entry's", () => {
    const expected = [...new Set([...holding('mainOnly'), ...holding('shared')])];
    expect(expected.length).toBeGreaterThan(0);
    expect(preloaded().sort()).toEqual(expected.sort());
  });

  it("name none of the entry's, the other window's own or a later view's chunks", () => {
    for (const name of ['base', 'Card', 'View']) {
      for (const file of holding(name)) expect(preloaded()).not.toContain(file);
    }
  });
});

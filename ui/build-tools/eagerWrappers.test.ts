// A CommonJS module bundled and minified as the app's chunks are: its wrapper comes out as a
// parenthesized function expression (the form the page's engine compiles with the chunk), and the
// module runs as it did as an arrow: once, with the same exports and its `this` the exports.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { build, type Rolldown } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { eagerCommonJsWrappers, eagerWrappers } from './eagerWrappers';

const modules: Record<string, string> = {
  'main.js': [
    "import counter from './counter.cjs';",
    "import other from './counter.cjs';",
    'export const read = () => [counter.name, counter.topThis, counter.runs(), counter === other];',
  ].join('\n'),
  'counter.cjs': [
    'let runs = 0;',
    'runs++;',
    "exports.name = 'counter';",
    'exports.topThis = typeof this;',
    'exports.runs = () => runs;',
  ].join('\n'),
};

let source = '';

async function bundle(withPlugin: boolean): Promise<string> {
  const output = (await build({
    root: source,
    configFile: false,
    logLevel: 'silent',
    plugins: withPlugin ? [eagerCommonJsWrappers()] : [],
    build: {
      write: false,
      minify: true,
      target: 'chrome102',
      rolldownOptions: { input: join(source, 'main.js'), preserveEntrySignatures: 'exports-only' },
    },
  })) as Rolldown.RolldownOutput;
  return output.output.filter((item) => item.type === 'chunk').map((chunk) => chunk.code).join('\n');
}

beforeAll(() => {
  source = mkdtempSync(join(tmpdir(), 'eager-wrappers-'));
  for (const [file, text] of Object.entries(modules)) writeFileSync(join(source, file), text);
});
afterAll(() => rmSync(source, { recursive: true, force: true }));

describe('CommonJS module wrappers', () => {
  it.each([
    ['__commonJSMin(((exports, module) => {', '__commonJSMin((function(exports, module) {'],
    ['__commonJSMin(((exports) => {', '__commonJSMin((function(exports) {'],
    ['__commonJSMin((() => {', '__commonJSMin((function() {'],
    ['var a = __commonJSMin(((exports) => {\n}));\nvar b = __commonJSMin(((e, m) => {', 'var a = __commonJSMin((function(exports) {\n}));\nvar b = __commonJSMin((function(e, m) {'],
    // Not a wrapper: other calls and arrows are left as they are.
    ['call(((exports) => {', 'call(((exports) => {'],
    ['__commonJSMin(((exports) => exports))', '__commonJSMin(((exports) => exports))'],
  ])('%j is written as %j', (code, written) => {
    expect(eagerWrappers(code)).toBe(written);
  });

  it('come out of the minified bundle as parenthesized functions that run the module as before', async () => {
    const before = await bundle(false);
    const after = await bundle(true);
    // The bundler's own form is an arrow; if it changes, the rewriting above must follow it.
    expect(before).toMatch(/\(\(\(?[\w$,]*\)?=>\{/);
    expect(after).toMatch(/\(\(function\([\w$,]*\)\{/);
    expect(after).not.toMatch(/\(\(\(?[\w$,]*\)?=>\{/);
    for (const [name, code] of [['before', before], ['after', after]]) {
      const file = join(source, `${name}.mjs`);
      writeFileSync(file, code);
      // Run by the engine alone, as the page runs it, not through the test runner's own loader.
      const read = execFileSync(process.execPath, ['--input-type=module', '-e', `const { read } = await import(${JSON.stringify(pathToFileURL(file).href)}); console.log(JSON.stringify(read()));`]);
      expect(JSON.parse(read.toString()), name).toEqual(['counter', 'object', 1, true]);
    }
  });
});

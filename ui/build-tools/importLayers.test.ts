// The page's layers: the native layer (ui/src/native) imports nothing of the features above it,
// and no module and no folder takes part in an import circle (scripts/check_layers holds the
// folders to the order of ui/layers.json).
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { circles, folderGraph, importGraph, importsLeaving, readSources } from './importLayers';

const SOURCE_ROOT = join(import.meta.dirname, '..', 'src');

describe('the import check', () => {
  const sources = (files: Record<string, string>) => new Map(Object.entries(files));

  it.each([
    ['a feature imported from the native layer', { 'native/a.ts': "import { x } from '../boards/x';", 'boards/x.ts': '' }, ['native/a.ts -> boards/x.ts']],
    ['a type-only import and a lazy one count too', { 'native/a.ts': "import type { X } from '../kit/x';\nconst y = () => import('../ai/y');", 'kit/x.ts': '', 'ai/y.tsx': '' }, ['native/a.ts -> ai/y.tsx', 'native/a.ts -> kit/x.ts']],
    ['a test helper imported from a native test', { 'native/a.test.ts': "import { h } from '../test/h';", 'test/h.ts': '' }, []],
    ['an import in a comment', { 'native/a.ts': "// import { x } from '../boards/x';", 'boards/x.ts': '' }, []],
  ])('finds %s', (_, files, expected) => {
    expect(importsLeaving(sources(files), 'native')).toEqual(expected);
  });

  it('finds a circle of modules and one of folders', () => {
    const graph = importGraph(
      sources({
        'boards/a.ts': "import { b } from './b';\nimport { e } from '../editor/e';",
        'boards/b.ts': "export { a } from './a';",
        'editor/e.ts': "import { c } from '../boards/c';",
        'boards/c.ts': '',
      }),
    );
    expect(circles(graph)).toEqual([['boards/a.ts', 'boards/b.ts']]);
    expect(circles(folderGraph(graph))).toEqual([['boards', 'editor']]);
  });
});

describe('the page source', () => {
  const sources = readSources(SOURCE_ROOT);
  const graph = importGraph(sources);

  it('imports nothing outside the native layer from inside it', () => {
    expect(importsLeaving(sources, 'native')).toEqual([]);
  });

  it('has no circle of modules', () => {
    expect(circles(graph)).toEqual([]);
  });

  it('has no circle of folders', () => {
    expect(circles(folderGraph(graph))).toEqual([]);
  });
});

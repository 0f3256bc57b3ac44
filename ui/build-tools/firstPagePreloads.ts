// The main window's body is read by a dynamic import once the entry has run, and the entry takes
// the most of the first page's script time. Links that preload the body's chunks from the page
// itself let the engine fetch and compile them while it still waits for the entry's file and runs
// it, so that the body is there when the entry asks for it. The main window is the one every
// start draws first; another window fetches those of its chunks that it does not read as well,
// which are few (most of the main window's chunks are shared with the card windows).
import type { Plugin } from 'vite';

interface ChunkLike {
  type: 'chunk';
  fileName: string;
  moduleIds: string[];
  isEntry: boolean;
  imports: string[];
}

type BundleLike = Record<string, { type: string } & Partial<ChunkLike>>;

/** The files of the chunk that holds `body` and of those it imports statically, less the entry's own. */
function bodyChunkFiles(bundle: BundleLike, body: string): string[] {
  const chunks = Object.values(bundle).filter((item): item is ChunkLike => item.type === 'chunk');
  const byFile = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const closure = (from: ChunkLike[]) => {
    const seen = new Set<string>();
    const stack = from.map((chunk) => chunk.fileName);
    while (stack.length > 0) {
      const file = stack.pop()!;
      if (seen.has(file)) continue;
      seen.add(file);
      stack.push(...(byFile.get(file)?.imports ?? []));
    }
    return seen;
  };
  const start = chunks.find((chunk) => chunk.moduleIds.includes(body));
  if (!start) throw new Error(`no chunk holds ${body}`);
  const entry = closure(chunks.filter((chunk) => chunk.isEntry));
  return [...closure([start])].filter((file) => !entry.has(file));
}

/** Preloads the chunks of the main window's body (`body`, a module path) from the page. */
export function firstPagePreloads(body: string): Plugin {
  let base = '/';
  return {
    name: 'norvi-first-page-preloads',
    apply: 'build',
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        if (!ctx.bundle) return html;
        return {
          html,
          tags: bodyChunkFiles(ctx.bundle as BundleLike, body).map((file) => ({
            tag: 'link',
            attrs: { rel: 'modulepreload', crossorigin: true, href: `${base}${file}` },
            injectTo: 'head' as const,
          })),
        };
      },
    },
  };
}

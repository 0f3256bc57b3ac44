// How the main window's first page is cut into chunks. The window reads its body's chunk before
// it first draws, and with it every chunk the body imports statically. Left to itself the bundler
// cuts those modules by the set of chunks (every deferred view's among them) that reach each
// one, so that the first page read some thirty small files, each a read and a compile of its
// own. Here the modules the main window's body imports statically go into one chunk per set of
// window bodies that lead to them: the body with all that only it uses is one chunk, and a
// window still reads no module that no path from its own body leads to.
import type { ChunkingContext } from 'rolldown';

function closure(ctx: ChunkingContext, from: string, dynamic: boolean): Set<string> {
  const seen = new Set<string>();
  const stack = [from];
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (seen.has(id)) continue;
    seen.add(id);
    const info = ctx.getModuleInfo(id);
    if (!info) continue;
    stack.push(...info.importedIds);
    if (dynamic) stack.push(...info.dynamicallyImportedIds);
  }
  return seen;
}

// The bundler's own helpers, which the entry's chunk holds rather than a file of their own.
const RUNTIME = '\0rolldown/runtime.js';

const stem = (id: string) => id.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '');

/**
 * The chunk name of each module, for a group of `codeSplitting.groups`: `entry` is the page's
 * entry module, `bodies` the module that imports each window body dynamically, `first` the body
 * whose static imports are grouped. The entry's own modules go into one chunk of their own;
 * every other module is left to the bundler.
 */
export function windowChunkName({ entry, bodies, first }: { entry: string; bodies: string; first: string }) {
  const graphs = new WeakMap<ChunkingContext, { initial: Set<string>; firstPage: Set<string>; reached: [string, Set<string>][] }>();
  return (id: string, ctx: ChunkingContext): string | null => {
    let graph = graphs.get(ctx);
    if (!graph) {
      const bodyIds = ctx.getModuleInfo(bodies)?.dynamicallyImportedIds ?? [];
      graph = {
        initial: closure(ctx, entry, false),
        firstPage: closure(ctx, first, false),
        reached: bodyIds.map((body) => [stem(body), closure(ctx, body, true)]),
      };
      graphs.set(ctx, graph);
    }
    if (graph.initial.has(id) || id === RUNTIME) return 'index';
    if (!graph.firstPage.has(id)) return null;
    return graph.reached
      .filter(([, ids]) => ids.has(id))
      .map(([name]) => name)
      .join('+');
  };
}

// The page's source folders as a graph of imports: which module imports which, the circles
// among modules and among the top-level folders, and the imports that leave the native layer.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, posix, relative, sep } from 'node:path';

/** Source files by their path under the source root ("native/bridge.ts"), with their text. */
export type Sources = ReadonlyMap<string, string>;

export function readSources(root: string): Map<string, string> {
  const sources = new Map<string, string>();
  const walk = (folder: string) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.tsx?$/.test(name) && !name.endsWith('.d.ts')) sources.set(relative(root, path).split(sep).join('/'), readFileSync(path, 'utf8'));
    }
  };
  walk(root);
  return sources;
}

// import ... from '…', export ... from '…', import '…' and import('…'); comments are not read.
const SPECIFIER = /(?:^|[\s;])(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\sfrom\s+)?['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g;
const COMMENTS = /\/\*[\s\S]*?\*\/|(^|[^:'"`])\/\/[^\n]*/g;

const isTest = (path: string) => /\.test\.tsx?$/.test(path);

/** The module a relative specifier of `from` names, when it is one of the sources. */
function resolveSpecifier(sources: Sources, from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = posix.normalize(posix.join(posix.dirname(from), specifier));
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`])
    if (sources.has(candidate)) return candidate;
  return null;
}

/** Every module's imports of other sources (tests left out: they may reach anything they test). */
export function importGraph(sources: Sources): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const [path, text] of sources) {
    if (isTest(path)) continue;
    const code = text.replace(COMMENTS, '$1');
    const targets = new Set<string>();
    for (const match of code.matchAll(SPECIFIER)) {
      const target = resolveSpecifier(sources, path, match[1] ?? match[2]);
      if (target && !isTest(target)) targets.add(target);
    }
    graph.set(path, [...targets]);
  }
  return graph;
}

/** The strongly connected groups of more than one node, each sorted, in a stable order. */
export function circles(graph: ReadonlyMap<string, readonly string[]>): string[][] {
  let counter = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  const visit = (node: string) => {
    index.set(node, counter);
    low.set(node, counter);
    counter += 1;
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!graph.has(next)) continue;
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node)!, index.get(next)!));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const group: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      group.push(member);
    } while (member !== node);
    if (group.length > 1) found.push(group.sort());
  };
  for (const node of [...graph.keys()].sort()) if (!index.has(node)) visit(node);
  return found.sort((a, b) => a[0].localeCompare(b[0]));
}

const topFolder = (path: string) => (path.includes('/') ? path.slice(0, path.indexOf('/')) : '.');

/** The module graph seen from its top-level folders ("." for the files at the root). */
export function folderGraph(graph: ReadonlyMap<string, readonly string[]>): Map<string, string[]> {
  const folders = new Map<string, Set<string>>();
  for (const [from, targets] of graph) {
    const set = folders.get(topFolder(from)) ?? new Set<string>();
    folders.set(topFolder(from), set);
    for (const target of targets) if (topFolder(target) !== topFolder(from)) set.add(topFolder(target));
  }
  return new Map([...folders].map(([folder, set]) => [folder, [...set].sort()]));
}

/** Imports out of a folder that must import only from itself, as "from -> to" lines. */
export function importsLeaving(sources: Sources, folder: string): string[] {
  const graph = importGraph(sources);
  const leaving: string[] = [];
  for (const [path, text] of sources) {
    if (topFolder(path) !== folder) continue;
    // A test of the folder may use the shared test helpers and nothing else outside it.
    const targets = isTest(path)
      ? [...text.replace(COMMENTS, '$1').matchAll(SPECIFIER)].map((m) => resolveSpecifier(sources, path, m[1] ?? m[2]))
      : (graph.get(path) ?? []);
    for (const target of targets) {
      if (!target || topFolder(target) === folder) continue;
      if (isTest(path) && topFolder(target) === 'test') continue;
      leaving.push(`${path} -> ${target}`);
    }
  }
  return leaving.sort();
}

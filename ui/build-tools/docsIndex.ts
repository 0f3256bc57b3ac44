// The index of the documentation pages, "/docs/index.json", made when the interface is built
// from the Markdown pages under public/docs: every page with its path, its first heading and its
// text as written (the viewer's search shows passages of it), and the labels of the folders from
// public/docs/categories.json.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import type { Plugin } from 'vite';

export const DOCS_DIR = join(import.meta.dirname, '..', 'public', 'docs');

export interface IndexedPage {
  path: string;
  title: string;
  text: string;
}

export interface DocsIndex {
  pages: IndexedPage[];
  categories: Record<string, string>;
}

/** Every Markdown page below the folder, as paths relative to it with "/" between segments. */
export function pagePaths(dir: string): string[] {
  const found: string[] = [];
  const walk = (folder: string) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const full = join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.md')) found.push(relative(dir, full).split(sep).join('/'));
    }
  };
  walk(dir);
  return found.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The title of a page: the text of its first line, which must be a level-1 heading. */
export function pageTitle(path: string, text: string): string {
  const first = text.split(/\r?\n/, 1)[0];
  if (!first.startsWith('# ') || !first.slice(2).trim()) throw new Error(`${path} does not begin with a level-1 heading`);
  return first.slice(2).trim();
}

export function buildDocsIndex(dir: string = DOCS_DIR): DocsIndex {
  const pages = pagePaths(dir).map((path) => {
    const text = readFileSync(join(dir, path), 'utf8');
    return { path, title: pageTitle(path, text), text };
  });
  const labels = join(dir, 'categories.json');
  const read: Record<string, string> = existsSync(labels) ? JSON.parse(readFileSync(labels, 'utf8')) : {};
  const categories = Object.fromEntries(Object.keys(read).sort().map((key) => [key, read[key]]));
  return { pages, categories };
}

/** Serves the index while developing and writes it into the build. */
export function docsIndex(): Plugin {
  return {
    name: 'norvi-docs-index',
    configureServer(server) {
      server.middlewares.use('/docs/index.json', (_request, response) => {
        response.setHeader('Content-Type', 'application/json');
        response.end(JSON.stringify(buildDocsIndex()));
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'docs/index.json', source: JSON.stringify(buildDocsIndex()) });
    },
  };
}

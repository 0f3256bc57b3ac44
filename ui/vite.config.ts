import { resolve } from 'node:path';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { thesaurusModule } from './build-tools/thesaurus.ts';
import { docsIndex } from './build-tools/docsIndex.ts';
import { windowChunkName } from './build-tools/windowChunks.ts';
import { firstPagePreloads } from './build-tools/firstPagePreloads.ts';
import { eagerCommonJsWrappers } from './build-tools/eagerWrappers.ts';
import { changedTextWrites } from './build-tools/textWrites.ts';

// The body the main window draws first: its chunks are cut by window and preloaded by the page.
const firstBody = resolve(import.meta.dirname, 'src/shell/MainShell.tsx');

// The pages run in the desktop host's web engine (Chromium 102) from the app scheme.
export default defineConfig({
  plugins: [react(), thesaurusModule(), docsIndex(), firstPagePreloads(firstBody), eagerCommonJsWrappers(), changedTextWrites()],
  base: '/',
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            {
              debugName: 'window chunks',
              // A module goes where its own set of windows puts it, not where an importer went.
              includeDependenciesRecursively: false,
              name: windowChunkName({
                entry: resolve(import.meta.dirname, 'src/main.tsx'),
                bodies: resolve(import.meta.dirname, 'src/shell/windowBodies.tsx'),
                first: firstBody,
              }),
            },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}', 'build-tools/**/*.test.ts'],
    // Tests that drive real editors in jsdom take seconds on a busy machine; the limit is only
    // there to end a test that hangs.
    testTimeout: 30000,
    // The files of one worker share one page environment and module graph: starting the page
    // environment and the application's modules anew for every file took most of the run.
    // src/test/cleanup.ts starts each file on a fresh page and takes each test's drawing down.
    isolate: false,
    setupFiles: ['src/test/cleanup.ts', 'src/test/cssEscape.ts', 'src/test/deferredViews.ts', 'src/test/thesaurus.ts', 'src/test/freshWorkspace.ts'],
  },
});

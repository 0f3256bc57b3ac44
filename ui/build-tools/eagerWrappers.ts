// The bundler wraps each CommonJS module (React DOM among them) in an arrow function that runs
// when the module is first required. The page's script engine compiles a function lazily unless
// it is a function expression written in parentheses: for a lazy one it skims the whole body when
// it compiles the chunk and parses it all again when the function first runs, which for React DOM
// is some 200 KB of script parsed twice on the page's main thread before the first drawing (the
// engine keeps no compiled code between starts for the app's own scheme). These wrappers run as
// soon as their chunk does, so they are written as parenthesized function expressions, which the
// engine compiles with the chunk, once.
//
// The function behaves as the arrow did: the bundler hands a module's own `this` to the wrapper
// as a parameter, so the body has none of its own, and the wrapper is called plainly, once.
import type { Plugin } from 'vite';

// `__commonJSMin(((exports, module) => {` as the bundler writes it before minifying.
const WRAPPER = /__commonJSMin\(\(\(([\w$]+(?:, [\w$]+)*)?\) => \{/g;

/** `code` with each CommonJS module wrapper written as a parenthesized function expression. */
export function eagerWrappers(code: string): string {
  return code.replace(WRAPPER, (_, params: string | undefined) => `__commonJSMin((function(${params ?? ''}) {`);
}

/** Writes the CommonJS module wrappers of every chunk so that the engine compiles them eagerly. */
export function eagerCommonJsWrappers(): Plugin {
  return {
    name: 'norvi-eager-commonjs-wrappers',
    apply: 'build',
    renderChunk(code) {
      const written = eagerWrappers(code);
      return written === code ? null : { code: written, map: null };
    },
  };
}

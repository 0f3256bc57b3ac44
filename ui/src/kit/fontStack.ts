// The interface's text is set in the first family of --font-sans (styles/app.css) that the
// machine has. The web engine looks every family of the list up anew for each size and weight
// that the page first draws, so each named family the machine lacks, ahead of the one it has,
// costs a look-up per size and weight (the welcome page draws some nine of them). Before the page
// first draws, the families ahead of the first generic one are each tried once, on a canvas, and
// each that sets a sample no differently from the generic family is left out of the list (it is
// missing, or it is the font the generic family gives): the text is set in the same font, found
// without the misses.

const GENERIC = new Set([
  'serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui', 'ui-serif', 'ui-sans-serif',
  'ui-monospace', 'ui-rounded', 'math', 'emoji', 'fangsong',
]);

// Text whose width differs between any two fonts a page would list.
const SAMPLE = 'Mwil 0123456789 The quick brown fox jumps over the lazy dog';

/**
 * The list without the named families ahead of its first generic one that `width` finds missing,
 * or null when it keeps every family. `width(font)` is the width of a sample in a CSS font
 * shorthand; a family is there when naming it ahead of the generic family changes the width.
 */
export function foundFamilies(stack: string, width: (font: string) => number): string | null {
  const families = stack
    .split(',')
    .map((family) => family.trim())
    .filter((family) => family !== '');
  const generic = families.findIndex((family) => GENERIC.has(family.toLowerCase()));
  if (generic <= 0) return null;
  const fallback = families[generic];
  const alone = width(`16px ${fallback}`);
  const named = families.slice(0, generic);
  const kept = named.filter((family) => width(`16px ${family}, ${fallback}`) !== alone);
  return kept.length === named.length ? null : [...kept, ...families.slice(generic)].join(', ');
}

/** Leaves the families the engine does not find out of the page's `property` (once, before the first drawing). */
export function leaveOutMissingFonts(property = '--font-sans', root: HTMLElement = document.documentElement) {
  const stack = getComputedStyle(root).getPropertyValue(property);
  if (!stack.trim()) return;
  let context: CanvasRenderingContext2D | null = null;
  try {
    context = document.createElement('canvas').getContext('2d');
  } catch {
    return;
  }
  if (!context) return;
  const canvas = context;
  const found = foundFamilies(stack, (font) => {
    canvas.font = font;
    return canvas.measureText(SAMPLE).width;
  });
  if (found !== null) root.style.setProperty(property, found);
}

// The editor view's text writes: the node ends with the new text whatever the two texts share,
// a place in the text that did not change keeps its place, and the build's rewriting of the
// installed view finds its one write (and stops the build where it does not).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { changedTextWrites, VIEW_TEXT_WRITE, writeChangedText } from './textWrites';

const textOf = (data: string) => document.createTextNode(data);

describe('writing a changed text', () => {
  it.each([
    ['a key typed inside', 'Hello world', 'Hello, world'],
    ['a key typed at the end', 'Hello', 'Hello!'],
    ['a key typed at the start', 'ello', 'Hello'],
    ['the same letter typed again', 'aaaa', 'aaaaa'],
    ['a word deleted', 'one two three', 'one three'],
    ['a word replaced', 'the cold lamp', 'the warm lamp'],
    ['everything replaced', 'abc', 'xyz'],
    ['from nothing', '', 'text'],
    ['to nothing', 'text', ''],
    ['the same text', 'same', 'same'],
    ['a character of two code units changed', 'a\u{1F600}b', 'a\u{1F601}b'],
  ])('%s', (_name, before, after) => {
    const node = textOf(before);
    const parent = document.createElement('p');
    parent.append(node);
    const observer = new MutationObserver(() => {});
    observer.observe(parent, { characterData: true, subtree: true });
    writeChangedText(node, after);
    expect(node.data).toBe(after);
    // One change of the node, as setting its value made.
    expect(observer.takeRecords().length).toBe(1);
    observer.disconnect();
  });

  it('keeps a place after the change where it was in the text, where setting the value moved it to the start', () => {
    const kept = textOf('Hello world');
    const reset = textOf('Hello world');
    const at = (node: Text, offset: number) => {
      const range = document.createRange();
      range.setStart(node, offset);
      return range;
    };
    // The caret before "world" in both.
    const caret = at(kept, 6);
    const caretReset = at(reset, 6);
    writeChangedText(kept, 'Hello, world');
    reset.nodeValue = 'Hello, world';
    expect(kept.data.slice(caret.startOffset)).toBe('world');
    expect(caretReset.startOffset).toBe(0);
  });
});

describe('writing text typed at the caret', () => {
  // A caret in a paragraph of the page, collapsed in `node` at `offset`.
  const caretIn = (data: string, offset: number) => {
    const node = textOf(data);
    const parent = document.createElement('p');
    parent.append(node);
    document.body.append(parent);
    getSelection()!.collapse(node, offset);
    return node;
  };
  afterEach(() => {
    getSelection()!.removeAllRanges();
    document.body.replaceChildren();
  });

  it.each([
    ['a key at the end', 'Hello', 5, 'Hello!', 6],
    ['a key inside a word', 'Helo', 3, 'Hello', 4],
    ['the letter before the caret typed again', 'aaaa', 4, 'aaaaa', 5],
    ['the letter after the caret typed', 'Helo', 2, 'Hello', 3],
    ['a word pasted at the caret', 'one three', 4, 'one two three', 8],
  ])('%s leaves the caret after what was typed', (_name, before, offset, after, caret) => {
    const node = caretIn(before, offset);
    writeChangedText(node, after);
    expect(node.data).toBe(after);
    const selection = getSelection()!;
    expect([selection.anchorNode, selection.anchorOffset, selection.isCollapsed]).toEqual([node, caret, true]);
  });

  it.each([
    ['the caret elsewhere in the text', 'Hello world', 2, 'Hello, world'],
    ['text replaced at the caret', 'the cold lamp', 4, 'the warm lamp'],
    ['a key at the start of the text', 'ello', 0, 'Hello'],
    ['a key after a character of two code units', 'a\u{1F600}', 3, 'a\u{1F600}!'],
  ])('%s: the text is written in one change and the caret left to the view', (_name, before, offset, after) => {
    const node = caretIn(before, offset);
    const observer = new MutationObserver(() => {});
    observer.observe(node.parentNode!, { characterData: true, subtree: true });
    writeChangedText(node, after);
    expect(node.data).toBe(after);
    expect(observer.takeRecords().length).toBe(1);
    observer.disconnect();
  });
});

describe('the build rewriting the editor view', () => {
  // The module the app's build imports (the package's entry for imports).
  const viewPath = fileURLToPath(import.meta.resolve('prosemirror-view')).replace(/\\/g, '/');
  const context = { error: (message: string): never => { throw new Error(message); } };
  const transform = (code: string, id: string) =>
    (changedTextWrites().transform as (this: typeof context, code: string, id: string) => { code: string } | null).call(context, code, id);

  it("writes the installed view's one text write through the function, which runs on its own", () => {
    const source = readFileSync(viewPath, 'utf8');
    expect(viewPath).toMatch(/\/node_modules\/prosemirror-view\/dist\/index\.js$/);
    const out = transform(source, viewPath)!.code;
    expect(out.split(VIEW_TEXT_WRITE).length).toBe(1);
    expect(out.split('writeChangedText(this.nodeDOM, node.text);').length).toBe(2);
    // The function as appended to the module, on its own: it uses nothing from the build around it.
    const appended = out.slice(out.lastIndexOf('function writeChangedText'));
    const written = new Function(`${appended}; return writeChangedText;`)() as typeof writeChangedText;
    const node = textOf('one two');
    written(node, 'one, two');
    expect(node.data).toBe('one, two');
  });

  it('leaves other modules alone and stops where the view writes otherwise', () => {
    expect(transform(VIEW_TEXT_WRITE, '/app/node_modules/other/dist/index.js')).toBeNull();
    expect(() => transform('this.nodeDOM.textContent = node.text;', viewPath)).toThrow(/write a changed text node once/);
    expect(() => transform(`${VIEW_TEXT_WRITE}\n${VIEW_TEXT_WRITE}`, viewPath)).toThrow(/found 2/);
  });
});

// The editor's view writes a text node whose text changed by setting its whole value anew. For
// the page's engine that is a new text: it gathers and shapes the whole paragraph's text again
// when it next lays the page out, where a change of a few characters in place lets it keep what
// it had for the rest (in a long paragraph with a few marks, a third of a key press's layout).
// The view's one text write is made a change of the differing middle of the old and the new
// text; the node holds the same text after either, so nothing the view reads back differs.
//
// It also keeps the page's selection where the text around it did not change, where setting the
// whole value put it at the node's start until the view set it again.
import type { Plugin } from 'vite';

/** The view's statement that writes a changed text node (prosemirror-view's text node update). */
export const VIEW_TEXT_WRITE = 'this.nodeDOM.nodeValue = node.text;';

/** Makes `dom` hold `text`, replacing only what lies between their common start and end. */
export function writeChangedText(dom: Text, text: string): void {
  const old = dom.data;
  const shorter = Math.min(old.length, text.length);
  let start = 0;
  while (start < shorter && old.charCodeAt(start) === text.charCodeAt(start)) start++;
  let end = 0;
  while (end < shorter - start && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end)) end++;
  const removed = old.length - start - end;
  // Text typed at the caret: a caret at an insertion point stays before what is inserted there,
  // and setting it after the text costs the engine as much as the write. Inserted before the
  // character ahead of the caret, with that character's old copy then taken out, the text moves
  // the caret along with it, as the engine's own typing does. The insertion is made at the caret
  // wherever it gives the same text ("l" typed in "He|lo" is found after "Hel").
  const selection = removed === 0 ? dom.ownerDocument.getSelection() : null;
  const caret = selection?.rangeCount === 1 && selection.isCollapsed && selection.anchorNode === dom ? selection.anchorOffset : 0;
  const added = text.length - old.length;
  const before = caret > 0 ? old.charCodeAt(caret - 1) : 0;
  if (added > 0 && caret > 0 && caret <= start && (before < 0xd800 || before > 0xdfff) && text.slice(caret + added) === old.slice(caret)) {
    dom.insertData(caret - 1, old[caret - 1] + text.slice(caret, caret + added));
    dom.deleteData(caret + added, 1);
    return;
  }
  dom.replaceData(start, removed, text.slice(start, text.length - end));
}

const VIEW_MODULE = /\/node_modules\/prosemirror-view\/dist\/index\.js$/;

/**
 * The view's text writes go through `writeChangedText`. The build stops where the view no longer
 * writes as expected, or where its module was not among those built.
 */
export function changedTextWrites(): Plugin {
  let written = false;
  return {
    name: 'norvi-changed-text-writes',
    apply: 'build',
    transform(code, id) {
      if (!VIEW_MODULE.test(id.replace(/\\/g, '/').split('?')[0])) return null;
      const parts = code.split(VIEW_TEXT_WRITE);
      if (parts.length !== 2) this.error(`the editor view should write a changed text node once, as "${VIEW_TEXT_WRITE}"; found ${parts.length - 1}`);
      written = true;
      return { code: `${parts.join('writeChangedText(this.nodeDOM, node.text);')}\n${writeChangedText.toString()}\n`, map: null };
    },
    buildEnd(error) {
      if (!error && !written) this.error("the editor view's module (prosemirror-view) was not among the modules built");
    },
  };
}

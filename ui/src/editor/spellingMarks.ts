// The wavy lines of the spelling and mechanics checks in the body. A transaction whose
// `spellingMarksKey` meta holds marks replaces them; edits carry them along, and the mark under
// the caret or the selection goes as soon as the text there changes.
import { Extension } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import { Decoration, type DecorationSet } from '@tiptap/pm/view';
import { metaDecorationsPlugin } from './metaDecorations';
import type { Issue } from '../spelling/checks';

export interface SpellingMark {
  from: number;
  to: number;
  className: string;
}

/** The class of a mark covered by issues of these kinds. */
export function spellingMarkClass(kinds: ReadonlySet<string>): string {
  return [kinds.has('spelling') ? 'spelling-underline' : '', kinds.has('mechanics') ? 'mechanics-underline' : ''].filter(Boolean).join(' ');
}

/** One mark per range: issues with the same start and length share it. */
export function issueMarks(issues: readonly Issue[], posAt: (offset: number) => number): SpellingMark[] {
  const byRange = new Map<string, { start: number; length: number; kinds: Set<string> }>();
  for (const issue of issues) {
    const key = `${issue.start}:${issue.length}`;
    const entry = byRange.get(key) ?? { start: issue.start, length: issue.length, kinds: new Set<string>() };
    entry.kinds.add(issue.kind);
    byRange.set(key, entry);
  }
  return [...byRange.values()]
    .map(({ start, length, kinds }) => ({ from: posAt(start), to: posAt(start + length), className: spellingMarkClass(kinds) }))
    .filter((mark) => mark.from < mark.to);
}

export const spellingMarksKey = new PluginKey<DecorationSet>('spellingMarks');

export const SpellingMarks = Extension.create({
  name: 'spellingMarks',
  addProseMirrorPlugins() {
    return [
      metaDecorationsPlugin<SpellingMark>(
        spellingMarksKey,
        (mark) => Decoration.inline(mark.from, mark.to, { class: mark.className }),
        (set, tr) => set.remove(set.find(Math.max(0, tr.selection.from - 1), tr.selection.to + 1)),
      ),
    ];
  },
});

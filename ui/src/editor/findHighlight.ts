// The current match of the find bar, drawn over the text while the bar keeps the focus.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const findMatchKey = new PluginKey<DecorationSet>('findMatch');

export const FindHighlight = Extension.create({
  name: 'findHighlight',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: findMatchKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, set) {
            const range = tr.getMeta(findMatchKey) as { from: number; to: number } | null | undefined;
            if (range === null) return DecorationSet.empty;
            if (range) return DecorationSet.create(tr.doc, [Decoration.inline(range.from, range.to, { class: 'find-match' })]);
            return set.map(tr.mapping, tr.doc);
          },
        },
        props: { decorations: (state) => findMatchKey.getState(state) },
      }),
    ];
  },
});

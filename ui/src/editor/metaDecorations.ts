// A decoration plugin whose decorations arrive in transaction metadata: a transaction with the
// plugin's key set to a list replaces them, and edits carry them along.
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { Plugin, type PluginKey } from '@tiptap/pm/state';
import { type Decoration, DecorationSet } from '@tiptap/pm/view';

export interface Ranged {
  from: number;
  to: number;
}

export function metaDecorationsPlugin<T extends Ranged>(
  key: PluginKey<DecorationSet>,
  decorate: (item: T) => Decoration,
  /** What an edit does to the carried decorations after they were mapped. */
  afterEdit: (set: DecorationSet, tr: Transaction) => DecorationSet = (set) => set,
): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        const items = tr.getMeta(key) as T[] | undefined;
        if (items) {
          const size = tr.doc.content.size;
          return DecorationSet.create(tr.doc, items.filter((item) => item.from < item.to && item.to <= size).map(decorate));
        }
        return tr.docChanged ? afterEdit(set.map(tr.mapping, tr.doc), tr) : set;
      },
    },
    props: { decorations: (state) => key.getState(state) },
  });
}

/**
 * Hands the editor's plugin of the key its new decorations. Nothing is dispatched when there are
 * none to show and none shown: a card opened without marks makes no transaction for them.
 */
export function showDecorations(editor: Editor, key: PluginKey<DecorationSet>, items: readonly Ranged[]): void {
  if (editor.isDestroyed) return;
  if (items.length === 0 && key.getState(editor.state) === DecorationSet.empty) return;
  editor.view.dispatch(editor.state.tr.setMeta(key, items).setMeta('addToHistory', false));
}

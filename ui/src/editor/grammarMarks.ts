// The colours of grammar highlighting in the body. A transaction whose `grammarMarksKey` meta
// holds marks replaces them; between answers, edits carry them along with their words.
import { Extension } from '@tiptap/core';
import { PluginKey } from '@tiptap/pm/state';
import { Decoration, type DecorationSet } from '@tiptap/pm/view';
import { metaDecorationsPlugin } from './metaDecorations';
import { type GrammarCategory, grammarColour, grammarTooltip } from '../grammar/categories';

export interface GrammarMark {
  from: number;
  to: number;
  category: GrammarCategory;
}

export const grammarMarksKey = new PluginKey<DecorationSet>('grammarMarks');

export const GrammarMarks = Extension.create({
  name: 'grammarMarks',
  addProseMirrorPlugins() {
    return [
      metaDecorationsPlugin<GrammarMark>(grammarMarksKey, (mark) => {
        const label = grammarTooltip(mark.category);
        return Decoration.inline(mark.from, mark.to, {
          class: 'grammar-highlight',
          'data-grammar-category': mark.category,
          style: `background: ${grammarColour(mark.category)}`,
          title: label,
          'aria-label': label,
        });
      }),
    ];
  },
});

// The text-expansion picker: typing "/" in a card body offers the project's expansions, further
// characters narrow the list, and picking one puts its replacement in place of the slash and the
// typed characters, in the rich editor as one step and in the Markdown view as one undo entry.
import type { RefObject } from 'react';
import type { Editor } from '@tiptap/core';
import type { TextExpansion } from '../native/records';
import { CaretListPanel } from './CaretListPanel';
import { richBlockQuery, useCaretListPicker } from './caretListPicker';
import { expansionQuery, filterExpansions } from './textExpansions';

export interface ExpansionPickerOptions {
  editor: Editor | null;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  rawText: () => string;
  setRawText: (text: string) => void;
  expansions: readonly TextExpansion[];
}

export function useExpansionPicker({ expansions, ...surface }: ExpansionPickerOptions) {
  const picker = useCaretListPicker<TextExpansion>({
    ...surface,
    richQuery: (editor) => richBlockQuery(editor, expansionQuery),
    rawQuery: (area, text) => {
      if (area.selectionStart !== area.selectionEnd) return null;
      const caret = area.selectionStart;
      const open = expansionQuery(text.slice(0, caret));
      return open && { query: open.query, from: open.start, caret };
    },
    options: (query) => filterExpansions(expansions, query),
    opens: () => true,
    arrowsWhenEmpty: false,
    onPick: (expansion) => picker.replaceQuery(expansion.replacement),
  });
  return picker;
}

export type ExpansionPicker = ReturnType<typeof useExpansionPicker>;

export function ExpansionPickerPanel({ picker }: { picker: ExpansionPicker }) {
  return (
    <CaretListPanel
      picker={picker}
      label="Text expansions"
      listLabel="Matching expansions"
      header={`/${picker.state?.query ?? ''} — choose an expansion`}
      empty={<p className="px-2 py-1 text-ink-muted">No matching expansions.</p>}
      optionKey={(expansion) => expansion.trigger}
    >
      {(expansion) => (
        <>
          <span className="block truncate font-semibold">{expansion.trigger}</span>
          <span className="block truncate text-[11px] text-ink-faint">{expansion.replacement}</span>
        </>
      )}
    </CaretListPanel>
  );
}

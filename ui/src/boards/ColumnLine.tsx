// The line over a card where a new column begins in sequential reading: the section path with
// its editable section name, or the column's name alone, in small capitals. The continuous
// document's headers and the card editor's header in continuous mode both draw it.
import { useLeftText } from '../kit/draftFlushes';
import { sectionPathOf } from './sections';
import type { BoardRecord } from '../native/records';

export interface ColumnLineProps {
  board: Pick<BoardRecord, 'sections'>;
  columnId: string;
  columnName: string;
  /** Commits a new name of the editable section; without it only the label is shown. */
  onRename?: (sectionId: string, name: string) => void;
}

export function ColumnLine({ board, columnId, columnName, onRename }: ColumnLineProps) {
  const path = sectionPathOf(board, columnId, columnName);
  const editable = onRename ? path.editable : null;
  return (
    <span
      data-column-line
      className="flex flex-wrap items-center gap-1 text-[11px] font-semibold uppercase tracking-[0.12em] text-ink-faint"
      // Presses inside the path do not reach the card beneath.
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
    >
      {editable ? (
        <>
          {path.ancestors.length > 0 && <span>{path.ancestors.join(' · ')} ·</span>}
          <SectionNameField key={editable.id} name={editable.name} onCommit={(name) => onRename!(editable.id, name)} />
          <span>· {columnName}</span>
        </>
      ) : (
        <span>{path.label}</span>
      )}
    </span>
  );
}

function SectionNameField({ name, onCommit }: { name: string; onCommit: (name: string) => void }) {
  const { value, setValue, commit, restore } = useLeftText('columnLineSection', name, onCommit);
  // The field is as wide as its text in the line's capitals and spacing: an invisible copy of the
  // text in the same grid cell gives the width, so that no letter is cut.
  const text = 'rounded px-1 uppercase tracking-[0.12em]';
  return (
    <span className="inline-grid min-w-[4ch] max-w-full">
      <span aria-hidden className={`${text} invisible col-start-1 row-start-1 whitespace-pre`}>
        {value || ' '}
      </span>
      <input
        aria-label="Section name"
        value={value}
        size={1}
        onChange={(e) => setValue(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === 'Enter') e.currentTarget.blur();
          if (e.key === 'Escape') {
            restore();
            const input = e.currentTarget;
            requestAnimationFrame(() => input.blur());
          }
        }}
        className={`${text} col-start-1 row-start-1 w-full min-w-0 bg-transparent text-ink-faint outline-none hover:bg-hover/60 focus:bg-raised focus:text-ink`}
      />
    </span>
  );
}

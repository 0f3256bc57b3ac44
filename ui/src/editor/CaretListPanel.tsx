// The floating list of a picker at the caret: a header line, then its options with the
// highlighted one kept in view; a press on the panel leaves the caret in the editor.
import { type ReactNode, useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { type AnchorRect, popupSurface, useCaretPopupPlace } from './caretPopup';

export interface CaretListPanelPicker<Option> {
  state: { query: string; anchor: AnchorRect } | null;
  options: Option[];
  highlight: number;
  setHighlight: (at: number) => void;
  pick: (option: Option) => void;
}

export function CaretListPanel<Option>({
  picker,
  label,
  listLabel,
  header,
  empty,
  optionKey,
  children,
}: {
  picker: CaretListPanelPicker<Option>;
  label: string;
  listLabel: string;
  header: ReactNode;
  /** What stands in place of an empty list. */
  empty?: ReactNode;
  optionKey: (option: Option) => string;
  children: (option: Option) => ReactNode;
}) {
  const { state, options, highlight } = picker;
  const panel = useRef<HTMLDivElement | null>(null);
  const list = useRef<HTMLUListElement | null>(null);
  useCaretPopupPlace(panel, state?.anchor ?? null, [state?.query, options.length]);
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [highlight, state?.query]);
  if (!state) return null;
  return createPortal(
    <div
      ref={panel}
      role="dialog"
      aria-label={label}
      className={`${popupSurface} w-[20rem] max-w-[calc(100vw-1rem)] p-1 text-[13px]`}
      style={{ top: 0, left: 0, visibility: 'hidden' }}
      onMouseDown={(event) => event.preventDefault()}
    >
      <p className="px-2 py-1 text-[11px] text-ink-muted">{header}</p>
      {options.length === 0 ? (
        empty
      ) : (
        <ul ref={list} role="listbox" aria-label={listLabel} className="max-h-[12rem] overflow-y-auto">
          {options.map((option, at) => (
            <li
              key={optionKey(option)}
              role="option"
              aria-selected={at === highlight}
              className={`cursor-default rounded px-2 py-1 ${at === highlight ? 'bg-hover text-ink' : 'text-ink'}`}
              onMouseEnter={() => picker.setHighlight(at)}
              onClick={() => picker.pick(option)}
            >
              {children(option)}
            </li>
          ))}
        </ul>
      )}
    </div>,
    document.body,
  );
}

// The bar that writes a caption: its label ("figure", "table", …) and its text.
import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { currentCaption, placeCaption } from './captions';

export function CaptionBar({ editor, onClose }: { editor: Editor; onClose: () => void }) {
  const existing = currentCaption(editor.state);
  const [label, setLabel] = useState<string>(existing?.node.attrs.label ?? 'figure');
  const [text, setText] = useState(existing?.node.textContent ?? '');
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => input.current?.focus(), []);
  const field = 'h-7 rounded-md border border-line bg-panel px-2 text-xs text-ink outline-none focus:border-accent';
  const submit = () => {
    placeCaption(editor, label, text);
    onClose();
    editor.commands.focus();
  };
  return (
    <form
      aria-label="Caption"
      className="flex flex-wrap items-center gap-1.5 border-b border-line/60 px-3 py-1.5 text-xs text-ink-muted"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          onClose();
        }
      }}
    >
      <label className="flex items-center gap-1.5">
        Label
        <input aria-label="Caption label" value={label} onChange={(event) => setLabel(event.target.value)} className={`${field} w-24`} />
      </label>
      <input
        ref={input}
        aria-label="Caption text"
        placeholder="Caption"
        value={text}
        onChange={(event) => setText(event.target.value)}
        className={`${field} min-w-0 flex-1`}
      />
      <button type="submit" className="h-7 rounded-md bg-accent/20 px-3 text-xs text-ink hover:bg-accent/30">
        {existing ? 'Change caption' : 'Add caption'}
      </button>
      <button type="button" className="h-7 rounded-md px-2 text-xs hover:bg-hover hover:text-ink" onClick={onClose}>
        Cancel
      </button>
    </form>
  );
}

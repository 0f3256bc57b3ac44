// The bar that writes a caption: its label ("figure", "table", …) and its text.
import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { currentCaption, placeCaption } from './captions';
import { EDITOR_BAR_FIELD, EditorBar } from './EditorBar';

export function CaptionBar({ editor, onClose }: { editor: Editor; onClose: () => void }) {
  const existing = currentCaption(editor.state);
  // What the bar opened with: the caption it edits, or the default label and no text.
  const [opened] = useState(() => ({ label: String(existing?.node.attrs.label ?? 'figure'), text: existing?.node.textContent ?? '' }));
  const [label, setLabel] = useState<string>(opened.label);
  const [text, setText] = useState(opened.text);
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => input.current?.focus(), []);
  const submit = () => {
    placeCaption(editor, label, text);
    onClose();
    editor.commands.focus();
  };
  return (
    <EditorBar
      field="captionBar"
      label="Caption"
      submitLabel={existing ? 'Change caption' : 'Add caption'}
      typed={existing ? label !== opened.label || text !== opened.text : text.trim() !== ''}
      onSubmit={submit}
      onClose={onClose}
    >
      <label className="flex items-center gap-1.5">
        Label
        <input aria-label="Caption label" value={label} onChange={(event) => setLabel(event.target.value)} className={`${EDITOR_BAR_FIELD} w-24`} />
      </label>
      <input
        ref={input}
        aria-label="Caption text"
        placeholder="Caption"
        value={text}
        onChange={(event) => setText(event.target.value)}
        className={`${EDITOR_BAR_FIELD} min-w-0 flex-1`}
      />
    </EditorBar>
  );
}

// The bar that links text to an address: the selection, the link at the caret, or a new text
// put in at the caret.
import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { isAllowedLinkAddress } from './bodyFormat';
import { EDITOR_BAR_FIELD, EditorBar } from './EditorBar';
import { placeLink } from './WikiLinkPicker';

export function LinkBar({ editor, onClose }: { editor: Editor; onClose: () => void }) {
  const existing = editor.isActive('link') ? String(editor.getAttributes('link').href ?? '') : '';
  const { empty } = editor.state.selection;
  const asksText = empty && !existing;
  const [opened] = useState(existing);
  const [address, setAddress] = useState(opened);
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => input.current?.focus(), []);
  const submit = () => {
    const href = address.trim();
    if (!isAllowedLinkAddress(href)) {
      setError('That address cannot be linked.');
      return;
    }
    if (asksText) {
      const { from } = editor.state.selection;
      placeLink(editor, { from, to: from }, text.trim() || href, href);
    } else {
      editor.chain().focus().extendMarkRange('link').setLink({ href }).run();
    }
    onClose();
    editor.commands.focus();
  };
  return (
    <EditorBar
      field="linkBar"
      label="Link"
      submitLabel={existing ? 'Change link' : 'Add link'}
      typed={address.trim() !== opened.trim()}
      canSubmit={address.trim() !== ''}
      onSubmit={submit}
      onClose={onClose}
    >
      <input
        ref={input}
        aria-label="Link address"
        placeholder="https://…"
        value={address}
        onChange={(event) => {
          setAddress(event.target.value);
          setError(null);
        }}
        className={`${EDITOR_BAR_FIELD} min-w-0 flex-1`}
      />
      {asksText && (
        <input
          aria-label="Link text"
          placeholder="Text (the address when empty)"
          value={text}
          onChange={(event) => setText(event.target.value)}
          className={`${EDITOR_BAR_FIELD} w-48`}
        />
      )}
      {error && (
        <span role="alert" className="text-red-500">
          {error}
        </span>
      )}
    </EditorBar>
  );
}

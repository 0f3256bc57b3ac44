// The clipboard rows of a context menu: Cut and Copy while something is selected, and Paste.
import { ContextMenuRow } from '../kit/ContextMenu';

export function ClipboardRows({ selected, onCut, onCopy, onPaste }: { selected: boolean; onCut: () => void; onCopy: () => void; onPaste: () => void }) {
  return (
    <>
      <ContextMenuRow disabled={!selected} onSelect={onCut}>
        Cut
      </ContextMenuRow>
      <ContextMenuRow disabled={!selected} onSelect={onCopy}>
        Copy
      </ContextMenuRow>
      <ContextMenuRow onSelect={onPaste}>Paste</ContextMenuRow>
    </>
  );
}

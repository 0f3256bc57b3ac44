// The small dialogs the board views share: a name prompt, a confirmation, and the choice when a
// card dropped on another board is already there.
import { useRef, useState, type ReactNode } from 'react';
import { Button } from '../kit/Button';
import { Buttons, fieldClass, ModalDialog, useInitialFocus } from '../kit/Dialog';
import { useModalDialog } from '../kit/modalFocus';

function Frame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <>
      <h2 className="px-5 pt-4 text-base font-semibold text-ink">{title}</h2>
      <div className="flex flex-col gap-4 p-5">{children}</div>
    </>
  );
}

/** Asks for a name; hands on only a non-blank value, trimmed. */
export function NamePrompt({
  title,
  label,
  initial = '',
  confirmLabel = 'Create',
  onCancel,
  onSubmit,
}: {
  title: string;
  label: string;
  initial?: string;
  confirmLabel?: string;
  onCancel: () => void;
  onSubmit: (name: string) => void;
}) {
  const [value, setValue] = useState(initial);
  const field = useInitialFocus<HTMLInputElement>();
  const blank = value.trim() === '';
  return (
    <ModalDialog label={title} as="form" onSubmit={() => !blank && onSubmit(value.trim())}>
      <Frame title={title}>
        <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
          {label}
          <input
            ref={field}
            aria-label={label}
            className={fieldClass}
            value={value}
            onChange={(e) => setValue(e.target.value)}
            onKeyDown={(e) => e.key === 'Escape' && onCancel()}
          />
        </label>
        <Buttons>
          <Button type="button" variant="ghost" size="md" onClick={onCancel}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" size="md" disabled={blank}>
            {confirmLabel}
          </Button>
        </Buttons>
      </Frame>
    </ModalDialog>
  );
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel = 'Delete',
  onCancel,
  onConfirm,
}: {
  title: string;
  message: string;
  confirmLabel?: string;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <ModalDialog label={title}>
      <Frame title={title}>
        <p className="text-sm text-ink-muted">{message}</p>
        <Buttons>
          <Button type="button" variant="ghost" size="md" autoFocus onClick={onCancel} onKeyDown={(e) => e.key === 'Escape' && onCancel()}>
            Cancel
          </Button>
          <Button type="button" variant="destructive" size="md" onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </Buttons>
      </Frame>
    </ModalDialog>
  );
}

export function AlreadyOnBoardDialog({
  onRemoveOriginal,
  onMove,
  onClose,
}: {
  onRemoveOriginal: () => void;
  onMove: () => void;
  onClose: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box);
  return (
    <div className="fixed inset-0 z-30 flex items-center justify-center bg-black/50 p-6" onClick={onClose}>
      <div
        ref={box}
        role="dialog"
        aria-modal
        aria-label="Already on this board"
        className="w-[min(440px,94vw)] rounded-xl border border-line bg-raised text-ink shadow-2xl"
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => e.key === 'Escape' && onClose()}
      >
        <Frame title="Already on this board">
          <p className="text-sm text-ink-muted">
            This card is already on this board. Remove it from the original board, move it to the new location, or do nothing.
          </p>
          <div className="flex flex-col gap-2">
            <Button type="button" variant="outline" size="md" onClick={onRemoveOriginal}>
              Remove from original board
            </Button>
            <Button type="button" variant="outline" size="md" onClick={onMove}>
              Move to the new location
            </Button>
            <Button type="button" variant="ghost" size="md" autoFocus onClick={onClose}>
              Do nothing
            </Button>
          </div>
        </Frame>
      </div>
    </div>
  );
}

const KEEP_CARDS_NOTE =
  "Cards exist independently from boards. Deleting this board will not delete the cards. If a card is currently not on any other board, it can be found by using the  'not on any board' criteria under Filters";
const DELETE_CARDS_NOTE =
  'Cards may exist on more than one board. Deleting all the cards on this board will also remove them from any other board they are on.';

/** Asks before a board goes; the author chooses whether its cards go with it. */
export function DeleteBoardDialog({ onCancel, onConfirm }: { onCancel: () => void; onConfirm: (deleteCards: boolean) => void }) {
  const [deleteCards, setDeleteCards] = useState(false);
  return (
    <ModalDialog label="Delete Board">
      <Frame title="Delete Board">
        <label className="flex items-center gap-2 text-sm text-ink">
          <input
            type="checkbox"
            checked={deleteCards}
            onChange={(e) => setDeleteCards(e.target.checked)}
            className="size-4 accent-[var(--color-accent)]"
          />
          Also delete cards on this board?
        </label>
        <p className="text-sm text-ink-muted">{deleteCards ? DELETE_CARDS_NOTE : KEEP_CARDS_NOTE}</p>
        <Buttons>
          <Button type="button" variant="ghost" size="md" autoFocus onClick={onCancel} onKeyDown={(e) => e.key === 'Escape' && onCancel()}>
            Cancel
          </Button>
          <Button type="button" variant="destructive" size="md" onClick={() => onConfirm(deleteCards)}>
            Delete
          </Button>
        </Buttons>
      </Frame>
    </ModalDialog>
  );
}

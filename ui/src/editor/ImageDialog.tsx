// The associated image of a card: choose, paste or drop an image file, or clear the image.
import { useState } from 'react';
import { Button } from '../kit/Button';
import { Buttons, ModalDialog } from '../kit/Dialog';
import type { CardRecord } from '../native/records';
import { dragAction } from '../kit/dragActions';

const imageTypes = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];
const imageNames = /\.(png|jpe?g|webp|gif)$/i;

export const isCardImageFile = (file: { type: string; name: string }) => imageTypes.includes(file.type) || imageNames.test(file.name);

/** A pasted image has no name of its own: "pasted." with the extension of its type. */
export function pastedImageName(type: string): string {
  const extension = { 'image/jpeg': 'jpg', 'image/webp': 'webp', 'image/gif': 'gif' }[type] ?? 'png';
  return `pasted.${extension}`;
}

export function ImageDialog({
  card,
  onChoose,
  onClear,
  onClose,
}: {
  card: CardRecord | undefined;
  onChoose: (fileName: string, bytes: number[]) => void;
  onClear: () => void;
  onClose: () => void;
}) {
  const [over, setOver] = useState(false);
  const take = async (file: File | null | undefined, name?: string) => {
    if (!file || !isCardImageFile({ type: file.type, name: name ?? file.name })) return;
    onChoose(name ?? file.name, Array.from(new Uint8Array(await file.arrayBuffer())));
  };
  const hasImage = !!(card?.cardImage ?? '').trim();
  return (
    <ModalDialog label="Associated image">
      <div
        className="flex flex-col gap-4 p-5"
        onPaste={(e) => {
          const file = Array.from(e.clipboardData.files)[0];
          if (file) void take(file, file.name || pastedImageName(file.type));
        }}
        onKeyDown={(e) => e.key === 'Escape' && onClose()}
      >
        <h2 className="text-base font-semibold text-ink">Associated image</h2>
        <label
          {...dragAction('card-image-file')}
          className={`flex h-28 cursor-pointer flex-col items-center justify-center gap-1 rounded-lg border border-dashed text-sm ${over ? 'border-accent text-ink' : 'border-line text-ink-muted'}`}
          onDragOver={(e) => {
            e.preventDefault();
            setOver(true);
          }}
          onDragLeave={() => setOver(false)}
          onDrop={(e) => {
            e.preventDefault();
            setOver(false);
            void take(e.dataTransfer.files[0]);
          }}
        >
          Choose, paste or drop a PNG, JPEG, WebP or GIF image
          <input type="file" accept=".png,.jpg,.jpeg,.webp,.gif" className="sr-only" onChange={(e) => void take(e.target.files?.[0])} />
        </label>
        <Buttons>
          {hasImage && (
            <Button type="button" variant="outline" size="md" onClick={onClear}>
              Clear associated image
            </Button>
          )}
          <Button type="button" variant="ghost" size="md" autoFocus onClick={onClose}>
            Cancel
          </Button>
        </Buttons>
      </div>
    </ModalDialog>
  );
}

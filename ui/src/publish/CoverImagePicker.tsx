// The project's cover image: choose an image file (its bytes go to the project's attachments
// through the caller), or clear the cover; the present cover is named by its file.
import { useRef } from 'react';
import { Button } from '../kit/Button';
import { messageOf } from '../native/errors';

export const COVER_IMAGE_TYPES = 'image/png,image/jpeg,image/webp,image/gif,.png,.jpg,.jpeg,.webp,.gif';

export interface CoverImagePickerProps {
  coverImage: string | null | undefined;
  projectRoot: string | null;
  onSet: (fileName: string, bytes: number[]) => void;
  onClear: () => void;
  onError: (message: string) => void;
}

export function CoverImagePicker({ coverImage, onSet, onClear, onError }: CoverImagePickerProps) {
  const input = useRef<HTMLInputElement | null>(null);
  const choose = async (files: FileList | null) => {
    const file = files?.[0];
    if (input.current) input.current.value = '';
    if (!file) return;
    try {
      onSet(file.name, Array.from(new Uint8Array(await file.arrayBuffer())));
    } catch (failure) {
      onError(messageOf(failure));
    }
  };
  return (
    <div className="flex flex-col gap-1.5">
      <input
        ref={input}
        type="file"
        accept={COVER_IMAGE_TYPES}
        className="hidden"
        tabIndex={-1}
        aria-hidden
        data-cover-input
        onChange={(e) => void choose(e.target.files)}
      />
      <div className="flex flex-wrap items-center gap-2">
        <Button type="button" variant="outline" size="sm" onClick={() => input.current?.click()}>
          {coverImage ? 'Change cover image' : 'Choose cover image'}
        </Button>
        {coverImage && (
          <Button type="button" variant="ghost" size="sm" onClick={onClear}>
            Clear cover
          </Button>
        )}
      </div>
      {coverImage ? (
        <p aria-live="polite" className="truncate text-[12px] text-ink-muted">
          {coverImage.replace(/^attachments\//, '')}
        </p>
      ) : (
        <p className="text-[12px] text-ink-muted">Optional. Stored with the project under attachments.</p>
      )}
    </div>
  );
}

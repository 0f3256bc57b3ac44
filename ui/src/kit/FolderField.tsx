// The "Save in" row of the dialogs that make a project: the chosen folder, read-only, beside the
// button that chooses it.
import type { ReactNode } from 'react';
import { mergeClassNames } from './classNames';

export function FolderField({
  folder,
  placeholder = 'Choose a folder',
  className,
  children,
}: {
  folder: string;
  placeholder?: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div className={mergeClassNames('flex flex-col gap-1', className)}>
      <span className="text-[12px] font-medium uppercase tracking-wide text-ink-muted">Save in</span>
      <div className="flex gap-2">
        <input
          readOnly
          aria-label="Project folder"
          placeholder={placeholder}
          title={folder}
          value={folder}
          className="h-9 min-w-0 flex-1 truncate rounded-md border border-line bg-surface px-2.5 text-ink placeholder:text-ink-faint"
        />
        {children}
      </div>
    </div>
  );
}

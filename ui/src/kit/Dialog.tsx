import type { ReactNode } from 'react';
import { mergeClassNames } from './classNames';

/** A modal dialog over its window: a dimmed backdrop and a centred, named box. */
export function ModalDialog({
  label,
  level = 30,
  backdrop = 50,
  className,
  children,
  as = 'div',
  onSubmit,
}: {
  label: string;
  level?: 30 | 40 | 50;
  backdrop?: 40 | 50 | 60;
  className?: string;
  children: ReactNode;
  as?: 'div' | 'form';
  onSubmit?: () => void;
}) {
  const layer = { 30: 'z-30', 40: 'z-40', 50: 'z-50' }[level];
  const dim = { 40: 'bg-black/40', 50: 'bg-black/50', 60: 'bg-black/60' }[backdrop];
  const Box = as;
  return (
    <div className={mergeClassNames('fixed inset-0 flex items-center justify-center p-6', layer, dim)}>
      <Box
        role="dialog"
        aria-modal
        aria-label={label}
        onSubmit={
          onSubmit
            ? (e: { preventDefault(): void }) => {
                e.preventDefault();
                onSubmit();
              }
            : undefined
        }
        className={mergeClassNames('w-[min(420px,94vw)] rounded-xl border border-line bg-raised text-ink shadow-2xl', className)}
      >
        {children}
      </Box>
    </div>
  );
}

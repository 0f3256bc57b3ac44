import { X } from 'lucide-react';
import { whileBusy } from './busyControl';
import { useEffect, useRef, type ReactNode } from 'react';
import { Button } from './Button';
import { mergeClassNames, withClassNames } from './classNames';
import { afterNextPaint } from './deferred';
import { focusIsLost } from './focusReturn';
import { useModalDialog } from './modalFocus';

/** The layers a modal dialog stands on and the dimming of its backdrop. */
export const dialogLayers = { 30: 'z-30', 40: 'z-40', 50: 'z-50' } as const;
export const dialogBackdrops = { 40: 'bg-black/40', 50: 'bg-black/50', 60: 'bg-black/60' } as const;
export const dialogBackdropClass = (level: keyof typeof dialogLayers, backdrop: keyof typeof dialogBackdrops) =>
  `fixed inset-0 flex items-center justify-center p-6 ${dialogLayers[level]} ${dialogBackdrops[backdrop]}`;
export const dialogBoxClass = 'w-[min(420px,94vw)] rounded-xl border border-line bg-raised text-ink shadow-2xl';

/**
 * A modal dialog over its window: a dimmed backdrop and a centred, named box that holds the focus
 * while it is open (`useModalDialog`). Closed, it gives the focus back to what held it as it
 * opened, or to the view's resting place when that is gone.
 */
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
  level?: keyof typeof dialogLayers;
  backdrop?: keyof typeof dialogBackdrops;
  className?: string;
  children: ReactNode;
  as?: 'div' | 'form';
  onSubmit?: () => void;
}) {
  const box = useRef<HTMLDivElement & HTMLFormElement>(null);
  useModalDialog(box);
  const Box = as;
  return (
    <div className={dialogBackdropClass(level, backdrop)}>
      <Box
        ref={box}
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
        className={withClassNames(dialogBoxClass, className)}
      >
        {children}
      </Box>
    </div>
  );
}

export const fieldClass =
  'h-9 w-full rounded-lg border border-line bg-surface px-3 text-sm text-ink outline-none placeholder:text-ink-faint focus:border-accent';

/**
 * The field a dialog focuses as it opens. A menu that opened the dialog may take the focus back
 * as it closes; the field takes it again on the next frame, unless it has moved on inside the
 * dialog.
 */
export function useInitialFocus<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useEffect(() => {
    ref.current?.focus();
    const frame = requestAnimationFrame(() => {
      // The author may have moved on within the dialog meanwhile (a Tab pressed at once).
      const dialog = ref.current?.closest('[role="dialog"]');
      if (!dialog?.contains(document.activeElement) || document.activeElement === ref.current) ref.current?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  return ref;
}

/**
 * The button a dialog shown with the window's first page focuses, once that page is on the
 * screen: focused as it mounts, the page would lay itself out before its first frame only to
 * know where the button is. The focus stays where the author put it meanwhile.
 */
export function useFocusAfterPaint<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useEffect(() => {
    const held = document.activeElement;
    return afterNextPaint(() => {
      if (document.activeElement === held || focusIsLost()) ref.current?.focus();
    });
  }, []);
  return ref;
}

export function Buttons({ children }: { children: ReactNode }) {
  return <div className="flex justify-end gap-2">{children}</div>;
}

/** The heading of a dialog, with its description and the cross that closes it. */
export function DialogHeader({
  title,
  description,
  onClose,
  closeBusy = false,
  className,
}: {
  title: string;
  description?: string;
  onClose?: () => void;
  /** Whether the room's work keeps the dialog open: the cross refuses until it is done. */
  closeBusy?: boolean;
  className?: string;
}) {
  return (
    <header className={mergeClassNames('flex items-start gap-3 px-5 pt-4', className)}>
      <div className="min-w-0 flex-1">
        <h2 className="text-base font-semibold text-ink">{title}</h2>
        {description && <p className="mt-1 text-sm text-ink-muted">{description}</p>}
      </div>
      {onClose && (
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={onClose} {...whileBusy(closeBusy)}>
          <X />
        </Button>
      )}
    </header>
  );
}

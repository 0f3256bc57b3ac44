// A window's notices and the one place they stand. A notice is a strip of its own (its icon, its
// message, its buttons and Dismiss), and every notice of a window goes into the window's
// NoticeStack: a stack in the window's flow between its work area and its status bar, so that
// no notice covers anything the author works in (a board, an editor, the AI composer) at any
// window size. A notice with a lifetime leaves on its own once that time has passed without
// the pointer or the keyboard focus on it; either keeps it while it is there.
import { type ReactNode, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { returnFocusWhenSettled } from './focusReturn';
import { Button } from './Button';
import { mergeClassNames } from './classNames';

export interface NoticeBarProps {
  label: string;
  icon?: ReactNode;
  children: ReactNode;
  actions?: ReactNode;
  onDismiss: () => void;
  /** Milliseconds until the notice leaves on its own; none keeps it until dismissed. */
  lifetimeMs?: number;
  /** A failure is announced at once and drawn as one. */
  tone?: 'info' | 'error';
  /** Attributes that name the notice for whoever looks for it. */
  [data: `data-${string}`]: string | undefined;
}

/** The button that puts a notice away. */
export function DismissButton({ onDismiss, className }: { onDismiss: () => void; className?: string }) {
  return (
    <Button type="button" variant="ghost" size="sm" aria-label="Dismiss" className={className} onClick={onDismiss}>
      Dismiss
    </Button>
  );
}

/** The one place of a window's notices, stacked top to bottom above its status bar. */
export function NoticeStack({ children }: { children: ReactNode }) {
  return (
    <div data-notice-stack className="flex shrink-0 flex-col">
      {children}
    </div>
  );
}

export function NoticeBar({ label, icon, children, actions, onDismiss, lifetimeMs, tone = 'info', ...marks }: NoticeBarProps) {
  const [held, setHeld] = useState(false);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  useEffect(() => {
    if (lifetimeMs === undefined || held) return;
    const timer = window.setTimeout(() => dismiss.current(), lifetimeMs);
    return () => window.clearTimeout(timer);
  }, [lifetimeMs, held]);
  const box = useRef<HTMLDivElement | null>(null);
  // A notice that goes with the focus in it (dismissed, or at the end of its time) gives the
  // focus to the view's resting place rather than to the page.
  useLayoutEffect(() => {
    const node = box.current;
    return () => {
      if (node?.contains(document.activeElement)) returnFocusWhenSettled();
    };
  }, []);
  const error = tone === 'error';
  return (
    <div
      ref={box}
      {...marks}
      role={error ? 'alert' : 'status'}
      aria-label={label}
      data-notice-bar
      onPointerEnter={() => setHeld(true)}
      onPointerLeave={() => setHeld(box.current?.contains(document.activeElement) ?? false)}
      onFocus={() => setHeld(true)}
      onBlur={(event) => setHeld(box.current?.contains(event.relatedTarget as Node | null) || (box.current?.matches(':hover') ?? false))}
      className={mergeClassNames(
        'flex shrink-0 items-center gap-3 border-t px-4 py-2 text-sm',
        error ? 'border-red-900 bg-red-950 text-red-200' : 'border-line bg-raised text-ink',
      )}
    >
      {icon && <span className={mergeClassNames('flex shrink-0 [&_svg]:size-4', error ? 'text-red-300' : 'text-accent')}>{icon}</span>}
      <div className="flex min-w-0 flex-1 flex-wrap items-baseline gap-x-3 gap-y-0.5">{children}</div>
      <div className="flex shrink-0 flex-wrap items-center gap-2">
        {actions}
        <DismissButton onDismiss={onDismiss} className={error ? 'text-red-100 hover:bg-red-900 hover:text-white' : undefined} />
      </div>
    </div>
  );
}

// A notice of the window laid out in a strip of its own above the status bar, so that it covers
// nothing the author works in (a board, an editor, the AI composer): its icon, its message, its
// buttons and Dismiss. A notice with a lifetime leaves on its own once that time has passed
// without the pointer or the keyboard focus on it; either keeps it while it is there.
import { type ReactNode, useEffect, useRef, useState } from 'react';
import { Button } from './Button';

export interface NoticeBarProps {
  label: string;
  icon?: ReactNode;
  children: ReactNode;
  actions?: ReactNode;
  onDismiss: () => void;
  /** Milliseconds until the notice leaves on its own; none keeps it until dismissed. */
  lifetimeMs?: number;
}

/** The button that puts a notice away. */
export function DismissButton({ onDismiss }: { onDismiss: () => void }) {
  return (
    <Button type="button" variant="ghost" size="sm" onClick={onDismiss}>
      Dismiss
    </Button>
  );
}

export function NoticeBar({ label, icon, children, actions, onDismiss, lifetimeMs }: NoticeBarProps) {
  const [held, setHeld] = useState(false);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  useEffect(() => {
    if (lifetimeMs === undefined || held) return;
    const timer = window.setTimeout(() => dismiss.current(), lifetimeMs);
    return () => window.clearTimeout(timer);
  }, [lifetimeMs, held]);
  const box = useRef<HTMLDivElement | null>(null);
  return (
    <div
      ref={box}
      role="status"
      aria-label={label}
      data-notice-bar
      onPointerEnter={() => setHeld(true)}
      onPointerLeave={() => setHeld(box.current?.contains(document.activeElement) ?? false)}
      onFocus={() => setHeld(true)}
      onBlur={(event) => setHeld(box.current?.contains(event.relatedTarget as Node | null) || (box.current?.matches(':hover') ?? false))}
      className="flex shrink-0 items-center gap-3 border-t border-line bg-raised px-4 py-2 text-sm text-ink"
    >
      {icon && <span className="flex shrink-0 text-accent [&_svg]:size-4">{icon}</span>}
      <div className="flex min-w-0 flex-1 flex-wrap items-baseline gap-x-3 gap-y-0.5">{children}</div>
      <div className="flex shrink-0 flex-wrap items-center gap-2">
        {actions}
        <DismissButton onDismiss={onDismiss} />
      </div>
    </div>
  );
}

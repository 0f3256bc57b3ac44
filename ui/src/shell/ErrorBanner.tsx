// The window's notices at its bottom right, over the content, each until the author dismisses
// it: the error line with the latest failure's message, and the notice of a link that no longer
// leads anywhere.

const TONES = {
  error: { box: 'max-w-md bg-red-950 text-red-200', button: 'text-red-100' },
  notice: { box: 'max-w-sm border border-line bg-panel text-ink', button: 'text-ink-muted hover:text-ink' },
} as const;

function CornerNotice({ role, label, tone, message, onDismiss, className }: { role: 'alert' | 'status'; label?: string; tone: keyof typeof TONES; message: string; onDismiss: () => void; className: string }) {
  const look = TONES[tone];
  return (
    <div role={role} aria-label={label} className={`absolute right-4 z-50 flex items-start gap-3 rounded-lg px-4 py-3 text-sm shadow-lg ${look.box} ${className}`}>
      <span className="min-w-0 flex-1 break-words" data-corner-notice>
        {message}
      </span>
      <button type="button" className={`shrink-0 font-medium underline-offset-2 hover:underline ${look.button}`} onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

export function ErrorBanner({ message, onDismiss, className = 'bottom-10' }: { message: string; onDismiss: () => void; className?: string }) {
  return <CornerNotice role="alert" tone="error" message={message} onDismiss={onDismiss} className={className} />;
}

/** The notice of a card or board link whose target was moved or deleted. */
export function StaleLinkNotice({ message, onDismiss }: { message: string; onDismiss: () => void }) {
  return <CornerNotice role="status" label="Link no longer valid" tone="notice" message={message} onDismiss={onDismiss} className="bottom-10" />;
}

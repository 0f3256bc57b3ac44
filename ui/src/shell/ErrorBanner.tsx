// The window's error line: the latest failure's message until the author dismisses it.
export function ErrorBanner({ message, onDismiss, className = 'bottom-10' }: { message: string; onDismiss: () => void; className?: string }) {
  return (
    <div role="alert" className={`absolute right-4 z-50 flex max-w-md items-start gap-3 rounded-lg bg-red-950 px-4 py-3 text-sm text-red-200 shadow-lg ${className}`}>
      <span className="min-w-0 flex-1 break-words">{message}</span>
      <button type="button" className="shrink-0 font-medium text-red-100 underline-offset-2 hover:underline" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

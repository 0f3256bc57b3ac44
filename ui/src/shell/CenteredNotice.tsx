import type { ReactNode } from 'react';

export function CenteredNotice({ children }: { children: ReactNode }) {
  return <div className="flex h-full items-center justify-center bg-canvas text-sm text-ink-muted">{children}</div>;
}

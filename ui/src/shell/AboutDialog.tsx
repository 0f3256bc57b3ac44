// Help, "About": the application's name and version as the native side reports them.
import { X } from 'lucide-react';
import { ModalDialog } from '../kit/Dialog';
import type { AppInfo } from '../native/types';

export function AboutDialog({ appInfo, onClose }: { appInfo: AppInfo | null; onClose: () => void }) {
  return (
    <ModalDialog label="About Norvi" level={40} className="relative p-6">
      <button type="button" aria-label="Close" onClick={onClose} className="absolute right-3 top-3 rounded-sm p-1 text-ink-muted hover:bg-hover hover:text-ink">
        <X className="size-4" />
      </button>
      <h2 className="text-lg font-semibold">{appInfo?.name ?? 'Norvi'}</h2>
      <p className="mt-1 text-sm text-ink-muted">Version {appInfo?.version ?? '…'}</p>
      <p className="mt-6 text-[12px] text-ink-faint">© Norvi. All rights reserved.</p>
    </ModalDialog>
  );
}

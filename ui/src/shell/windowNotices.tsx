// The notices of a project window, in the order they stack above its status bar: each is drawn
// while what it belongs to has something to tell, and all of them in the window's one
// NoticeStack, so that none covers the boards, the editors or the AI composer.
import { Fragment, type ReactNode } from 'react';
import { NoticeStack } from '../kit/NoticeBar';
import { ErrorBanner, StaleLinkNotice } from './ErrorBanner';
import { NewerHistoryNotice } from './NewerHistoryNotice';
import { TabsNotReopenedNotice } from './TabsNotReopenedNotice';
import { UnreadFilesNotice } from './UnreadFilesNotice';
import type { UnreadProjectFile } from '../native/generated/nativeCommands';
import { UpdateToast } from './updates/UpdateViews';
import type { UpdateController } from './updates/useUpdateController';

/** What the notices read of the window's parts. */
export interface WindowNoticeParts {
  links: { staleLink: string | null; dismissStaleLink: () => void };
  publish: { notice: ReactNode };
  ai: { notice: ReactNode };
  stored: { tabsNotice: string | null; dismissTabsNotice: () => void };
  newerHistory: { notRecorded: boolean; dismiss: () => void };
  unreadFiles: { files: readonly UnreadProjectFile[]; dismiss: () => void };
  updates: UpdateController;
  error: string | null;
  setError: (message: string | null) => void;
}

export const PROJECT_WINDOW_NOTICES: readonly { name: string; draw: (parts: WindowNoticeParts) => ReactNode }[] = [
  {
    name: 'stale link',
    draw: ({ links }) =>
      links.staleLink && <StaleLinkNotice message={links.staleLink} onDismiss={links.dismissStaleLink} />,
  },
  { name: 'published', draw: ({ publish }) => publish.notice },
  { name: 'AI work', draw: ({ ai }) => ai.notice },
  { name: 'history not recorded', draw: ({ newerHistory }) => <NewerHistoryNotice shown={newerHistory.notRecorded} onDismiss={newerHistory.dismiss} /> },
  { name: 'files not read', draw: ({ unreadFiles }) => <UnreadFilesNotice files={unreadFiles.files} onDismiss={unreadFiles.dismiss} /> },
  { name: 'tabs not reopened', draw: ({ stored }) => <TabsNotReopenedNotice notice={stored.tabsNotice} onDismiss={stored.dismissTabsNotice} /> },
  { name: 'update', draw: ({ updates }) => <UpdateToast controller={updates} offerNotes /> },
  { name: 'error', draw: ({ error, setError }) => error && <ErrorBanner message={error} onDismiss={() => setError(null)} /> },
];

export function ProjectWindowNotices({ parts }: { parts: WindowNoticeParts }) {
  return (
    <NoticeStack>
      {PROJECT_WINDOW_NOTICES.map((notice) => (
        <Fragment key={notice.name}>{notice.draw(parts)}</Fragment>
      ))}
    </NoticeStack>
  );
}

// The outline job's items in the transcript: only the latest progress item, drawn as its
// finished status list with its text; a pending preview hidden once it was applied or
// cancelled; a preview drawn with its text and, while pending or applied, the placements.
import type { ReactNode } from 'react';
import { ChatMarkdown } from '../ChatMarkdown';
import type { TranscriptLinks } from '../transcriptLinks';
import type { AiConversationItem } from '../../native/conversation';
import { JOB_ITEM_TAGS, readJobItem } from '../jobs/jobItems';
import { JobStatusList } from '../jobs/JobStatusList';
import { readOutlinePreview, readOutlineProgress } from './outlineItems';
import { OutlinePlacementPreview } from './OutlinePlacementPreview';

const frame = (id: string, children: ReactNode) => (
  <div key={id} data-message="assistant" data-job-item className="my-2 flex flex-col gap-2 rounded-lg border border-line bg-surface/50 px-3 py-2 text-[13px] text-ink">
    {children}
  </div>
);

export function outlineItemViews(items: readonly AiConversationItem[], links: TranscriptLinks): Map<string, ReactNode | null> {
  const views = new Map<string, ReactNode | null>();
  let laterProgress = false;
  let settledLater = false;
  for (let at = items.length - 1; at >= 0; at -= 1) {
    const item = items[at];
    if (item.kind !== 'message' || item.role !== 'assistant') continue;
    const progress = readJobItem(item.content, JOB_ITEM_TAGS.outlineProgress, readOutlineProgress);
    if (progress) {
      views.set(
        item.id,
        laterProgress
          ? null
          : frame(
              item.id,
              <>
                <p className="text-[12px] font-medium text-ink">Generation progress</p>
                <JobStatusList lines={progress.payload.lines} live={false} />
                <ChatMarkdown text={progress.markdown} {...links} />
              </>,
            ),
      );
      laterProgress = true;
      continue;
    }
    const preview = readJobItem(item.content, JOB_ITEM_TAGS.outlinePreview, readOutlinePreview);
    if (!preview) continue;
    const { status } = preview.payload;
    if (status === 'pending' && settledLater) {
      views.set(item.id, null);
      continue;
    }
    if (status !== 'pending') settledLater = true;
    const applied = status === 'applied';
    views.set(
      item.id,
      frame(
        item.id,
        <>
          <ChatMarkdown text={preview.markdown} {...links} />
          {links.project && status !== 'cancelled' && (
            <OutlinePlacementPreview
              project={links.project}
              style={preview.payload.style}
              sourceBoardId={preview.payload.sourceBoardId}
              assignments={preview.payload.assignments}
              gaps={preview.payload.gaps}
              heading={applied ? 'Applied outline placements' : 'Review your outline'}
              {...(applied ? { description: 'Same beat placement preview as before Confirm. Cards stay on Story and on the Outline board.' } : {})}
            />
          )}
        </>,
      ),
    );
  }
  return views;
}

// The outline screen of a "generate_outline" conversation: choose a Story board and a style,
// follow the outline job, review the placements and gaps, and confirm them into an Outline
// board or cancel. Every stage is also kept in the conversation, so a reopened screen (or a
// reloaded window) comes back to where the job was.
import { Loader2, RotateCcw, Square } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { whileBusy } from '../../kit/busyControl';
import { Button } from '../../kit/Button';
import { failureText } from '../aiFailure';
import { ChatMarkdown } from '../ChatMarkdown';
import type { HostedScreenProps } from '../jobs/hostedScreen';
import { JOB_ITEM_TAGS, latestJobItem } from '../jobs/jobItems';
import { JobStatusList } from '../jobs/JobStatusList';
import { ChoiceList, JobActions, JobHeading, JobNote, JobScreenColumn } from '../jobs/JobScreenParts';
import { applyOutline } from './applyOutline';
import { appliedSummary, storySourceBoards } from './outlineDraft';
import { type OutlinePreview, outlinePreviewItem, readOutlinePreview, readOutlineProgress } from './outlineItems';
import { type OutlineJobStart, outlineJobStore } from './outlineJobStore';
import { OutlinePlacementPreview } from './OutlinePlacementPreview';
import { OUTLINE_BASE_STYLES, type OutlineMedium, resolveOutlineStyle } from './outlineStyles';
import { setWorkspace } from '../../workspace/workspaceStore';

/** What the screen shows when the store holds no job for the conversation. */
type Restored =
  | { kind: 'setup' }
  | { kind: 'review'; preview: OutlinePreview }
  | { kind: 'done'; markdown: string; lines: string[]; retry: OutlineJobStart | null };

function restore(conversation: HostedScreenProps['conversation']): Restored | null {
  const preview = latestJobItem(conversation, JOB_ITEM_TAGS.outlinePreview, readOutlinePreview);
  if (preview?.payload.status === 'pending') return { kind: 'review', preview: preview.payload };
  if (preview) return { kind: 'done', markdown: preview.markdown, lines: [], retry: null };
  return null;
}

function restoreProgress(conversation: HostedScreenProps['conversation'], onError: HostedScreenProps['onError']): Restored {
  const progress = latestJobItem(conversation, JOB_ITEM_TAGS.outlineProgress, readOutlineProgress);
  if (!progress) return { kind: 'setup' };
  const { status, lines, request, error } = progress.payload;
  if (status === 'failed' && error) onError(error);
  return { kind: 'done', markdown: progress.markdown, lines, retry: request ? { conversationId: conversation.id, ...request } : null };
}

export function GenerateOutlineScreen(props: HostedScreenProps) {
  const { backend, project, conversation, requests, onError } = props;
  const conversationId = conversation.id;
  const job = useSyncExternalStore(
    (listener) => outlineJobStore.subscribe(conversationId, listener),
    () => outlineJobStore.phaseOf(conversationId) + '\u0000' + (outlineJobStore.get(conversationId)?.statusLines.length ?? 0),
  );
  const held = useMemo(() => outlineJobStore.get(conversationId), [conversationId, job]);
  const [restored, setRestored] = useState<Restored | null>(() => (outlineJobStore.get(conversationId) ? null : restore(conversation)));
  const boards = storySourceBoards(project);
  const [sourceBoard, setSourceBoard] = useState(boards[0]?.id ?? '');
  const [baseStyle, setBaseStyle] = useState('story-beats');
  const [medium, setMedium] = useState<OutlineMedium>('novel');
  const [busy, setBusy] = useState(false);
  const [finalMarkdown, setFinalMarkdown] = useState<string | null>(null);
  const opened = useRef(false);

  // Opening: the store's job, else the conversation's preview, else a launcher's request, else
  // the last progress, else setup.
  useEffect(() => {
    if (opened.current) return;
    opened.current = true;
    if (outlineJobStore.get(conversationId)) return;
    if (restored?.kind === 'done') {
      props.onResolved();
      return;
    }
    if (restored) return;
    const asked = requests.outlineJob;
    if (asked && asked.conversationId === conversationId) {
      props.onRequestHandled('outlineJob');
      void outlineJobStore.start(backend, asked, project);
      return;
    }
    setRestored(restoreProgress(conversation, onError));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A failed job's error shows in the alert line; one that asks for a provider opens the settings.
  const failure = held?.phase === 'failed' ? held.error : null;
  useEffect(() => {
    if (!failure) return;
    onError(failure);
    if (failure.includes('Configure AI')) props.onOpenSettingsAi();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [failure]);

  const start = (request: OutlineJobStart) => {
    onError(null);
    setRestored(null);
    void outlineJobStore.restart(backend, conversationId, request, project);
  };

  const review: (OutlinePreview & { status: 'pending' }) | null =
    held?.phase === 'preview'
      ? { status: 'pending', style: held.style as OutlinePreview['style'], sourceBoardId: held.sourceBoardId, ...(held.targetBoardId ? { targetBoardId: held.targetBoardId } : {}), assignments: held.assignments, gaps: held.gaps }
      : restored?.kind === 'review'
        ? { ...restored.preview, status: 'pending' }
        : null;

  const appendPreview = (markdown: string, preview: OutlinePreview) =>
    backend.appendMessage(conversationId, { role: 'assistant', content: outlinePreviewItem(markdown, preview) });

  const confirm = async () => {
    if (!review || busy) return;
    setBusy(true);
    onError(null);
    try {
      const targetName = review.targetBoardId ? project.boards.find((b) => b.id === review.targetBoardId)?.name : undefined;
      const { draft } = await applyOutline(backend, project, review, setWorkspace);
      const summary = appliedSummary(draft, review.style, project.boards.find((b) => b.id === review.sourceBoardId)?.name, targetName);
      await appendPreview(summary, { ...review, status: 'applied', assignments: draft.assignments, gaps: draft.gaps });
      outlineJobStore.remove(conversationId);
      setFinalMarkdown(summary);
      props.onResolved();
    } catch (failure) {
      onError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const cancel = async () => {
    if (!review || busy) return;
    setBusy(true);
    const text = review.targetBoardId ? 'Outline generation cancelled. The empty Outline board was left unchanged.' : 'Outline generation cancelled.';
    try {
      await appendPreview(text, { ...review, status: 'cancelled' });
      outlineJobStore.remove(conversationId);
      if (review.targetBoardId) {
        setFinalMarkdown(text);
        props.onResolved();
      } else setRestored({ kind: 'setup' });
    } catch (failure) {
      onError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const heading = (large: boolean) =>
    large ? (
      <JobHeading kicker="AI outline tool" title="Generate outline from Story">
        Map every existing card from one Story board onto a plot framework. Confirm creates an Outline board with shared card placements — no cards are created or changed.
      </JobHeading>
    ) : (
      <JobHeading title="Generate outline from Story" />
    );

  if (finalMarkdown !== null)
    return (
      <JobScreenColumn label="Generate outline">
        {heading(true)}
        <div className="text-[12px] text-ink"><ChatMarkdown text={finalMarkdown} project={project} /></div>
      </JobScreenColumn>
    );

  if (held?.phase === 'running' || (!held && restored === null && !review))
    return (
      <JobScreenColumn label="Generate outline">
        {heading(false)}
        <JobStatusList lines={held?.statusLines ?? []} live />
        <JobActions>
          <Button type="button" variant="outline" aria-label="Stop generating" title="Stop generating" className="size-8 rounded-full p-0" onClick={() => void outlineJobStore.stop(conversationId)}>
            <Square aria-hidden className="fill-current" />
          </Button>
        </JobActions>
      </JobScreenColumn>
    );

  if (review)
    return (
      <JobScreenColumn label="Generate outline">
        {heading(false)}
        <OutlinePlacementPreview project={project} style={review.style} sourceBoardId={review.sourceBoardId} assignments={review.assignments} gaps={review.gaps} />
        <JobActions>
          <Button type="button" variant="primary" {...whileBusy(busy)} onClick={() => void confirm()}>
            {busy && <Loader2 aria-hidden className="animate-spin" />}
            {busy ? (review.targetBoardId ? 'Placing cards…' : 'Creating Outline…') : 'Confirm'}
          </Button>
          <Button type="button" variant="outline" {...whileBusy(busy)} onClick={() => void cancel()}>
            Cancel
          </Button>
        </JobActions>
        <JobNote>{review.targetBoardId ? 'Confirm places Story cards on the Outline board.' : 'Confirm creates a new Outline board.'}</JobNote>
      </JobScreenColumn>
    );

  const done =
    held && (held.phase === 'stopped' || held.phase === 'failed')
      ? { markdown: held.outcomeMarkdown ?? '', lines: held.statusLines, retry: held.request }
      : restored?.kind === 'done'
        ? restored
        : null;
  if (done)
    return (
      <JobScreenColumn label="Generate outline">
        {heading(!done.retry)}
        <div className="text-[12px] text-ink"><ChatMarkdown text={done.markdown} project={project} /></div>
        {done.retry && (
          <>
            <JobStatusList lines={done.lines} live={false} />
            <JobActions>
              <Button type="button" variant="primary" onClick={() => start(done.retry!)}>
                <RotateCcw aria-hidden /> Try again
              </Button>
            </JobActions>
          </>
        )}
      </JobScreenColumn>
    );

  const styleOptions = OUTLINE_BASE_STYLES.map((style) => ({ value: style.value, label: style.label }));
  return (
    <JobScreenColumn label="Generate outline">
      {heading(true)}
      <ChoiceList label="Source board" value={sourceBoard} options={boards.map((b) => ({ value: b.id, label: b.name }))} onChange={setSourceBoard} />
      <ChoiceList label="Outline style" value={baseStyle} options={styleOptions} onChange={setBaseStyle} />
      {baseStyle === 'story-beats' && (
        <ChoiceList
          label="Story Beats medium"
          value={medium}
          options={[{ value: 'novel', label: 'Novel' }, { value: 'screenplay', label: 'Screenplay' }]}
          onChange={(value) => setMedium(value as OutlineMedium)}
        />
      )}
      <JobActions>
        <Button
          type="button"
          variant="primary"
          disabled={!sourceBoard}
          onClick={() => start({ conversationId, sourceBoardId: sourceBoard, style: resolveOutlineStyle(baseStyle, medium) })}
        >
          Start outline
        </Button>
      </JobActions>
      <JobNote>You’ll review a preview before anything is created.</JobNote>
    </JobScreenColumn>
  );
}

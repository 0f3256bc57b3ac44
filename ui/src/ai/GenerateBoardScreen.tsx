// The review screen of a "generate_board" conversation: it starts or follows the board
// generation job, shows its progress, presents the proposal with Confirm, Cancel and a
// fine-tune box, and shows the outcome.
import { LayoutTemplate, Loader2, Square } from 'lucide-react';
import { type KeyboardEvent, useEffect, useRef, useState } from 'react';
import { boardTemplates } from '../boards/templates';
import { type ProjectRecord } from '../native/records';
import { whileBusy } from '../kit/busyControl';
import { Button } from '../kit/Button';
import { applyGeneratedProposal, applyingLine, recordOrUndo, fieldLabel, type GenerateBoardRequest, type StoredBoardRequest, reviseProposal } from './boardGeneration';
import {
  appliedMarkdown,
  boardJobs,
  cancelledMarkdown,
  cardGroups,
  GAPS_NOTE,
  type GenerationJob,
  latestBoardProgress,
  latestBoardProposal,
  noteLines,
  previewMarkdown,
  proposalItemContent,
  tidiedGapLines,
} from './boardJobs';
import { ChatMarkdown } from './ChatMarkdown';
import type { HostedScreenProps } from './jobs/hostedScreen';
import { JobStatusList } from './jobs/JobStatusList';
import type { GeneratedBoardProposal, ProposedCard } from './modelReply';
import { setWorkspace } from '../workspace/workspaceStore';
import { messageOf } from '../native/errors';

type Phase = 'loading' | 'running' | 'preview' | 'applying' | 'done';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const unbold = (text: string) => text.replace(/\*\*/g, '');

/** The note lines of a body as sections: a "####" heading starts one, items are its bullets. */
function noteSections(body: string): { heading: string | null; bullets: string[] }[] {
  const sections: { heading: string | null; bullets: string[] }[] = [];
  for (const line of noteLines(body)) {
    if (line.startsWith('#### ')) sections.push({ heading: line.slice(5), bullets: [] });
    else if (line !== '') {
      if (!sections.length) sections.push({ heading: null, bullets: [] });
      sections[sections.length - 1].bullets.push(line.replace(/^(?:- |\d+\.\s+)/, ''));
    }
  }
  return sections;
}

function ProposedCardView({ card, proposal }: { card: ProposedCard; proposal: GeneratedBoardProposal }) {
  const template = boardTemplates.find((t) => t.id === proposal.templateId);
  const values = Object.entries(card.fieldValues);
  const sections = card.bodyMarkdown ? noteSections(card.bodyMarkdown) : [];
  return (
    <article aria-label={`Proposed card ${card.title}`} className="rounded-md border border-line/70 bg-panel px-2.5 py-2 text-[12px]">
      <h5 className="text-[13px] font-semibold text-ink">{card.title}</h5>
      {values.length ? (
        <table className="mt-1 w-full border-collapse text-left">
          <thead>
            <tr className="text-[11px] uppercase tracking-wide text-ink-faint">
              <th className="w-1/3 py-0.5 pr-2 font-medium">Field</th>
              <th className="py-0.5 font-medium">Value</th>
            </tr>
          </thead>
          <tbody>
            {values.map(([key, value]) => (
              <tr key={key} className="border-t border-line/60 align-top">
                <td className="py-0.5 pr-2 text-ink-muted">{fieldLabel(template, key)}</td>
                <td className="py-0.5 text-ink">{value}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="mt-1 text-ink-faint">No field values filled from the Story yet.</p>
      )}
      {sections.length > 0 && (
        <div className="mt-1.5">
          <p className="font-medium text-ink">Notes</p>
          {sections.map((section, at) => (
            <div key={at} className="mt-0.5">
              {section.heading && <p className="text-ink-muted">{section.heading}</p>}
              <ul className="list-disc pl-5 text-ink">
                {section.bullets.map((bullet, i) => (
                  <li key={i}>{bullet}</li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
    </article>
  );
}

function PreviewCards({ proposal, project }: { proposal: GeneratedBoardProposal; project: ProjectRecord }) {
  const template = boardTemplates.find((t) => t.id === proposal.templateId);
  const templateName = template?.displayName ?? proposal.templateId;
  const target = project.boards.find((b) => b.id === proposal.targetBoardId)?.name ?? templateName;
  const sources = project.boards.filter((b) => proposal.sourceBoardIds.includes(b.id)).map((b) => b.name);
  const gaps = tidiedGapLines(proposal.gapSummary, template);
  return (
    <section aria-label="Generate board preview cards" className="flex flex-col gap-3 text-[13px]">
      <div>
        <p className="text-ink">{`Preview for ${target} from ${sources.length ? sources.join(', ') : 'the selected source boards'} using the ${templateName} template.`}</p>
        <p className="text-[12px] text-ink-muted">{`${plural(proposal.cards.length, 'proposed card', 'proposed cards')}, grouped by column. Type below to change this preview before you commit.`}</p>
      </div>
      {cardGroups(proposal, template).map((group) => (
        <section key={group.column} aria-label={`Column ${group.column}`} className="flex flex-col gap-1.5">
          <h4 className="flex items-baseline gap-2 text-[12px] font-semibold uppercase tracking-wide text-ink-muted">
            {group.column} <span className="font-normal normal-case tracking-normal text-ink-faint">{plural(group.cards.length, 'card', 'cards')}</span>
          </h4>
          {group.cards.map((card, at) => (
            <ProposedCardView key={`${card.title}-${at}`} card={card} proposal={proposal} />
          ))}
        </section>
      ))}
      <section aria-label="Evidence gaps" className="rounded-md border border-dashed border-line px-2.5 py-2 text-[12px]">
        <h4 className="font-semibold text-ink">Evidence gaps</h4>
        {gaps.length ? (
          <>
            <p className="mt-0.5 text-ink-muted">{unbold(GAPS_NOTE)}</p>
            <ul className="mt-1 list-disc pl-5 text-ink">
              {gaps.map((line, at) => (
                <li key={at}>{unbold(line)}</li>
              ))}
            </ul>
          </>
        ) : (
          <p className="mt-0.5 text-ink-muted">No evidence gaps were recorded.</p>
        )}
      </section>
    </section>
  );
}

interface View {
  phase: Phase;
  lines: string[];
  proposal: GeneratedBoardProposal | null;
  outcome: string;
  request: StoredBoardRequest | null;
  retryable: boolean;
}

function viewOfEntry(entry: GenerationJob): View {
  const base = { lines: entry.statusLines, request: entry.request, proposal: entry.proposal ?? null };
  if (entry.phase === 'running') return { ...base, phase: 'running', outcome: '', retryable: false };
  if (entry.phase === 'preview') return { ...base, phase: 'preview', outcome: '', retryable: false };
  return { ...base, phase: 'done', outcome: entry.outcomeMarkdown ?? '', retryable: true };
}

export function GenerateBoardScreen(props: HostedScreenProps) {
  const { backend, conversation } = props;
  const id = conversation.id;
  const project = props.project;
  const projectRef = useRef(project);
  projectRef.current = project;
  const hostRef = useRef(props);
  hostRef.current = props;
  const [view, setView] = useState<View>({ phase: 'loading', lines: [], proposal: null, outcome: '', request: null, retryable: false });
  const [revising, setRevising] = useState(false);
  const [text, setText] = useState('');
  const [revisions, setRevisions] = useState<{ instruction: string; summary: string }[]>([]);
  const unbind = useRef<(() => void) | null>(null);

  const follow = () => {
    unbind.current?.();
    const update = () => {
      const entry = boardJobs.snapshot(id);
      if (!entry) return;
      setView(viewOfEntry(entry));
      if (entry.phase === 'failed' && entry.error) hostRef.current.onError(entry.error);
    };
    unbind.current = boardJobs.subscribe(id, update);
    update();
  };

  useEffect(() => {
    const host = hostRef.current;
    const asked = host.requests.generatedBoardJob;
    if (boardJobs.snapshot(id)) follow();
    else {
      const proposal = latestBoardProposal(conversation);
      if (proposal?.status === 'pending') setView({ phase: 'preview', lines: [], proposal: proposal.proposal, outcome: '', request: null, retryable: false });
      else if (proposal) {
        setView({ phase: 'done', lines: [], proposal: null, outcome: proposal.markdown, request: null, retryable: false });
        host.onResolved();
      } else if (asked?.conversationId === id) {
        boardJobs.start(backend, asked as unknown as GenerateBoardRequest, projectRef.current);
        follow();
      } else {
        const progress = latestBoardProgress(conversation);
        if (progress) {
          setView({ phase: 'done', lines: progress.lines, proposal: null, outcome: progress.markdown, request: progress.request ?? null, retryable: progress.request !== undefined });
          if (progress.status === 'failed' && progress.error) host.onError(progress.error);
        } else setView({ phase: 'done', lines: [], proposal: null, outcome: 'This generate board conversation has no preview yet.', request: null, retryable: false });
      }
    }
    if (asked) host.onRequestHandled('generatedBoardJob');
    return () => unbind.current?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);

  const append = (message: { role: string; content: string }) => backend.appendMessage(id, message);
  const busy = view.phase === 'applying' || revising;

  const confirm = async () => {
    const proposal = view.proposal;
    if (!proposal || view.phase !== 'preview') return;
    setView((v) => ({ ...v, phase: 'applying', lines: [applyingLine(proposal.cards.length)] }));
    props.onError(null);
    try {
      const applied = await applyGeneratedProposal(backend, proposal, (line) =>
        setView((v) => (v.lines[v.lines.length - 1] === line ? v : { ...v, lines: [...v.lines, line] })),
      );
      setWorkspace(applied.state);
      let markdown = 'Applied.';
      if (applied.state.kind === 'project-open') {
        markdown = appliedMarkdown(proposal, applied.state.project);
        // Cards the conversation does not record are taken back, so that Confirm can be pressed again.
        await recordOrUndo(() => append({ role: 'assistant', content: proposalItemContent(markdown, 'applied', proposal, applied.appliedCards) }), backend, setWorkspace);
      }
      boardJobs.remove(id);
      setView({ phase: 'done', lines: [], proposal: null, outcome: markdown, request: null, retryable: false });
      props.onApplied(proposal.targetBoardId);
    } catch (failure) {
      setView((v) => ({ ...v, phase: 'preview' }));
      props.onError(messageOf(failure));
    }
  };

  const cancel = async () => {
    const proposal = view.proposal;
    if (!proposal || busy) return;
    try {
      const markdown = cancelledMarkdown(proposal, projectRef.current);
      await append({ role: 'assistant', content: proposalItemContent(markdown, 'cancelled', proposal) });
      boardJobs.remove(id);
      setView({ phase: 'done', lines: [], proposal: null, outcome: markdown, request: null, retryable: false });
      props.onResolved();
    } catch (failure) {
      props.onError(messageOf(failure));
    }
  };

  const revise = async () => {
    const proposal = view.proposal;
    const instruction = text.trim();
    if (!proposal || busy || view.phase !== 'preview' || !instruction) return;
    setRevising(true);
    props.onError(null);
    try {
      await append({ role: 'user', content: instruction });
      const next = await reviseProposal(backend, proposal, instruction);
      const markdown = previewMarkdown(next.proposal, projectRef.current);
      await append({ role: 'assistant', content: `${next.summary}\n\n${proposalItemContent(markdown, 'pending', next.proposal)}` });
      boardJobs.updatePreview(id, next.proposal, markdown);
      setView((v) => ({ ...v, proposal: next.proposal }));
      setRevisions((list) => [...list, { instruction, summary: next.summary }]);
      setText('');
    } catch (failure) {
      props.onError(messageOf(failure));
    } finally {
      setRevising(false);
    }
  };

  const tryAgain = () => {
    if (!view.request || !view.retryable) return;
    props.onError(null);
    boardJobs.restart(backend, { conversationId: id, ...view.request }, projectRef.current);
    follow();
  };

  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void revise();
    }
  };

  const live = view.phase === 'loading' || view.phase === 'running' || view.phase === 'applying';
  const links = { project: props.project, onOpenExternal: (url: string) => void backend.openExternalUrl(url).catch(() => {}) };
  return (
    <section aria-label="Generate board job" data-generate-board={view.phase} className="flex min-h-full flex-col gap-3 px-3 py-3">
      <h2 className="flex items-center gap-1.5 text-[13px] font-semibold text-ink">
        <LayoutTemplate aria-hidden className="size-4 text-accent" /> Generate board from Story
      </h2>
      {(live || view.phase === 'done') && view.lines.length > 0 && <JobStatusList lines={view.lines} live={live} />}
      {view.phase === 'loading' && <JobStatusList lines={['Preparing generation…']} live />}
      {(view.phase === 'preview' || view.phase === 'applying') && view.proposal && (
        <>
          {view.phase === 'preview' && (
            <div role="group" aria-label="Apply generated board?" className="sticky top-0 z-10 rounded-lg border border-accent/50 bg-raised p-2.5 shadow-sm">
              <p className="text-[13px] font-semibold text-ink">Apply generated board?</p>
              <p className="mt-0.5 text-[12px] text-ink-muted">
                Confirm writes the previewed cards and fields. Cancel leaves the templated board empty. Type below to adjust the preview before you commit.
              </p>
              <div className="mt-2 flex gap-2">
                <Button type="button" variant="primary" size="sm" {...whileBusy(busy)} onClick={() => void confirm()}>
                  Confirm
                </Button>
                <Button type="button" variant="ghost" size="sm" {...whileBusy(busy)} onClick={() => void cancel()}>
                  Cancel
                </Button>
              </div>
            </div>
          )}
          <PreviewCards proposal={view.proposal} project={project} />
          {revisions.length > 0 && (
            <section aria-label="Your changes" className="text-[12px]">
              <h4 className="font-semibold text-ink">Your changes</h4>
              <ul className="mt-1 space-y-1">
                {revisions.map((r, at) => (
                  <li key={at} className="text-ink-muted">
                    You asked: <span className="text-ink">{r.instruction}</span> — {unbold(r.summary)}
                  </li>
                ))}
              </ul>
            </section>
          )}
        </>
      )}
      {view.phase === 'done' && (
        <>
          {view.outcome && (
            <div className="text-[13px] text-ink">
              <ChatMarkdown text={view.outcome} {...links} />
            </div>
          )}
          {view.retryable && view.request && (
            <div>
              <Button type="button" variant="outline" size="sm" onClick={tryAgain}>
                Try again
              </Button>
            </div>
          )}
        </>
      )}
      {(view.phase === 'loading' || view.phase === 'running') && (
        <div className="mt-auto flex justify-center pt-2">
          <Button type="button" variant="outline" size="sm" className="rounded-full" onClick={() => boardJobs.stop(id)}>
            <Square aria-hidden className="fill-current" /> Stop generating
          </Button>
        </div>
      )}
      {view.phase === 'preview' && (
        <form
          aria-label="Fine-tune preview"
          className="sticky bottom-0 mt-auto flex flex-col gap-1.5 border-t border-line bg-panel pt-2"
          onSubmit={(event) => {
            event.preventDefault();
            void revise();
          }}
        >
          <textarea
            aria-label="Fine-tune preview"
            rows={2}
            value={text}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={onKey}
            placeholder="Suggest modifications to the preview before confirming"
            className="w-full resize-none rounded-md border border-line bg-surface px-2 py-1.5 text-[13px] text-ink outline-none placeholder:text-ink-faint focus:border-accent"
          />
          <div className="flex items-center gap-2">
            {revising && (
              <span className="flex items-center gap-1 text-[12px] text-ink-muted">
                <Loader2 aria-hidden className="size-3.5 animate-spin" /> Updating preview…
              </span>
            )}
            <Button type="submit" variant="accent" size="sm" className="ml-auto" disabled={!text.trim()} {...whileBusy(busy)}>
              Update preview
            </Button>
          </div>
        </form>
      )}
    </section>
  );
}

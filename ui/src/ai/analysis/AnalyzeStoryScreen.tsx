// The story analysis screen of an "analyze_story" conversation: choose the board to read and
// where findings go, follow the job's commentary, page through the ranked findings and confirm
// them onto an Issues board. Nothing is written before Confirm.
import { Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../kit/Button';
import { whileBusy } from '../../kit/busyControl';
import type { Project } from '../../native/types';
import { describeAiFailure, failureText } from '../aiFailure';
import { ChatMarkdown } from '../ChatMarkdown';
import type { HostedScreenProps } from '../jobs/hostedScreen';
import { eventOfJob, newJobId } from '../jobs/jobEvents';
import { ChoiceList, JobActions, JobHeading, JobNote, JobScreenColumn } from '../jobs/JobScreenParts';
import { type Destination, confirmFindings } from './confirmFindings';
import {
  type AnalysisFinding,
  FINDINGS_PAGE_SIZE,
  defaultSourceBoard,
  findingsOfReview,
  fingerprintsOnBoard,
  issuesBoardsOf,
} from './findings';
import { setWorkspace } from '../../workspace/workspaceStore';

type Phase = 'setup' | 'running' | 'review' | 'done';

const SEVERITY_BADGES: Record<string, string> = {
  Critical: 'bg-red-500/15 text-red-500 border-red-500/40',
  High: 'bg-orange-500/15 text-orange-500 border-orange-500/40',
  Medium: 'bg-amber-500/15 text-amber-500 border-amber-500/40',
};
const OTHER_BADGE = 'bg-sky-500/10 text-sky-500 border-sky-500/40';

function FindingTile({ finding, project }: { finding: AnalysisFinding; project: Project }) {
  const evidence = finding.evidence.length;
  return (
    <li data-finding={finding.fingerprint} className="rounded-lg border border-line bg-raised px-3 py-2 shadow-sm">
      <div className="mb-1 flex flex-wrap items-center gap-1.5 text-[11px]">
        <span className={`rounded-full border px-1.5 py-px font-medium ${SEVERITY_BADGES[finding.severity] ?? OTHER_BADGE}`}>{finding.severity}</span>
        <span className="text-ink-muted">{finding.issueType === 'Other' && finding.issueTypeOther ? `Other · ${finding.issueTypeOther}` : finding.issueType}</span>
      </div>
      <h3 className="text-[13px] font-medium text-ink">{finding.title}</h3>
      {finding.body.trim() !== '' && (
        <div className="mt-1 text-[12px] leading-relaxed text-ink-muted">
          <ChatMarkdown text={finding.body} project={project} />
        </div>
      )}
      {evidence > 0 && (
        <p className="mt-1 text-[11px] text-ink-faint">
          {evidence} {evidence === 1 ? 'evidence reference' : 'evidence references'}
        </p>
      )}
    </li>
  );
}

export function AnalyzeStoryScreen({ backend, project, onOpenSettingsAi, onError }: HostedScreenProps) {
  const [sourceBoard, setSourceBoard] = useState(() => defaultSourceBoard(project));
  const [destination, setDestination] = useState<Destination>({ kind: 'create-new' });
  const [phase, setPhase] = useState<Phase>('setup');
  const [commentary, setCommentary] = useState<string[]>([]);
  const [allFindings, setAllFindings] = useState<AnalysisFinding[]>([]);
  const [shownCount, setShownCount] = useState(0);
  const [adding, setAdding] = useState(false);
  // The job this screen started and still follows; events of any other job pass it by.
  const job = useRef<string | null>(null);
  const live = useRef({ project, destination, phase });
  live.current = { project, destination, phase };

  useEffect(() => {
    if (!sourceBoard && project.boards.length > 0) setSourceBoard(project.boards[0].id);
  }, [project, sourceBoard]);

  const clear = () => {
    setCommentary([]);
    setAllFindings([]);
    setShownCount(0);
  };
  const toSetup = () => {
    job.current = null;
    setPhase('setup');
    clear();
  };

  useEffect(
    () =>
      backend.subscribeAnalyzeStory((payload: unknown) => {
        const event = eventOfJob(payload, job.current);
        if (!event) return;
        if (event.type === 'commentary' && event.text !== undefined) {
          const text = event.text;
          setCommentary((lines) => [...lines, text]);
        } else if (event.type === 'error') {
          job.current = null;
          onError(describeAiFailure(event.message ?? 'Story analysis failed.'));
          setPhase('setup');
        } else if (event.type === 'cancelled') {
          toSetup();
        } else if (event.type === 'review' && live.current.phase === 'running') {
          job.current = null;
          const { project: held, destination: target } = live.current;
          const known = target.kind === 'use-existing' ? fingerprintsOnBoard(held, target.boardId) : new Set<string>();
          const findings = findingsOfReview(event.payload).filter((finding) => !known.has(finding.fingerprint));
          setAllFindings(findings);
          setShownCount(FINDINGS_PAGE_SIZE);
          setPhase('review');
        }
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [backend],
  );

  const start = async () => {
    onError(null);
    clear();
    setPhase('running');
    const id = newJobId('analyze-story');
    job.current = id;
    try {
      const answer = await backend.startAnalyzeStory(sourceBoard, id);
      if (answer === 'unconfigured' && job.current === id) {
        toSetup();
        onOpenSettingsAi();
      }
    } catch (failure) {
      if (job.current !== id) return;
      toSetup();
      onError(failureText(failure));
    }
  };

  const cancel = () => {
    void backend.cancelAnalyzeStory().catch(() => {});
    toSetup();
  };

  const confirm = async () => {
    if (adding) return;
    onError(null);
    setAdding(true);
    try {
      await confirmFindings(backend, project, destination, allFindings.slice(0, shownCount), setWorkspace);
      setPhase('done');
    } catch (failure) {
      onError(failureText(failure));
    } finally {
      setAdding(false);
    }
  };

  const issuesBoards = issuesBoardsOf(project);
  const shown = allFindings.slice(0, shownCount);

  if (phase === 'running')
    return (
      <JobScreenColumn label="Analyze story">
        <div className="flex items-start gap-2">
          <Loader2 aria-hidden className="mt-0.5 size-4 animate-spin text-accent" />
          <JobHeading title="Analyzing story…">Looking for continuity, craft, and story issues.</JobHeading>
        </div>
        <ul data-analysis-commentary aria-live="polite" className="max-h-72 space-y-1 overflow-y-auto rounded-lg border border-line bg-surface/60 px-2.5 py-2 text-[12px] text-ink-muted">
          {commentary.length === 0 ? <li className="text-ink-faint">Reading the board…</li> : commentary.map((line, i) => <li key={i}>{line}</li>)}
        </ul>
        <JobActions>
          <Button type="button" variant="outline" onClick={cancel}>
            Cancel
          </Button>
        </JobActions>
      </JobScreenColumn>
    );

  if (phase === 'review')
    return (
      <JobScreenColumn label="Analyze story">
        <JobHeading title="Review findings">Nothing is added to the Issues board until you confirm.</JobHeading>
        <p data-findings-count className="text-[12px] font-medium text-ink">
          {Math.min(shownCount, allFindings.length)} of {allFindings.length} findings shown
        </p>
        <JobActions>
          <Button type="button" variant="primary" {...whileBusy(adding)} onClick={() => void confirm()}>
            {adding && <Loader2 aria-hidden className="animate-spin" />}
            {adding ? 'Adding findings…' : 'Confirm'}
          </Button>
          <Button type="button" variant="outline" {...whileBusy(adding)} onClick={cancel}>
            Cancel
          </Button>
          {shownCount < allFindings.length && (
            <Button type="button" variant="ghost" {...whileBusy(adding)} onClick={() => setShownCount((count) => count + FINDINGS_PAGE_SIZE)}>
              Keep going
            </Button>
          )}
        </JobActions>
        <JobNote>Confirm adds these findings to the Issues board.</JobNote>
        <ul className="space-y-2">
          {shown.map((finding) => (
            <FindingTile key={finding.fingerprint} finding={finding} project={project} />
          ))}
        </ul>
      </JobScreenColumn>
    );

  const boardOptions = project.boards.map((board) => ({ value: board.id, label: board.name }));
  const radio = (kind: Destination['kind'], title: string, detail: string, disabled = false) => (
    <label className={`flex items-start gap-2 rounded-lg border px-2.5 py-2 ${destination.kind === kind ? 'border-accent/60 bg-accent/5' : 'border-line'} ${disabled ? 'opacity-50' : 'cursor-pointer'}`}>
      <input
        type="radio"
        name="analysis-destination"
        disabled={disabled}
        checked={destination.kind === kind}
        onChange={() => setDestination(kind === 'create-new' ? { kind } : { kind, boardId: issuesBoards[0]?.id ?? '' })}
        className="mt-0.5 accent-[var(--color-accent)]"
      />
      <span className="min-w-0">
        <span className="block text-[12px] font-medium text-ink">{title}</span>
        <span className="block text-[11px] text-ink-muted">{detail}</span>
      </span>
    </label>
  );
  return (
    <JobScreenColumn label="Analyze story">
      {phase === 'done' && (
        <div role="status" className="rounded-lg border border-emerald-500/40 bg-emerald-500/10 px-2.5 py-2 text-[12px]">
          <p className="font-medium text-ink">Findings were added to the Issues board</p>
          <p className="text-ink-muted">Open it from Boards to triage the findings.</p>
        </div>
      )}
      <JobHeading kicker="AI analysis tool" title="Analyze story">
        AI proofreader, copy editor, and beta reader. Findings become Issues cards — your manuscript bodies stay unchanged.
      </JobHeading>
      <ChoiceList label="Source board" value={sourceBoard} options={boardOptions} onChange={setSourceBoard} />
      <fieldset className="flex flex-col gap-1.5">
        <legend className="mb-1 text-[12px] font-medium text-ink">Destination</legend>
        {radio('create-new', 'Create New Board', 'Make a new Issues board for this run.')}
        {radio(
          'use-existing',
          'Use Existing Issues Board',
          issuesBoards.length ? 'Add only findings that are not already there.' : 'No existing Issues boards found.',
          issuesBoards.length === 0,
        )}
        {destination.kind === 'use-existing' && (
          <ChoiceList
            label="Issues board"
            value={destination.boardId}
            options={issuesBoards.map((board) => ({ value: board.id, label: board.name }))}
            onChange={(boardId) => setDestination({ kind: 'use-existing', boardId })}
          />
        )}
      </fieldset>
      <JobActions>
        <Button type="button" variant="primary" disabled={!sourceBoard} onClick={() => void start()}>
          Start analysis
        </Button>
      </JobActions>
      <JobNote>You’ll review the findings before anything is created.</JobNote>
    </JobScreenColumn>
  );
}

// The Word Count dialog: the project's figures and what the count includes (General), the
// daily and manuscript goals (Goals) and the writing history by day and session (Tracking).
// It reads the project's word-count state once and shows whatever each change answers.
import { BarChart3, CalendarDays, ChevronRight, Settings2, Target, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { Backend } from '../native/backend';
import type { AppPreferences } from '../native/preferences';
import type { Project } from '../native/types';
import { Button } from '../kit/Button';
import { mergeClassNames } from '../kit/classNames';
import { roving } from '../kit/roving';
import { SideTab } from '../kit/SideTab';
import { Check, Group, toggled } from '../kit/SectionedSettingsDialog';
import { useInitialFocus } from '../kit/Dialog';
import { useModalDialog } from '../kit/modalFocus';
import { GoalProgressBar, ProjectBreakdown, WordCountFigures } from './WordCountViews';
import {
  chartBars,
  chartHeading,
  DAILY_GOAL_PRESETS,
  goalFromText,
  latestDayNet,
  MANUSCRIPT_GOAL_PRESETS,
  projectWordFigures,
  sessionSpan,
  type TrackedDay,
  trackedDays,
  type WordCountSettings,
  type WordCountState,
  wordsPerPageFromText,
} from './wordCounts';

export interface WordCountDialogProps {
  backend: Backend;
  project: Project;
  preferences: AppPreferences;
  onPreferencesChange: (preferences: AppPreferences) => void;
  onClose: () => void;
}

type SectionId = 'general' | 'goals' | 'tracking';

const SECTIONS: { id: SectionId; label: string; description: string; icon: typeof Settings2 }[] = [
  { id: 'general', label: 'General', description: 'Counts and settings', icon: Settings2 },
  { id: 'goals', label: 'Goals', description: 'Daily and manuscript', icon: Target },
  { id: 'tracking', label: 'Tracking', description: 'Writing history', icon: BarChart3 },
];

interface Goals {
  dailyGoalWords: number | null;
  manuscriptGoalWords: number | null;
  manuscriptBoardIds: string[];
}

const goalsOf = (settings: WordCountSettings): Goals => ({
  dailyGoalWords: settings.dailyGoalWords ?? null,
  manuscriptGoalWords: settings.manuscriptGoalWords ?? null,
  manuscriptBoardIds: settings.manuscriptBoardIds ?? [],
});

export function WordCountDialog(props: WordCountDialogProps) {
  const { backend, project } = props;
  const [state, setState] = useState<WordCountState | null>(null);
  const [section, setSection] = useState<SectionId>('general');
  const dialog = useInitialFocus<HTMLDivElement>();
  useModalDialog(dialog);

  useEffect(() => {
    let current = true;
    backend.getWordCountState().then(
      (answer: WordCountState) => current && setState(answer),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [backend]);

  // A failed change leaves the shown state as it was.
  const take = (call: Promise<WordCountState>) => call.then(setState, () => {});
  const changeSettings = (patch: WordCountSettings) => void take(backend.setWordCountSettings(patch));
  const changeGoals = (change: Partial<Goals>) => {
    if (!state) return;
    void take(backend.setWritingGoals({ ...goalsOf(state.settings), ...change }));
  };

  const shown = SECTIONS.find((s) => s.id === section)!;
  const tabs = roving('tablist', SECTIONS.indexOf(shown), { orientation: 'vertical' });
  return (
    <div className="fixed inset-0 z-30 flex items-center justify-center bg-black/50 p-6">
      <div
        ref={dialog}
        tabIndex={-1}
        role="dialog"
        aria-modal
        aria-label="Word Count"
        className="flex h-[min(640px,90vh)] w-[min(860px,94vw)] overflow-hidden rounded-xl outline-none border border-line bg-raised text-ink shadow-2xl"
      >
        <nav aria-label="Word count sections" className="flex w-52 shrink-0 flex-col gap-1 border-r border-line bg-panel p-3">
          <div className="px-1 pb-3">
            <h2 className="text-base font-semibold text-ink">Word Count</h2>
            <p className="text-[12px] text-ink-muted">Project progress</p>
          </div>
          <div {...tabs.group} className="flex flex-col gap-0.5">
            {SECTIONS.map((s, at) => (
              <SideTab key={s.id} item={tabs.item(at)} onSelect={() => setSection(s.id)} className="flex items-start gap-2">
                <s.icon aria-hidden className="mt-0.5 size-4 shrink-0" />
                <span className="flex flex-col">
                  <span className="text-sm font-medium">{s.label}</span>
                  <span className="text-[12px] text-ink-muted">{s.description}</span>
                </span>
              </SideTab>
            ))}
          </div>
          <p className="mt-auto px-1 text-[12px] leading-snug text-ink-faint">Counts update as you write and are stored with this project.</p>
        </nav>
        <div className="flex min-w-0 flex-1 flex-col">
          <header className="flex items-center gap-2 border-b border-line px-5 py-3">
            <div className="flex flex-col">
              <h3 className="text-base font-semibold text-ink">{shown.label}</h3>
              <p className="text-[12px] text-ink-muted">{shown.description}</p>
            </div>
            <Button type="button" variant="outline" size="sm" className="ml-auto" onClick={props.onClose}>
              <X /> Close
            </Button>
          </header>
          <div role="tabpanel" aria-label={shown.label} className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
            {!state ? (
              <p className="text-sm text-ink-muted">Loading word counts…</p>
            ) : section === 'general' ? (
              <GeneralSection project={project} settings={state.settings} onChange={changeSettings} />
            ) : section === 'goals' ? (
              <GoalsSection {...props} state={state} onChange={changeGoals} />
            ) : (
              <TrackingSection project={project} state={state} />
            )}
          </div>
        </div>
      </div>
    </div>
  );
}

/**
 * A number box that keeps what the author types while it has the focus (answers may arrive
 * for earlier keystrokes) and shows the stored value again when it loses it.
 */
function NumberBox({
  label,
  value,
  min,
  placeholder,
  unit,
  onEdit,
}: {
  label: string;
  value: number | null | undefined;
  min: number;
  placeholder?: string;
  unit?: string;
  onEdit: (text: string) => void;
}) {
  const stored = value === null || value === undefined ? '' : String(value);
  const [text, setText] = useState(stored);
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(stored);
  }, [stored, editing]);
  return (
    <label className="flex items-center gap-2 text-sm">
      <span className="w-28 shrink-0 text-ink-muted">{label}</span>
      <input
        type="number"
        aria-label={label}
        min={min}
        placeholder={placeholder}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          onEdit(e.target.value);
        }}
        onFocus={() => setEditing(true)}
        onBlur={() => setEditing(false)}
        className="h-8 w-24 rounded-md border border-line bg-surface px-2 text-ink tabular-nums placeholder:text-ink-faint"
      />
      {unit && <span className="text-ink-muted">{unit}</span>}
    </label>
  );
}

function GeneralSection({
  project,
  settings,
  onChange,
}: {
  project: Project;
  settings: WordCountSettings;
  onChange: (patch: WordCountSettings) => void;
}) {
  const keys = settings.countFieldKeys ?? [];
  return (
    <div className="flex flex-col gap-5">
      <WordCountFigures project={project} settings={settings} />
      <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_240px]">
        <ProjectBreakdown project={project} settings={settings} />
        <div className="flex flex-col">
          <Group title="Page estimate">
            <NumberBox label="Words per page" value={settings.wordsPerPage} min={1} onEdit={(text) => onChange({ wordsPerPage: wordsPerPageFromText(text) })} />
          </Group>
          <Group title="Include in count">
            <Check label="Title" checked={settings.countTitle !== false} onChange={(on) => onChange({ countTitle: on })} />
            <Check label="Body" checked={settings.countBody !== false} onChange={(on) => onChange({ countBody: on })} />
            {(project.fields ?? []).map((field) => (
              <Check
                key={field.key}
                label={field.label}
                checked={keys.includes(field.key)}
                onChange={(on) => onChange({ countFieldKeys: toggled(keys, field.key, on) })}
              />
            ))}
          </Group>
        </div>
      </div>
    </div>
  );
}

function GoalBlock({
  icon: Icon,
  title,
  note,
  children,
}: {
  icon: typeof Target;
  title: string;
  note: string;
  children: React.ReactNode;
}) {
  return (
    <section aria-label={title} className="flex flex-col gap-3 rounded-lg border border-line p-4">
      <div>
        <h4 className="flex items-center gap-2 text-sm font-semibold text-ink">
          <Icon aria-hidden className="size-4 text-ink-muted" /> {title}
        </h4>
        <p className="text-[12px] text-ink-muted">{note}</p>
      </div>
      {children}
    </section>
  );
}

function Presets({ values, onPick }: { values: readonly number[]; onPick: (value: number) => void }) {
  return (
    <div className="flex flex-wrap gap-1.5 pl-[7.5rem]">
      {values.map((value) => (
        <Button key={value} type="button" variant="outline" size="sm" onClick={() => onPick(value)}>
          {value.toLocaleString()}
        </Button>
      ))}
    </div>
  );
}

/** A goal's box, its presets and its progress bar. */
function GoalEditor({
  label,
  goal,
  presets,
  progressLabel,
  value,
  onGoal,
}: {
  label: string;
  goal: number | null;
  presets: readonly number[];
  progressLabel: string;
  value: number;
  onGoal: (goal: number | null) => void;
}) {
  return (
    <>
      <NumberBox label={label} value={goal} min={0} placeholder="No goal" unit="words" onEdit={(text) => onGoal(goalFromText(text))} />
      <Presets values={presets} onPick={onGoal} />
      <GoalProgressBar label={progressLabel} value={value} goal={goal} />
    </>
  );
}

function GoalsSection({
  project,
  state,
  preferences,
  backend,
  onPreferencesChange,
  onChange,
}: WordCountDialogProps & { state: WordCountState; onChange: (change: Partial<Goals>) => void }) {
  const goals = goalsOf(state.settings);
  const manuscriptWords = projectWordFigures(project, state.settings).manuscriptWords;
  const showInStatusBar = preferences.showDailyGoalInStatusBar !== false;
  return (
    <div className="flex flex-col gap-4">
      <GoalBlock icon={CalendarDays} title="Daily output" note="Build a consistent writing habit.">
        <GoalEditor
          label="Daily goal"
          goal={goals.dailyGoalWords}
          presets={DAILY_GOAL_PRESETS}
          progressLabel="Today"
          value={latestDayNet(state)}
          onGoal={(dailyGoalWords) => onChange({ dailyGoalWords })}
        />
        <div className="flex flex-col gap-0.5">
          <Check
            label="Show in status bar"
            checked={showInStatusBar}
            onChange={(on) =>
              backend.updateAppPreferences({ showDailyGoalInStatusBar: on }).then(
                (answer: AppPreferences) => onPreferencesChange(answer),
                () => {},
              )
            }
          />
          <p className="pl-6 text-[12px] text-ink-muted">Keep today’s progress visible while you write.</p>
        </div>
      </GoalBlock>
      <GoalBlock icon={Target} title="Manuscript length" note="Track the boards that make up your book.">
        <GoalEditor
          label="Manuscript goal"
          goal={goals.manuscriptGoalWords}
          presets={MANUSCRIPT_GOAL_PRESETS}
          progressLabel="Manuscript"
          value={manuscriptWords}
          onGoal={(manuscriptGoalWords) => onChange({ manuscriptGoalWords })}
        />
        <Group title="Boards to include">
          {project.boards.map((board) => (
            <Check
              key={board.id}
              label={board.name}
              checked={goals.manuscriptBoardIds.includes(board.id)}
              onChange={(on) => onChange({ manuscriptBoardIds: toggled(goals.manuscriptBoardIds, board.id, on) })}
            />
          ))}
        </Group>
      </GoalBlock>
    </div>
  );
}

const signColour = (figure: number) => (figure < 0 ? 'text-red-600' : 'text-ink');

function TrackingSection({ project, state }: { project: Project; state: WordCountState }) {
  const [boardId, setBoardId] = useState<string>('');
  const days = trackedDays(state, boardId || null);
  const hasHistory = (state.days ?? []).length > 0;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center justify-between gap-3">
        <div>
          <h4 className="text-sm font-semibold text-ink">Writing history</h4>
          <p className="text-[12px] text-ink-muted">Daily net words and individual writing sessions.</p>
        </div>
        <label className="flex items-center gap-2 text-sm text-ink-muted">
          Board
          <select
            aria-label="Board"
            value={boardId}
            onChange={(e) => setBoardId(e.target.value)}
            className="h-8 rounded-md border border-line bg-surface px-2 text-sm text-ink"
          >
            <option value="">All boards</option>
            {project.boards.map((board) => (
              <option key={board.id} value={board.id}>
                {board.name}
              </option>
            ))}
          </select>
        </label>
      </div>
      {!hasHistory ? (
        <div className="flex flex-col items-center gap-1 rounded-lg border border-dashed border-line px-6 py-10 text-center">
          <BarChart3 aria-hidden className="mb-1 size-6 text-ink-faint" />
          <p className="text-sm font-medium text-ink">Session history will be here</p>
          <p className="text-[12px] text-ink-muted">Start writing and Norvi will track daily progress and sessions automatically.</p>
        </div>
      ) : (
        <>
          <RecentOutput days={days} />
          <DayList days={days} boardChosen={boardId !== ''} />
        </>
      )}
    </div>
  );
}

function RecentOutput({ days }: { days: TrackedDay[] }) {
  const bars = chartBars(days);
  return (
    <section aria-label="Recent output" className="rounded-lg border border-line p-4">
      <div className="mb-3 flex items-baseline justify-between">
        <h4 className="text-sm font-semibold text-ink">Recent output</h4>
        <span className="text-[12px] text-ink-muted">{chartHeading(bars.length)}</span>
      </div>
      <div className="flex h-40 items-stretch gap-1.5">
        {bars.map((bar) => (
          <div key={bar.date} title={bar.tooltip} data-chart-day={bar.date} className="flex min-w-0 flex-1 flex-col items-center gap-1">
            <span className={mergeClassNames('text-[11px] tabular-nums', bar.negative ? 'text-red-600' : 'text-ink-muted')}>
              {bar.figure.toLocaleString()}
            </span>
            <div className="flex w-full flex-1 items-end justify-center">
              <div
                className={mergeClassNames('w-full max-w-[28px] rounded-t', bar.negative ? 'bg-red-600/80' : 'bg-accent')}
                style={{ height: `${bar.heightPercent}%` }}
              />
            </div>
            <span className="text-[11px] tabular-nums text-ink-faint">{bar.label}</span>
          </div>
        ))}
      </div>
    </section>
  );
}

function DayList({ days, boardChosen }: { days: TrackedDay[]; boardChosen: boolean }) {
  return (
    <ul aria-label="Writing days" className="flex flex-col divide-y divide-line rounded-lg border border-line">
      {[...days].reverse().map(({ day, figure, sessions }) => (
        <li key={day.date}>
          <details className="group">
            <summary className="flex cursor-pointer list-none items-center gap-2 px-3 py-2 text-sm hover:bg-hover">
              <ChevronRight aria-hidden className="size-3.5 shrink-0 text-ink-faint transition-transform group-open:rotate-90" />
              <span className="font-medium tabular-nums text-ink">{day.date}</span>
              {day.importFlag && <span className="rounded bg-accent/15 px-1.5 py-0.5 text-[11px] font-medium text-accent">Imported</span>}
              <span className="ml-auto text-[12px] tabular-nums text-ink-muted">
                {!boardChosen && `Start ${day.startWords.toLocaleString()} · End ${day.endWords.toLocaleString()} · `}
                <span className={signColour(figure)}>Net {figure.toLocaleString()}</span>
              </span>
            </summary>
            <div className="px-9 pb-2">
              {sessions.length === 0 ? (
                <p className="text-[12px] text-ink-muted">No sessions recorded.</p>
              ) : (
                <ul className="flex flex-col gap-0.5">
                  {sessions.map((session, at) => (
                    <li key={`${session.startedAt}-${at}`} className="flex justify-between text-[12px] tabular-nums text-ink-muted">
                      <span>{sessionSpan(session)}</span>
                      <span className={signColour(session.netWords)}>Net {session.netWords.toLocaleString()}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          </details>
        </li>
      ))}
    </ul>
  );
}

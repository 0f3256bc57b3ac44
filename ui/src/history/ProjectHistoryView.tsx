// The whole project's history: the recorded steps filtered by card or board, a phrase
// searched through them, one step's details, and what can be done from a step: restore its
// card, compare it with another point, duplicate the project as it was then, publish it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { ModalDialog, useFocusAfterPaint } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { returnFocusWhenSettled } from '../kit/focusReturn';
import { roving } from '../kit/roving';
import { SCROLLED_BY_KEYS } from '../kit/scrolledByKeys';
import { messageOf } from '../native/errors';
import type { Project } from '../native/types';
import {
  type HistoryComparison,
  type HistoryDiffOp,
  type HistoryEntry,
  type HistoryFilter,
  type HistorySearchHit,
  cardIdOfPath,
  cardLine,
  diffLine,
  displayLabel,
  entryTime,
  filterEntries,
} from './historyRules';
import { setWorkspace } from '../workspace/workspaceStore';

type HistoryBackend = Pick<
  Backend,
  'listHistoryTimeline' | 'searchHistory' | 'restoreCardFromHistory' | 'compareHistory' | 'diffHistoryFile' | 'duplicateProjectFromHistory' | 'suggestedNewProjectParent' | 'chooseFolder'
>;

const selectClass = 'h-7 rounded-sm border border-line bg-surface px-1.5 text-[13px] text-ink';
const fieldClass = 'h-8 w-full rounded-sm border border-line bg-surface px-2 text-sm text-ink focus:border-accent focus:outline-none';

export interface ProjectHistoryViewProps {
  backend: HistoryBackend;
  project: Project;
  boardContext: string | null;
  onPublish?: (entry: HistoryEntry) => void;
  onClose: () => void;
  onError: (message: string) => void;
}

export function ProjectHistoryView({ backend, project, boardContext, onPublish, onClose, onError }: ProjectHistoryViewProps) {
  const [timeline, setTimeline] = useState<HistoryEntry[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [filter, setFilter] = useState<HistoryFilter>({ kind: 'all' });
  const [search, setSearch] = useState('');
  const [results, setResults] = useState<HistorySearchHit[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [dialog, setDialog] = useState<'compare' | 'duplicate' | null>(null);
  // The window opens with its search field ready for the keyboard.
  const searchField = useFocusAfterPaint<HTMLInputElement>();

  const readTimeline = useCallback(() => {
    backend.listHistoryTimeline().then(
      (list: HistoryEntry[]) => setTimeline(list),
      () => setTimeline([]),
    );
  }, [backend]);
  useEffect(readTimeline, [readTimeline]);

  const selected = timeline.find((e) => e.id === selectedId) ?? null;

  // The entry's page and the list take each other's place: the focus the one held goes to Back
  // as the entry opens, and back to the entry's row in the list as it closes.
  const back = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const shownEntry = useRef<string | null>(null);
  useEffect(() => {
    const left = shownEntry.current;
    shownEntry.current = selected?.id ?? null;
    if (left === shownEntry.current) return;
    const rowOf = (id: string | null) => [...(list.current?.querySelectorAll<HTMLElement>('[data-history-entry]') ?? [])].find((row) => row.dataset.historyEntry === id) ?? null;
    return returnFocusWhenSettled(() => (shownEntry.current !== null ? back.current : rowOf(left)));
  }, [selected?.id]);

  const runSearch = async () => {
    const phrase = search.trim();
    if (phrase === '') {
      setResults(null);
      return;
    }
    setSearching(true);
    try {
      setResults(await backend.searchHistory(phrase));
    } catch (failure) {
      onError(messageOf(failure));
    } finally {
      setSearching(false);
    }
  };

  const restore = async () => {
    if (!selected || selected.cards.length === 0) return;
    try {
      setWorkspace(await backend.restoreCardFromHistory(selected.id, selected.cards[0].id));
    } catch (failure) {
      onError(messageOf(failure));
    }
    readTimeline();
  };

  const cardChoice = filter.kind === 'card' ? filter.id : null;
  const boardChoice = filter.kind === 'board' ? filter.id : null;

  return (
    <section aria-label="Project History" className="flex h-full min-h-0 flex-col bg-canvas text-ink">
      <header className="flex items-center gap-3 border-b border-line px-4 py-3" style={{ backgroundImage: 'var(--chrome-gradient)' }}>
        <h1 className="text-base font-semibold">Project History</h1>
        <span className="truncate text-[12px] text-ink-muted">{project.name}</span>
        <Button type="button" variant="ghost" size="sm" className="ml-auto" onClick={onClose}>
          Close
        </Button>
      </header>
      <div className="flex flex-wrap items-center gap-2 border-b border-line px-4 py-2">
        <input
          ref={searchField}
          type="search"
          aria-label="Search history"
          placeholder="Find a phrase in history"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className={mergeClassNames(fieldClass, 'h-7 w-64')}
        />
        <Button type="button" variant="secondary" size="sm" onClick={() => void runSearch()}>
          Search
        </Button>
        {results !== null && (
          <Button type="button" variant="ghost" size="sm" onClick={() => setResults(null)}>
            Clear results
          </Button>
        )}
        <label className="ml-2 flex items-center gap-1.5 text-[12px] text-ink-muted">
          Filter
          <select
            aria-label="Filter"
            className={selectClass}
            value={filter.kind}
            onChange={(e) => {
              const kind = e.target.value as HistoryFilter['kind'];
              setFilter(kind === 'all' ? { kind } : { kind, id: null });
            }}
          >
            <option value="all">All</option>
            <option value="card">Card</option>
            <option value="board">Board</option>
          </select>
        </label>
        {filter.kind === 'card' && (
          <select aria-label="Card" className={selectClass} value={cardChoice ?? ''} onChange={(e) => setFilter({ kind: 'card', id: e.target.value || null })}>
            <option value="">Every card</option>
            {project.cards.map((c) => (
              <option key={c.id} value={c.id}>
                {c.title}
              </option>
            ))}
          </select>
        )}
        {filter.kind === 'board' && (
          <select aria-label="Board" className={selectClass} value={boardChoice ?? ''} onChange={(e) => setFilter({ kind: 'board', id: e.target.value || null })}>
            <option value="">Every board</option>
            {project.boards.map((b) => (
              <option key={b.id} value={b.id}>
                {b.name}
              </option>
            ))}
          </select>
        )}
      </div>
      <div className="flex items-center gap-2 border-b border-line px-4 py-2">
        <Button type="button" variant="secondary" size="sm" disabled={!selected || selected.cards.length === 0} onClick={() => void restore()}>
          Restore
        </Button>
        <Button type="button" variant="secondary" size="sm" disabled={!selected} onClick={() => setDialog('compare')}>
          Compare
        </Button>
        <Button type="button" variant="secondary" size="sm" disabled={!selected} onClick={() => setDialog('duplicate')}>
          Duplicate project…
        </Button>
        <Button type="button" variant="secondary" size="sm" disabled={!selected || !boardContext || !onPublish} onClick={() => selected && onPublish?.(selected)}>
          Publish
        </Button>
      </div>
      <div ref={list} className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        {selected ? (
          <div>
            <Button ref={back} type="button" variant="ghost" size="sm" onClick={() => setSelectedId(null)}>
              Back
            </Button>
            <h2 className="mt-2 text-sm font-semibold">{displayLabel(selected)}</h2>
            <p className="text-[12px] text-ink-muted">{entryTime(selected)}</p>
            <ul className="mt-2 space-y-1 text-[13px]">
              {selected.cards.map((c) => (
                <li key={`c-${c.id}`} className="truncate">
                  {cardLine(c)}
                </li>
              ))}
              {selected.boards.map((b) => (
                <li key={`b-${b.id}`} className="truncate text-ink-muted">
                  {b.name}
                </li>
              ))}
            </ul>
          </div>
        ) : results !== null ? (
          <div role="list" aria-label="Search results" className="space-y-1">
            {results.length === 0 ? (
              <p className="text-[13px] text-ink-muted">Nothing matched.</p>
            ) : (
              results.map((hit, i) => (
                <button
                  key={`${hit.entryId}-${hit.card.id}-${i}`}
                  type="button"
                  role="listitem"
                  data-history-entry={hit.entryId}
                  className="block w-full truncate rounded-sm px-2 py-1.5 text-left text-[13px] hover:bg-hover"
                  onClick={() => setSelectedId(hit.entryId)}
                >
                  {cardLine(hit.card)}
                </button>
              ))
            )}
          </div>
        ) : (
          <TimelineList entries={timeline} filter={filter} selectedId={selectedId} onSelect={setSelectedId} />
        )}
      </div>
      {searching && (
        <ModalDialog label="Searching history" level={40} className="p-5">
          <p className="text-sm text-ink-muted">Reading recorded history…</p>
        </ModalDialog>
      )}
      {dialog === 'compare' && selected && (
        <CompareDialog backend={backend} project={project} entry={selected} timeline={timeline} onError={onError} onClose={() => setDialog(null)} />
      )}
      {dialog === 'duplicate' && selected && (
        <DuplicateProjectDialog backend={backend} project={project} entry={selected} onError={onError} onClose={() => setDialog(null)} />
      )}
    </section>
  );
}

export function TimelineList({
  entries,
  filter,
  selectedId,
  onSelect,
}: {
  entries: HistoryEntry[];
  filter: HistoryFilter;
  selectedId: string | null;
  onSelect: (id: string) => void;
}) {
  const shown = filterEntries(entries, filter);
  const oneCard = filter.kind === 'card' ? filter.id : null;
  const oneBoard = filter.kind === 'board' ? filter.id : null;
  // The arrows move the focus along the entries; Enter, Space or a click opens one.
  const list = roving('listbox', shown.findIndex((entry) => entry.id === selectedId));
  return (
    <ul {...list.group} aria-label="Timeline" className="space-y-1.5">
      {shown.length === 0 && <li className="text-[13px] text-ink-muted">Nothing recorded yet.</li>}
      {shown.map((entry, at) => {
        const cards = oneBoard ? [] : oneCard ? entry.cards.filter((c) => c.id === oneCard) : entry.cards;
        const boards = oneCard ? entry.boards : oneBoard ? entry.boards.filter((b) => b.id === oneBoard) : entry.boards;
        const time = entryTime(entry);
        return (
          <li key={entry.id} role="none">
            <button
              type="button"
              {...list.item(at)}
              aria-label={`Recorded ${time}`}
              data-history-entry={entry.id}
              onClick={() => onSelect(entry.id)}
              className="block w-full rounded-md border border-line bg-panel px-3 py-2 text-left hover:bg-hover aria-selected:border-accent"
            >
              <span className="flex items-baseline gap-3">
                <span className="truncate text-[13px] font-medium">{displayLabel(entry, oneCard ? cards : entry.cards)}</span>
                <span className="ml-auto shrink-0 text-[11px] text-ink-faint">{time}</span>
              </span>
              {cards.map((c) => (
                <span key={`c-${c.id}`} className="block truncate text-[12px] text-ink-muted">
                  {cardLine(c)}
                </span>
              ))}
              {boards.map((b) => (
                <span key={`b-${b.id}`} className="block truncate text-[12px] text-ink-faint">
                  {b.name}
                </span>
              ))}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function CompareDialog({
  backend,
  project,
  entry,
  timeline,
  onError,
  onClose,
}: {
  backend: HistoryBackend;
  project: Project;
  entry: HistoryEntry;
  timeline: HistoryEntry[];
  onError: (message: string) => void;
  onClose: () => void;
}) {
  const [target, setTarget] = useState<string | null>(null);
  const [comparison, setComparison] = useState<HistoryComparison | null>(null);
  const [pair, setPair] = useState<{ left: string; right: string } | null>(null);
  const [diff, setDiff] = useState<HistoryDiffOp[] | null>(null);
  const [choosing, setChoosing] = useState(false);

  useEffect(() => {
    let live = true;
    backend.compareHistory(entry.id, target).then(
      (answer: HistoryComparison) => live && setComparison(answer),
      (failure: unknown) => live && onError(messageOf(failure)),
    );
    return () => {
      live = false;
    };
  }, [backend, entry.id, target, onError]);

  useEffect(() => {
    if (!pair) return;
    let live = true;
    backend.diffHistoryFile({ entry: entry.id, card: pair.left }, { entry: target, card: pair.right }).then(
      (ops: unknown) => live && setDiff(ops as HistoryDiffOp[]),
      (failure: unknown) => live && onError(messageOf(failure)),
    );
    return () => {
      live = false;
    };
  }, [backend, entry.id, target, pair, onError]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const chooseRow = (path: string) => {
    const card = cardIdOfPath(path);
    if (card) setPair({ left: card, right: card });
  };

  return (
    <ModalDialog label="Compare" level={40} className="flex h-[min(640px,90vh)] w-[min(960px,94vw)] flex-col">
      <div className="flex items-center gap-3 border-b border-line px-4 py-3">
        <h2 className="text-sm font-semibold">Compare</h2>
        <span className="truncate text-[12px] text-ink-muted">{displayLabel(entry)}</span>
        <label className="ml-auto flex items-center gap-1.5 text-[12px] text-ink-muted">
          Compare to
          <select aria-label="Compare to" className={selectClass} value={target ?? ''} onChange={(e) => setTarget(e.target.value || null)}>
            <option value="">Live tip</option>
            {timeline
              .filter((e) => e.id !== entry.id)
              .map((e) => (
                <option key={e.id} value={e.id}>
                  {displayLabel(e)}
                </option>
              ))}
          </select>
        </label>
        <Button type="button" variant="ghost" size="sm" onClick={onClose}>
          Close
        </Button>
      </div>
      <div className="grid min-h-0 flex-1 grid-cols-[2fr_3fr]">
        <section aria-label="Folder diff" className="min-h-0 overflow-y-auto border-r border-line p-3">
          {comparison && comparison.structure.length === 0 && <p className="text-[13px] text-ink-muted">No structure changes.</p>}
          <ul className="space-y-0.5">
            {comparison?.structure.map((change, i) => {
              const card = cardIdOfPath(change.path) !== null;
              return (
                <li
                  key={`${change.path}-${i}`}
                  tabIndex={0}
                  role={card ? 'button' : undefined}
                  onClick={() => chooseRow(change.path)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter' || e.key === ' ') {
                      e.preventDefault();
                      chooseRow(change.path);
                    }
                  }}
                  className={`truncate rounded-sm px-2 py-1 text-[13px] ${card ? 'cursor-pointer hover:bg-hover' : 'text-ink-muted'}`}
                >
                  {change.kind} · {change.label}
                </li>
              );
            })}
          </ul>
        </section>
        <section aria-label="File diff" className="flex min-h-0 flex-col p-3">
          <div className="mb-2 flex flex-wrap items-center gap-2">
            <Button type="button" variant="ghost" size="sm" onClick={() => setChoosing((open) => !open)}>
              Choose files
            </Button>
            {choosing && (
              <>
                {(['left', 'right'] as const).map((side) => (
                  <select
                    key={side}
                    aria-label={side === 'left' ? 'Left file' : 'Right file'}
                    className={selectClass}
                    value={pair?.[side] ?? ''}
                    onChange={(e) => {
                      const card = e.target.value;
                      if (!card) return;
                      setPair((held) => ({ left: held?.left ?? card, right: held?.right ?? card, [side]: card }));
                    }}
                  >
                    <option value="" disabled>
                      {side === 'left' ? 'Left file' : 'Right file'}
                    </option>
                    {project.cards.map((c) => (
                      <option key={c.id} value={c.id}>
                        {c.title}
                      </option>
                    ))}
                  </select>
                ))}
              </>
            )}
          </div>
          {pair ? (
            <pre aria-label="Changes" {...SCROLLED_BY_KEYS} className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap rounded-sm border border-line bg-surface p-2 font-mono text-[12px] leading-5">
              {(diff ?? []).map((op, i) => (
                <div key={i} className={op.kind === 'insert' ? 'text-emerald-600' : op.kind === 'delete' ? 'text-red-600' : 'text-ink-muted'}>
                  {diffLine(op)}
                </div>
              ))}
            </pre>
          ) : (
            <p className="text-[13px] text-ink-muted">Choose a row in the folder diff to see its changes.</p>
          )}
        </section>
      </div>
    </ModalDialog>
  );
}

function DuplicateProjectDialog({
  backend,
  project,
  entry,
  onError,
  onClose,
}: {
  backend: HistoryBackend;
  project: Project;
  entry: HistoryEntry;
  onError: (message: string) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState(`${project.name} copy`);
  const [folder, setFolder] = useState('');
  useEffect(() => {
    let live = true;
    backend.suggestedNewProjectParent().then(
      (parent: string | null) => live && parent && setFolder((held) => held || parent),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backend]);
  const ready = name.trim() !== '' && folder.trim() !== '';
  const submit = async () => {
    if (!ready) return;
    try {
      await backend.duplicateProjectFromHistory(entry.id, folder.trim(), name.trim());
    } catch (failure) {
      onError(messageOf(failure));
    }
    onClose();
  };
  return (
    <ModalDialog label="Duplicate project" level={40} as="form" className="p-5" onSubmit={() => void submit()}>
      <h2 className="text-sm font-semibold">Duplicate project</h2>
      <div className="mt-3 space-y-3" onKeyDown={(e) => e.key === 'Escape' && onClose()}>
        <label className="block text-[12px] text-ink-muted">
          Project name
          <input autoFocus aria-label="Project name" className={`${fieldClass} mt-1`} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="block text-[12px] text-ink-muted">
          Project folder
          <span className="mt-1 flex gap-2">
            <input aria-label="Project folder" className={fieldClass} value={folder} onChange={(e) => setFolder(e.target.value)} />
            <Button
              type="button"
              variant="secondary"
              size="sm"
              onClick={() =>
                void backend.chooseFolder().then(
                  (chosen: string | null) => chosen && setFolder(chosen),
                  (failure: unknown) => onError(messageOf(failure)),
                )
              }
            >
              Choose folder
            </Button>
          </span>
        </label>
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <Button type="button" variant="ghost" size="md" onClick={onClose}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" size="md" disabled={!ready}>
          Duplicate
        </Button>
      </div>
    </ModalDialog>
  );
}

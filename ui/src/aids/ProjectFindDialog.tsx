// Find in Project and Replace in Project: the query and where to look, the list of matches
// across the project's cards, and replacing the first listed match or every match.
import { Search } from 'lucide-react';
import { type KeyboardEvent, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import { orderBoardsForDisplay } from '../native/types';
import type { Project, WorkspaceState } from '../native/types';
import { whileBusy } from '../kit/busyControl';
import { Button } from '../kit/Button';
import { ModalDialog } from '../kit/Dialog';
import { Check, toggled } from '../kit/SectionedSettingsDialog';
import { useInitialFocus } from '../kit/Dialog';
import {
  earlyListing,
  fieldChoices,
  fieldLabel,
  FIND_PAGE_SIZE,
  type FindForm,
  type FindMatch,
  type FindRequest,
  findRequest,
  FINDING_MORE_TEXT,
  INDEX_BUILDING_STATUS,
  indexNotReady,
  initialFindForm,
  listedCount,
  type MatchListing,
  matchAt,
  matchCountText,
  missingPages,
  replacedText,
  replaceRequest,
  rowRange,
  withPage,
} from './projectFind';
import { setWorkspace } from '../workspace/workspaceStore';

export type ProjectFindMode = 'find' | 'replace';

export interface ProjectFindDialogProps {
  backend: Backend;
  project: Project;
  mode: ProjectFindMode;
  onClose: () => void;
  onOpenMatch: (match: FindMatch, query: string) => void;
  onError: (message: string | null) => void;
}

const box = 'h-8 w-full rounded-md border border-line bg-surface px-2.5 text-sm text-ink placeholder:text-ink-faint';

export function ProjectFindDialog(props: ProjectFindDialogProps) {
  const { backend, project, mode } = props;
  const [form, setForm] = useState<FindForm>(initialFindForm);
  const [replacement, setReplacement] = useState('');
  // The matches listed: the pages of the last search's list the native search answered.
  const [listing, setListing] = useState<MatchListing | null>(null);
  // While only a search's first matches are in: the rest are still being found.
  const [partial, setPartial] = useState(false);
  // Counts the searches, so that the list goes back to its top for each new one.
  const [searches, setSearches] = useState(0);
  const [status, setStatus] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The search whose pages are listed (its request, as the form was when it ran) and the pages
  // asked for and not answered yet.
  const shown = useRef<{ search: number; request: FindRequest; asked: Set<number> } | null>(null);
  const findBox = useInitialFocus<HTMLInputElement>();
  const set = (change: Partial<FindForm>) => setForm((f) => ({ ...f, ...change }));
  const title = mode === 'replace' ? 'Replace in Project' : 'Find in Project';
  const none: MatchListing = { total: 0, fingerprint: null, pageSize: FIND_PAGE_SIZE, pages: new Map() };

  /** False (with the status shown) while the search index is still being built. */
  const indexReady = async () => {
    const state: string | null = await backend.searchIndexStatus().catch(() => null);
    if (state !== 'building') return true;
    setListing(none);
    setStatus(INDEX_BUILDING_STATUS);
    return false;
  };

  /**
   * Lists the matches of the form's request: the first ones as soon as the native search sends
   * them, then its first page with the count; the other pages are asked for as they come into view.
   * With `ready`, the index is asked about at the same time as the search, which lists nothing
   * when it was being built.
   */
  const list = async (ready: Promise<boolean> = Promise.resolve(true)) => {
    let answered = false;
    const search = (shown.current?.search ?? 0) + 1;
    const request = findRequest(form);
    shown.current = { search, request, asked: new Set() };
    setSearches(search);
    const stop = backend.subscribeFindFirstMatches((first) => {
      if (answered || !Array.isArray(first)) return;
      setListing(earlyListing(first as FindMatch[]));
      setPartial(true);
    });
    try {
      const [page, indexed] = await Promise.all([backend.findInProject(request, 0, FIND_PAGE_SIZE), ready]);
      answered = true;
      setListing(indexed ? withPage(null, page) : none);
    } catch (failure) {
      answered = true;
      const message = messageOf(failure);
      if (!indexNotReady(message)) throw failure;
      setListing(none);
      setStatus(INDEX_BUILDING_STATUS);
    } finally {
      stop();
      setPartial(false);
    }
  };

  /** Asks for the pages of the rows from `start` to before `end` that are neither held nor asked for. */
  const fetchRows = (start: number, end: number) => {
    const current = shown.current;
    if (!current || !listing) return;
    for (const page of missingPages(listing, start, end)) {
      if (current.asked.has(page)) continue;
      current.asked.add(page);
      backend
        .findInProject(current.request, page, listing.pageSize)
        .then((answer) => {
          if (shown.current === current) setListing((held) => withPage(held, answer));
        })
        .catch((failure) => {
          if (shown.current !== current) return;
          const message = messageOf(failure);
          if (indexNotReady(message)) setStatus(INDEX_BUILDING_STATUS);
          else props.onError(message);
        })
        .finally(() => current.asked.delete(page));
    }
  };

  /** The first listed match: held, or asked for when the list started anew from a later page. */
  const firstListed = async () => {
    const held = listing && matchAt(listing, 0);
    const current = shown.current;
    if (held || !current || !listing || listedCount(listing) === 0) return held ?? null;
    const answer = await backend.findInProject(current.request, 0, listing.pageSize);
    if (shown.current === current) setListing((now) => withPage(now, answer));
    return answer.matches[0] ?? null;
  };

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      props.onError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const find = () =>
    run(async () => {
      if (!form.query) {
        setListing(none);
        return;
      }
      props.onError(null);
      setStatus(null);
      await list(indexReady());
    });

  const replace = (all: boolean) =>
    run(async () => {
      if (!form.query) return;
      const first = all ? null : await firstListed();
      if (!all && !first) return;
      if (!(await indexReady())) return;
      const result: { workspace: WorkspaceState; replaced: number } = await backend.replaceInProject(replaceRequest(form, replacement, first));
      setWorkspace(result.workspace);
      setStatus(replacedText(result.replaced));
      await list();
    });

  // Each a pass over every card: taken again only for another project.
  const boards = useMemo(() => orderBoardsForDisplay(project), [project]);
  const choices = useMemo(() => fieldChoices(project), [project]);
  return (
    <ModalDialog label={title} as="form" onSubmit={() => void find()} className="flex max-h-[88vh] w-[min(640px,94vw)] flex-col">
      <header className="flex items-center gap-2 border-b border-line px-5 py-3">
        <Search aria-hidden className="size-4 text-ink-muted" />
        <h2 className="text-base font-semibold text-ink">{title}</h2>
      </header>
      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 py-4">
        <div className="flex flex-col gap-2">
          <label className="flex flex-col gap-1 text-[13px] text-ink-muted">
            Find
            <input ref={findBox} aria-label="Find" value={form.query} onChange={(e) => set({ query: e.target.value })} className={box} />
          </label>
          {mode === 'replace' && (
            <label className="flex flex-col gap-1 text-[13px] text-ink-muted">
              Replace with
              <input aria-label="Replace with" value={replacement} onChange={(e) => setReplacement(e.target.value)} className={box} />
            </label>
          )}
          <div className="flex gap-5 pt-1">
            <Check label="Match case" checked={form.matchCase} onChange={(on) => set({ matchCase: on })} />
            <Check label="Whole word" checked={form.wholeWord} onChange={(on) => set({ wholeWord: on })} />
          </div>
        </div>
        <div className="grid gap-4 sm:grid-cols-2">
          <fieldset className="flex flex-col gap-1.5">
            <legend className="pb-1 text-sm font-semibold text-ink">Where to search</legend>
            {(
              [
                [true, 'Whole project'],
                [false, 'Selected boards'],
              ] as const
            ).map(([whole, label]) => (
              <label key={label} className="flex items-center gap-2 text-sm text-ink">
                <input
                  type="radio"
                  name="find-scope"
                  checked={form.wholeProject === whole}
                  onChange={() => set({ wholeProject: whole })}
                  className="size-4 accent-[var(--color-accent)]"
                />
                {label}
              </label>
            ))}
            {!form.wholeProject && (
              <div className="ml-6 flex max-h-32 flex-col gap-1 overflow-y-auto">
                {boards.map((board) => (
                  <Check
                    key={board.id}
                    label={board.name}
                    checked={form.boards.includes(board.id)}
                    onChange={(on) => set({ boards: toggled(form.boards, board.id, on) })}
                  />
                ))}
                <Check label="Orphans" checked={form.orphans} onChange={(on) => set({ orphans: on })} />
              </div>
            )}
          </fieldset>
          <fieldset className="flex flex-col gap-1.5">
            <legend className="pb-1 text-sm font-semibold text-ink">Fields</legend>
            <Check label="All fields" checked={form.allFields} onChange={(on) => set({ allFields: on })} />
            {!form.allFields && (
              <div className="ml-6 flex max-h-32 flex-col gap-1 overflow-y-auto">
                {choices.map((choice) => (
                  <Check
                    key={choice.key}
                    label={choice.label}
                    checked={form.fields.includes(choice.key)}
                    onChange={(on) => set({ fields: toggled(form.fields, choice.key, on) })}
                  />
                ))}
              </div>
            )}
          </fieldset>
        </div>
        {listing !== null && (
          <MatchList
            // Each search's list starts at its top; the rest of a search's matches keep the place in its first ones.
            key={searches}
            project={project}
            listing={listing}
            partial={partial}
            onRows={fetchRows}
            onOpen={(match) => props.onOpenMatch(match, form.query)}
          />
        )}
      </div>
      <footer className="flex items-center gap-2 border-t border-line px-5 py-3">
        <p role="status" aria-live="polite" className="min-w-0 flex-1 truncate text-[13px] text-ink-muted">
          {status}
        </p>
        <Button type="button" variant="ghost" size="md" onClick={props.onClose}>
          Cancel
        </Button>
        {mode === 'replace' && (
          <>
            {/* With no match left (the last one just replaced) it keeps the focus, unavailable. */}
            <Button type="button" variant="outline" size="md" disabled={!form.query || !listing} onClick={() => void replace(false)} {...whileBusy(busy || (!!listing && listedCount(listing) === 0))}>
              Replace
            </Button>
            <Button type="button" variant="outline" size="md" disabled={!form.query} onClick={() => void replace(true)} {...whileBusy(busy)}>
              Replace All
            </Button>
          </>
        )}
        <Button type="submit" variant="primary" size="md" disabled={!form.query} {...whileBusy(busy)}>
          Find
        </Button>
      </footer>
    </ModalDialog>
  );
}

const ROW_HEIGHT = 56;
const OVERSCAN_ROWS = 8;

/**
 * The matches in a list of its own that scrolls: only the rows near its visible part are in the
 * page, so that a common word's thousands of matches show as quickly as a rare phrase's few. The
 * rows of pages not answered yet keep their place, empty, until their page comes in.
 */
function MatchList({
  project,
  listing,
  partial,
  onRows,
  onOpen,
}: {
  project: Project;
  listing: MatchListing;
  partial: boolean;
  onRows: (start: number, end: number) => void;
  onOpen: (match: FindMatch) => void;
}) {
  const list = useRef<HTMLUListElement>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  // The row that Up or Down moved to, focused once it is drawn.
  const focusing = useRef<number | null>(null);
  const count = listedCount(listing);
  const follow = () => {
    const element = list.current;
    if (element) setView((v) => (v.top === element.scrollTop && v.height === element.clientHeight ? v : { top: element.scrollTop, height: element.clientHeight }));
  };
  // The list is measured when the page lays it out (a new search draws a new list, from its top):
  // measuring it here would lay out the page once more, at once.
  useLayoutEffect(() => {
    const element = list.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(follow);
    observer.observe(element);
    return () => observer.disconnect();
  }, [count === 0]);

  // Until the list has been measured it draws what a tall list would show.
  const range = rowRange(count, ROW_HEIGHT, view.top, view.height || 800, OVERSCAN_ROWS);
  useEffect(() => onRows(range.start, range.end), [listing, range.start, range.end]);
  const focusMoved = () => {
    const row = focusing.current;
    const button = row === null ? null : list.current?.querySelector<HTMLElement>(`[data-find-index="${row}"] button`);
    if (!button) return;
    focusing.current = null;
    button.focus({ preventScroll: true });
  };
  useEffect(focusMoved);

  if (count === 0) return <p className="text-sm text-ink-muted">No matches.</p>;

  // Up and Down move between the rows, drawing the next one first when it is out of range.
  const onKey = (event: KeyboardEvent<HTMLUListElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const at = Number((event.target as HTMLElement).closest('[data-find-index]')?.getAttribute('data-find-index'));
    if (!Number.isInteger(at)) return;
    event.preventDefault();
    const next = Math.min(count - 1, Math.max(0, at + (event.key === 'ArrowDown' ? 1 : -1)));
    const element = list.current!;
    const top = next * ROW_HEIGHT;
    if (top < element.scrollTop) element.scrollTop = top;
    else if (top + ROW_HEIGHT > element.scrollTop + element.clientHeight) element.scrollTop = top + ROW_HEIGHT - element.clientHeight;
    follow();
    focusing.current = next;
    requestAnimationFrame(focusMoved);
  };

  const rows = [];
  for (let index = range.start; index < range.end; index++) {
    const match = matchAt(listing, index);
    if (!match) {
      rows.push(<li key={`row:${index}`} aria-hidden style={{ height: ROW_HEIGHT }} className="border-b border-line" />);
      continue;
    }
    const id = `${match.card}:${match.field}:${match.occurrence}`;
    rows.push(
      <li key={id} data-find-index={index} aria-setsize={count} aria-posinset={index + 1} style={{ height: ROW_HEIGHT }} className="border-b border-line">
        <button
          type="button"
          data-find-match={id}
          onClick={() => onOpen(match)}
          className="flex h-full w-full min-w-0 flex-col justify-center gap-0.5 px-3 text-left hover:bg-hover focus-visible:bg-hover"
        >
          <span className="w-full truncate text-sm text-ink">
            <span className="font-medium">{match.cardTitle || 'Untitled'}</span>
            <span className="text-ink-muted"> · {fieldLabel(project, match.field)}</span>
          </span>
          <span className="w-full truncate whitespace-nowrap text-[12px] text-ink-muted">{match.snippet}</span>
        </button>
      </li>,
    );
  }

  return (
    <section aria-label="Matches" className="flex min-h-0 flex-col gap-1">
      {partial ? (
        <p aria-live="polite" className="text-[12px] font-semibold uppercase tracking-wider text-ink-faint">
          {FINDING_MORE_TEXT}
        </p>
      ) : (
        <h3 className="text-[12px] font-semibold uppercase tracking-wider text-ink-faint">{matchCountText(count)}</h3>
      )}
      <ul
        ref={list}
        onScroll={follow}
        onKeyDown={onKey}
        className="max-h-[min(46vh,28rem)] overflow-y-auto overscroll-contain rounded-lg border border-line"
      >
        {range.before > 0 && <li aria-hidden style={{ height: range.before }} />}
        {rows}
        {range.after > 0 && <li aria-hidden style={{ height: range.after }} />}
      </ul>
    </section>
  );
}

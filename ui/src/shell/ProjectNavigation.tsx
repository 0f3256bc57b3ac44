// The sidebar of a project window: Home, Chat, the boards and the filters, and in its footer the
// application's settings.
import * as Menu from '@radix-ui/react-context-menu';
import {
  BookOpen,
  CalendarClock,
  Columns3,
  House,
  Inbox,
  ListFilter,
  ListTodo,
  type LucideIcon,
  MessageSquare,
  MoreHorizontal,
  Plus,
  Settings,
  StickyNote,
} from 'lucide-react';
import { type DragEvent, type ReactNode, memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ContextMenuPanel, ContextMenuRow, openContextMenuAtButton } from '../kit/ContextMenu';
import { mergeClassNames } from '../kit/classNames';
import { focusIsLost } from '../kit/focusReturn';
import { ALL_CARDS, CARDS_WITHOUT_BOARDS, moveBoardBefore } from './selection';
import { announceDropAccepted, CARD_TYPE, readCardPayload, type CardPayload } from '../boards/dragDrop';
import { dragAction } from '../kit/dragActions';
import type { Board, Project, ShellSelection } from '../native/types';

export function boardEntryIcon(board: Board): LucideIcon {
  if (board.kind === 'timeline') return CalendarClock;
  return { story: BookOpen, notes: StickyNote, tasks: ListTodo }[board.role ?? ''] ?? Columns3;
}

export interface Action {
  label: string;
  run: () => void;
  disabled?: boolean;
}

const BOARD_TYPE = 'application/x-norvi-board';

/** Drag and drop of one board entry: it can be dragged, and other boards and cards dropped on it. */
function useBoardDrag(boardId: string, onDropBoard: (dragged: string) => void, onDropCard?: (payload: CardPayload) => void) {
  const [over, setOver] = useState(false);
  const dragged = useRef(false);
  const takesCard = (e: DragEvent) => !!onDropCard && e.dataTransfer.types.includes(CARD_TYPE);
  const accepts = (e: DragEvent) => e.dataTransfer.types.includes(BOARD_TYPE) || takesCard(e);
  return {
    over,
    // A click right after a drag is not a choice of the board.
    consumeClick: () => dragged.current,
    handlers: {
      ...dragAction('board-order', 'card-to-board'),
      draggable: true,
      onDragStart: (e: DragEvent) => {
        dragged.current = true;
        e.dataTransfer.setData(BOARD_TYPE, boardId);
        e.dataTransfer.setData('text/plain', boardId);
        e.dataTransfer.effectAllowed = 'move';
      },
      onDragEnd: () => setTimeout(() => (dragged.current = false), 0),
      onDragOver: (e: DragEvent) => {
        if (!accepts(e)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
        setOver(true);
      },
      onDragLeave: (e: DragEvent) => {
        if (!(e.currentTarget as Element).contains(e.relatedTarget as Node | null)) setOver(false);
      },
      onDrop: (e: DragEvent) => {
        setOver(false);
        if (takesCard(e)) {
          e.preventDefault();
          const payload = readCardPayload(e.dataTransfer);
          if (!payload) return;
          announceDropAccepted();
          if (payload.fromBoard !== boardId) onDropCard!(payload);
          return;
        }
        const id = e.dataTransfer.getData(BOARD_TYPE) || e.dataTransfer.getData('text/plain').trim();
        if (!id) return;
        e.preventDefault();
        onDropBoard(id);
      },
    },
  };
}

function Entry({
  href,
  icon: Icon,
  label,
  selected,
  onChoose,
  actions,
  menuLabel,
  drag,
}: {
  href: string;
  icon: LucideIcon;
  label: string;
  selected: boolean;
  onChoose: () => void;
  actions?: Action[];
  menuLabel?: string;
  drag?: ReturnType<typeof useBoardDrag>;
}) {
  const row = (
    <li className="group relative" {...drag?.handlers}>
      <a
        href={href}
        draggable={drag ? false : undefined}
        aria-current={selected ? 'page' : undefined}
        onClick={(e) => {
          e.preventDefault();
          if (!drag?.consumeClick()) onChoose();
        }}
        className={mergeClassNames(
          'flex h-8 items-center gap-2 rounded-md px-2 pr-8 text-sm',
          selected ? 'bg-accent/15 text-ink ring-1 ring-accent/60' : 'text-ink-muted hover:bg-hover hover:text-ink',
          drag?.over && 'ring-2 ring-accent',
        )}
      >
        <Icon aria-hidden className="size-4 shrink-0" />
        <span className="min-w-0 truncate">{label}</span>
      </a>
      {actions && actions.length > 0 && (
        <button
          type="button"
          aria-label={menuLabel}
          onClick={openContextMenuAtButton}
          className="absolute right-1 top-1 flex size-6 items-center justify-center rounded text-ink-muted opacity-0 hover:bg-hover focus-visible:opacity-100 group-hover:opacity-100"
        >
          <MoreHorizontal aria-hidden className="size-4" />
        </button>
      )}
    </li>
  );
  if (!actions || actions.length === 0) return row;
  return <ActionsMenu label={menuLabel!} actions={actions} trigger={row} />;
}

function ActionsMenu({ label, actions, trigger }: { label: string; actions: Action[]; trigger: ReactNode }) {
  return (
    <Menu.Root>
      <Menu.Trigger asChild>{trigger}</Menu.Trigger>
      <ContextMenuPanel aria-label={label} className="text-sm">
        {actions.map((action) => (
          <ContextMenuRow key={action.label} disabled={action.disabled} onSelect={action.run}>
            {action.label}
          </ContextMenuRow>
        ))}
      </ContextMenuPanel>
    </Menu.Root>
  );
}

function Heading({ children, actions }: { children: string; actions?: Action[] }) {
  const heading = (
    <div className="group flex items-center pr-1">
      <h3 className="min-w-0 flex-1 px-2 pb-1 pt-4 text-[11px] font-semibold uppercase tracking-wider text-ink-faint">{children}</h3>
      {actions && actions.length > 0 && (
        <button
          type="button"
          aria-label={`${children} menu`}
          onClick={openContextMenuAtButton}
          className="mt-3 flex size-6 items-center justify-center rounded text-ink-faint hover:bg-hover hover:text-ink"
        >
          <Plus aria-hidden className="size-3.5" />
        </button>
      )}
    </div>
  );
  return actions && actions.length > 0 ? <ActionsMenu label={`${children} menu`} actions={actions} trigger={heading} /> : heading;
}

/** What every board entry does, the same object from one draw of the navigation to the next. */
interface BoardEntryHandlers {
  onSelect: (selection: ShellSelection) => void;
  popOut: (target: ShellSelection) => Action[];
  boardActions?: (boardId: string) => Action[];
  onDropCard?: (targetBoardId: string, payload: CardPayload) => void;
  /** A board dropped on the entry of `target`. */
  onDropBoard: (dragged: string, target: string) => void;
  /** The board one place up (-1) or down (1), as the drop of a board on its neighbour's entry makes it. */
  moveBoard: (board: string, step: -1 | 1) => void;
}

/**
 * One board's entry, drawn again only when its board or whether it is selected changed: choosing
 * another board draws the two entries whose selection changed, not every entry of a long list.
 */
const BoardEntry = memo(function BoardEntry({
  board,
  selected,
  first,
  last,
  handlers,
}: {
  board: Board;
  selected: boolean;
  first: boolean;
  last: boolean;
  handlers: BoardEntryHandlers;
}) {
  const { onDropCard } = handlers;
  const drag = useBoardDrag(
    board.id,
    (dragged) => handlers.onDropBoard(dragged, board.id),
    onDropCard && ((payload) => onDropCard(board.id, payload)),
  );
  const target: ShellSelection = { kind: 'board', id: board.id };
  return (
    <Entry
      href={`#board-${board.id}`}
      icon={boardEntryIcon(board)}
      label={board.name}
      selected={selected}
      onChoose={() => handlers.onSelect(target)}
      menuLabel={`${board.name} actions`}
      actions={[
        ...handlers.popOut(target),
        { label: 'Move Up', run: () => handlers.moveBoard(board.id, -1), disabled: first },
        { label: 'Move Down', run: () => handlers.moveBoard(board.id, 1), disabled: last },
        ...(handlers.boardActions?.(board.id) ?? []),
      ]}
      drag={drag}
    />
  );
});

/** What the navigation shows of the project. */
export type NavigationProject = Pick<Project, 'name' | 'boards' | 'filters'>;

export interface ProjectNavigationProps {
  project: NavigationProject | null;
  /** Whether some card of the project is on no board (its filter is listed then). */
  cardsWithoutBoards: boolean;
  selection: ShellSelection | null;
  distractionFree?: boolean;
  onSelect: (selection: ShellSelection) => void;
  onOpenInNewWindow: (selection: ShellSelection) => void;
  onOpenSettings: () => void;
  onReorderBoards: (orderedIds: string[]) => void;
  onNewBoard?: () => void;
  onNewTimeline?: () => void;
  onNewFilter?: () => void;
  /** Rename, Edit and Delete of a saved filter. */
  savedFilterActions?: (filterId: string) => Action[];
  /** Rename and Delete of a board. */
  boardActions?: (boardId: string) => Action[];
  /** A card dragged from another board onto a board's entry. */
  onDropCard?: (targetBoardId: string, payload: CardPayload) => void;
}

export function ProjectNavigation({
  project,
  cardsWithoutBoards,
  selection,
  distractionFree,
  onSelect,
  onOpenInNewWindow,
  onOpenSettings,
  onReorderBoards,
  onDropCard,
  onNewBoard,
  onNewTimeline,
  onNewFilter,
  savedFilterActions,
  boardActions,
}: ProjectNavigationProps) {
  // The boards as listed, read by a drop on an entry when it happens.
  const boards = useRef(project?.boards ?? []);
  boards.current = project?.boards ?? [];
  // The board moved from its menu, whose entry the focus follows to its new place.
  const moved = useRef<{ board: string; before: string } | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const popOut = useCallback((target: ShellSelection): Action[] => [{ label: 'Open in New Window', run: () => onOpenInNewWindow(target) }], [onOpenInNewWindow]);
  const reorder = (dragged: string, target: string) => {
    const ids = boards.current.map((b) => b.id);
    const next = moveBoardBefore(ids, dragged, target);
    if (next.some((id, at) => id !== ids[at])) onReorderBoards(next);
  };
  const reorderNow = useRef(reorder);
  reorderNow.current = reorder;
  const handlers = useMemo<BoardEntryHandlers>(
    () => ({
      onSelect,
      popOut,
      boardActions,
      onDropCard,
      onDropBoard: (dragged, target) => reorderNow.current(dragged, target),
      moveBoard: (board, step) => {
        const ids = boards.current.map((b) => b.id);
        const neighbour = ids[ids.indexOf(board) + step];
        if (!ids.includes(board) || neighbour === undefined) return;
        moved.current = { board, before: ids.join('\n') };
        // Up: the board dropped on the entry above it; down: the board below dropped on its entry.
        if (step < 0) reorderNow.current(board, neighbour);
        else reorderNow.current(neighbour, board);
      },
    }),
    [onSelect, popOut, boardActions, onDropCard],
  );
  // The entry of a board moved from its menu keeps the focus at its new place, in sight: its
  // element, moved in the list, may have lost it.
  const order = project?.boards;
  useLayoutEffect(() => {
    const { board, before } = moved.current ?? {};
    if (!board || !order || order.map((b) => b.id).join('\n') === before) return;
    moved.current = null;
    const entry = list.current?.querySelector<HTMLElement>(`a[href="${CSS.escape(`#board-${board}`)}"]`);
    if (!entry) return;
    if (focusIsLost()) entry.focus({ preventScroll: true });
    const li = entry.closest('li');
    if (li?.contains(document.activeElement)) li.scrollIntoView({ block: 'nearest' });
  }, [order]);
  if (distractionFree) return null;
  const is = (kind: ShellSelection['kind'], id?: string) =>
    selection?.kind === kind && (id === undefined || ('id' in selection && selection.id === id));
  return (
    <nav
      aria-label="Project navigation"
      className="flex w-56 shrink-0 flex-col border-r border-line"
      style={{ backgroundImage: 'var(--nav-gradient)' }}
    >
      {!project ? (
        <p className="p-3 text-sm text-ink-muted">No project open</p>
      ) : (
        <>
          <div className="truncate px-4 pb-2 pt-3 text-sm font-semibold text-ink" title={project.name}>
            {project.name}
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
            <ul className="flex flex-col gap-0.5">
              <Entry href="#home" icon={House} label="Home" selected={is('home')} onChoose={() => onSelect({ kind: 'home' })} />
              <Entry href="#chat" icon={MessageSquare} label="Chat" selected={is('chat')} onChoose={() => onSelect({ kind: 'chat' })} />
            </ul>
            <Heading
              actions={[
                ...(onNewBoard ? [{ label: 'New Board', run: onNewBoard }] : []),
                ...(onNewTimeline ? [{ label: 'New Timeline', run: onNewTimeline }] : []),
              ]}
            >
              Boards
            </Heading>
            <ul ref={list} aria-label="Boards" className="flex flex-col gap-0.5">
              {project.boards.map((board, at) => (
                <BoardEntry
                  key={board.id}
                  board={board}
                  selected={is('board', board.id)}
                  first={at === 0}
                  last={at === project.boards.length - 1}
                  handlers={handlers}
                />
              ))}
            </ul>
            <Heading actions={onNewFilter ? [{ label: 'New Filter', run: onNewFilter }] : undefined}>Filters</Heading>
            <ul aria-label="Filters" className="flex flex-col gap-0.5">
              <Entry
                href={`#filter-${ALL_CARDS}`}
                icon={ListFilter}
                label="All cards"
                selected={is('filter', ALL_CARDS)}
                onChoose={() => onSelect({ kind: 'filter', id: ALL_CARDS })}
                menuLabel="All cards actions"
                actions={popOut({ kind: 'filter', id: ALL_CARDS })}
              />
              {(project.filters ?? []).map((filter) => (
                <Entry
                  key={filter.id}
                  href={`#filter-${filter.id}`}
                  icon={ListFilter}
                  label={filter.name}
                  selected={is('filter', filter.id)}
                  onChoose={() => onSelect({ kind: 'filter', id: filter.id })}
                  menuLabel={`${filter.name} actions`}
                  actions={[...popOut({ kind: 'filter', id: filter.id }), ...(savedFilterActions?.(filter.id) ?? [])]}
                />
              ))}
              {cardsWithoutBoards && (
                <Entry
                  href={`#filter-${CARDS_WITHOUT_BOARDS}`}
                  icon={Inbox}
                  label="Cards without boards"
                  selected={is('filter', CARDS_WITHOUT_BOARDS)}
                  onChoose={() => onSelect({ kind: 'filter', id: CARDS_WITHOUT_BOARDS })}
                  menuLabel="Cards without boards actions"
                  actions={popOut({ kind: 'filter', id: CARDS_WITHOUT_BOARDS })}
                />
              )}
            </ul>
          </div>
          <div className="border-t border-line p-2">
            <button
              type="button"
              onClick={onOpenSettings}
              // A board of places may be named "Settings" too: the button says whose settings it opens.
              title="Application Settings"
              className="flex h-8 w-full items-center gap-2 rounded-md px-2 text-sm text-ink-muted hover:bg-hover hover:text-ink"
            >
              <Settings aria-hidden className="size-4" />
              Application Settings
            </button>
          </div>
        </>
      )}
    </nav>
  );
}

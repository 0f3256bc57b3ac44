// The kanban board view: columns of card tiles, grouped into the frames of the board's section
// tree, with the section rail, zoom, the key grid, inline card creation and drag and drop. The
// list view takes its place when the board's session asks for it.
import { ArrowLeft, ArrowRight, ChevronDown, ChevronRight, Pencil, Plus, Trash2, ZoomIn, ZoomOut, RotateCcw } from 'lucide-react';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { Button } from '../kit/Button';
import { useFlushCommit, useLeftText } from '../kit/draftFlushes';
import { returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import { mergeClassNames } from '../kit/classNames';
import { CardMenu, type CardMenuActions } from './CardMenu';
import { CardTile, cardImageUrl } from './CardTile';
import { canvasStyle } from './canvas';
import { useBoardController, type BoardController, type KanbanBoardProps } from './boardController';
import { CARD_TYPE, cardMiddles, rawInsertIndex, writeCardPayload } from './dragDrop';
import { dragAction } from '../kit/dragActions';
import { cardMoveKeyOf, cellInPlaceOf, isGridKey, keyGridOf, keyMoveTarget, moveInGrid, newCardCell, tabStopOf } from './keyGrid';
import { ListView } from './ListView';
import { alignedMiddles, drawnTiles, useTileWindow, type TileSlotAttributes } from './tileWindow';
import { readingOrder } from './readingOrder';
import { SectionRail } from './SectionRail';
import { hasRealSectionTree, mayTakeChild, sectionDisplayName, topLevelSections } from './sections';
import { faceFieldLines, shownImage } from './tileText';
import type { BoardRecord, CardRecord, ProjectRecord, SectionNode } from '../native/records';
import { clampZoom, stepZoom, wheelZoomStep, zoomReadout } from './zoom';
import { sameItems, useKeptWhileEqual, useLatestCallback } from '../kit/latest';
import { useCardLookup, type CardLookup } from '../kit/cardLookup';

/** The padding around the board's columns (p-4) and the least height of a column, in pixels. */
const BOARD_PADDING = 16;
const COLUMN_MIN_HEIGHT = 160;

/** The least width of the board's view that shows the section rail: the rail and a column beside it. */
const RAIL_ROOM = 560;

/** What keeps the focus when the board's highlight changes: a field, a dialog or a menu the author is in. */
const KEEPS_FOCUS = 'input, textarea, select, [contenteditable="true"], [role="dialog"], [role="menu"], [role="menubar"]';

/**
 * Whether a key belongs to the board's key grid: one pressed on a cell of the board, or on
 * nothing (the page itself holds the focus). A key pressed on any other control of the window is
 * that control's own.
 */
const keyIsTheBoards = (target: EventTarget | null) =>
  !(target instanceof Element) || target === document.body || target === document.documentElement || !!target.closest('[data-cell-id]');

/** Frames a cell that is not drawn yet (a card the next state brings) is waited for. */
const FOCUS_WAIT_FRAMES = 30;

const cellElement = (cellId: string) => document.querySelector<HTMLElement>(`[data-cell-id="${CSS.escape(cellId)}"]`);

/**
 * Focuses a cell two frames after the highlight changed, without jumping, then brings it into
 * view; a cell that is not drawn yet (a card just made or moved) is waited for a little. Answers
 * a function that stops the wait; `ended` is called once the wait is over, however it ends.
 */
function focusCellLater(cellId: string, stillWanted: () => boolean, ended: () => void): () => void {
  let frames = 0;
  let frame = 0;
  const attempt = () => {
    const cell = wantedCell();
    if (cell === undefined && ++frames < FOCUS_WAIT_FRAMES) frame = requestAnimationFrame(attempt);
    else ended();
    if (!cell) return;
    if (document.activeElement !== cell) cell.focus({ preventScroll: true });
    cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  };
  // The cell to focus; null when none is wanted now, undefined while it is not drawn yet.
  const wantedCell = (): HTMLElement | null | undefined => {
    // A highlight that moved on meanwhile (keys pressed quickly) is not focused: its focus would
    // take the highlight back.
    if (!stillWanted()) return null;
    if (document.querySelector('[role="dialog"]')) return null;
    if (document.activeElement?.closest(KEEPS_FOCUS)) return null;
    return cellElement(cellId) ?? undefined;
  };
  frame = requestAnimationFrame(() => (frame = requestAnimationFrame(attempt)));
  return () => {
    cancelAnimationFrame(frame);
    ended();
  };
}

/**
 * The board's waits to focus one of its cells (`focusCellLater`): a wait still running as the
 * board goes is stopped, since the page it would look in has left the board (another view, or
 * another board whose cells bear the same names).
 */
function useCellFocusWaits() {
  const running = useRef(new Set<() => void>());
  // A wait asked after the board went (a move's answer arriving later) is not started.
  const drawn = useRef(false);
  useEffect(() => {
    drawn.current = true;
    const waits = running.current;
    return () => {
      drawn.current = false;
      for (const stop of [...waits]) stop();
    };
  }, []);
  return useCallback((cellId: string, stillWanted: () => boolean = () => true) => {
    if (!drawn.current) return () => {};
    const stop = focusCellLater(cellId, stillWanted, () => running.current.delete(stop));
    running.current.add(stop);
    return stop;
  }, []);
}

interface ViewContext {
  props: KanbanBoardProps;
  controller: BoardController;
  board: BoardRecord;
  draggingCard: string | null;
  setDraggingCard: (card: string | null) => void;
  justDragged: React.MutableRefObject<number>;
  newCardColumn: string | null;
  setNewCardColumn: (column: string | null) => void;
  cardsById: CardLookup<CardRecord>;
  tileActions: TileActions;
  columnActions: ColumnActions;
  /** The one cell of the board that Tab reaches (the others are reached with the arrow keys). */
  tabStop: string | null;
  /** Focuses a cell once it is drawn, while the board is (see `useCellFocusWaits`). */
  focusCellLater: (cellId: string) => void;
}

function NewCardSlot({ ctx, columnId }: { ctx: ViewContext; columnId: string }) {
  const { controller, props, board } = ctx;
  const cell = newCardCell(columnId);
  const [title, setTitle] = useState('');
  const slotRef = useRef<HTMLButtonElement>(null);
  const highlighted = controller.highlight === cell;
  const tabIndex = ctx.tabStop === cell ? 0 : -1;
  const open = ctx.newCardColumn === columnId;
  // The title being sent: a flush that comes while it is created does not create it again.
  const sending = useRef<string | null>(null);
  const closeField = (refocus: boolean) => {
    setTitle('');
    ctx.setNewCardColumn(null);
    if (refocus) ctx.focusCellLater(cell);
  };
  const create = async () => {
    const trimmed = title.trim();
    if (!open || !trimmed || sending.current === trimmed) return;
    sending.current = trimmed;
    const before = new Set((board.columns.find((c) => c.id === columnId)?.placements ?? []).map((p) => p.card));
    const state = await controller.run(() => props.backend.createCard(board.id, columnId, trimmed));
    if (!state || state.kind !== 'project-open') {
      sending.current = null;
      return;
    }
    const after = (state.project.boards.find((b) => b.id === board.id)?.columns ?? []).find((c) => c.id === columnId);
    const added = (after?.placements ?? []).find((p) => !before.has(p.card));
    if (added) controller.setHighlight(added.card);
    closeField(false);
  };
  useFlushCommit('newCardTitle', create);
  if (!open)
    return (
      <button
        ref={slotRef}
        type="button"
        data-cell-id={cell}
        tabIndex={tabIndex}
        onFocus={() => !highlighted && controller.setHighlight(cell)}
        onClick={() => {
          controller.setHighlight(cell);
          ctx.setNewCardColumn(columnId);
        }}
        className={mergeClassNames(
          'flex h-9 items-center gap-1.5 rounded-lg px-2.5 text-sm text-ink-muted outline-none hover:bg-hover hover:text-ink focus-visible:ring-2 focus-visible:ring-accent',
          highlighted && 'ring-2 ring-accent',
        )}
      >
        <Plus aria-hidden className="size-4" /> New card
      </button>
    );
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void create();
      }}
    >
      <input
        autoFocus
        aria-label="Card title"
        placeholder="Card title"
        value={title}
        onChange={(e) => {
          sending.current = null;
          setTitle(e.target.value);
        }}
        onBlur={() => title.trim() === '' && closeField(false)}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            closeField(true);
          }
        }}
        className="h-9 w-full rounded-lg border border-accent bg-surface px-2.5 text-sm text-ink outline-none"
      />
    </form>
  );
}

function ColumnView({ ctx, columnId, position, rowLength }: { ctx: ViewContext; columnId: string; position: number; rowLength: number }) {
  const { controller, props, board } = ctx;
  const column = board.columns.find((c) => c.id === columnId)!;
  const listRef = useRef<HTMLDivElement>(null);
  const [dropAt, setDropAt] = useState<number | null>(null);
  // The ids of the column's cards, made again only when its placements or the project's card ids
  // change (not for a change of some card's content); the same ids in the same order keep the
  // list of the draw before. Only the tiles drawn look their cards up.
  const { cardsById } = ctx;
  const ids = useKeptWhileEqual(
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `cardsById.ids` stands for what `has` answers
    useMemo(() => (column.placements ?? []).map((p) => p.card).filter((id) => cardsById.has(id)), [column.placements, cardsById.ids]),
    sameItems,
  );
  const highlighted = controller.highlight && ids.includes(controller.highlight) ? controller.highlight : null;
  const tiles = useTileWindow(listRef, ids, ctx.draggingCard, highlighted);
  const settings = board.settings;
  const acceptsDrag = (e: DragEvent) => e.dataTransfer.types.includes(CARD_TYPE) || e.dataTransfer.types.includes('text/plain');
  return (
    <section
      id={`column-${column.id}`}
      aria-label={`${column.name} column`}
      className={mergeClassNames(
        'flex max-h-[var(--board-column-height,100vh)] w-[var(--swimlane-width)] shrink-0 flex-col rounded-xl border bg-panel/85 shadow-sm transition-colors',
        dropAt !== null ? 'border-accent' : 'border-line',
      )}
      {...dragAction('card-in-board', 'card-to-board')}
      onDragOver={(e) => {
        if (!acceptsDrag(e)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
        const list = listRef.current!;
        const drawn = cardMiddles(list);
        setDropAt(rawInsertIndex(alignedMiddles(ids, drawn.ids, drawn.middles), e.clientY));
        const box = list.getBoundingClientRect();
        if (e.clientY - box.top < 28) list.scrollTop -= 12;
        else if (box.bottom - e.clientY < 28) list.scrollTop += 12;
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDropAt(null);
      }}
      onDrop={(e) => {
        setDropAt(null);
        controller.dropOnColumn(e, column.id, listRef.current!);
      }}
    >
      <ColumnHeader column={column.id} name={column.name} count={ids.length} position={position} rowLength={rowLength} actions={ctx.columnActions} />
      {/* The scroll bar's room is kept whether or not the list scrolls: the tiles are laid out
          at one width when the column measures its list and when it shrinks it to fit, instead of
          every tile being laid out again without the room (and a change of one tile costing a
          layout of all), and they keep their width when the column begins to scroll. */}
      <div ref={listRef} className="flex min-h-12 flex-col gap-2 overflow-y-auto pb-1 pl-2 pr-0.5 pt-1 [scrollbar-gutter:stable]">
        {drawnTiles(
          tiles.range,
          (i) => {
            const card = cardsById.get(ids[i])!;
            return (
              <TileSlot
                key={card.id}
                card={card}
                column={column.id}
                faceFields={settings.cardFaceFields}
                emphasized={settings.emphasizedFields}
                fields={props.project.fields}
                image={((path) => (path ? cardImageUrl(props.projectRoot, path) : null))(shownImage(card, board))}
                highlighted={controller.highlight === card.id}
                dragging={ctx.draggingCard === card.id}
                tabIndex={ctx.tabStop === card.id ? 0 : -1}
                dropBar={dropAt === i}
                slot={tiles.slotProps(card.id)}
                actions={ctx.tileActions}
              />
            );
          },
          (height, key) => <div key={key} aria-hidden className="shrink-0" style={{ height }} />,
        )}
        {dropAt !== null && dropAt >= ids.length && <DropBar last />}
      </div>
      <div className="px-2 pb-2 pt-1">
        <NewCardSlot ctx={ctx} columnId={column.id} />
      </div>
    </section>
  );
}

/** What a column's header does: the same functions for every draw of the board, reading its latest state. */
interface ColumnActions {
  move: (column: string, to: number) => void;
  rename: (column: string, name: string) => void;
  remove: (column: string, name: string) => void;
}

/** A column's name, its count of cards and its buttons; drawn again only when one of them changed. */
const ColumnHeader = memo(function ColumnHeader({
  column,
  name,
  count,
  position,
  rowLength,
  actions,
}: {
  column: string;
  name: string;
  count: number;
  position: number;
  rowLength: number;
  actions: ColumnActions;
}) {
  return (
    <header className="flex items-center gap-1 px-3 pb-1 pt-2.5">
      <h3 className="min-w-0 flex-1 truncate text-[13px] font-semibold uppercase tracking-wide text-ink-muted" title={name}>
        {name}
        <span className="ml-1.5 font-normal normal-case text-ink-faint">{count}</span>
      </h3>
      <div className="flex shrink-0 items-center opacity-60 transition-opacity hover:opacity-100 focus-within:opacity-100">
        <Button size="icon" className="size-7" aria-label={`Move ${name} left`} title="Move left" disabled={position === 0}
          onClick={() => actions.move(column, position - 1)}>
          <ArrowLeft />
        </Button>
        <Button size="icon" className="size-7" aria-label={`Move ${name} right`} title="Move right" disabled={position === rowLength - 1}
          onClick={() => actions.move(column, position + 1)}>
          <ArrowRight />
        </Button>
        <Button size="icon" className="size-7" aria-label={`Rename ${name}`} title="Rename column"
          onClick={() => actions.rename(column, name)}>
          <Pencil />
        </Button>
        <Button size="icon" className="size-7" aria-label={`Delete ${name}`} title="Delete column"
          onClick={() => actions.remove(column, name)}>
          <Trash2 />
        </Button>
      </div>
    </header>
  );
});

/** What a tile does: the same functions for every draw of the board, reading its latest state. */
interface TileActions {
  menu: (card: CardRecord, column: string) => CardMenuActions;
  dragStart: (e: DragEvent, card: string) => void;
  dragEnd: () => void;
  open: (card: string) => void;
  /** The tile took the focus (by Tab or a click): the highlight follows it. */
  focus: (card: string) => void;
}

interface TileSlotProps {
  card: CardRecord;
  column: string;
  faceFields: BoardRecord['settings']['cardFaceFields'];
  emphasized: BoardRecord['settings']['emphasizedFields'];
  fields: ProjectRecord['fields'];
  image: string | null;
  highlighted: boolean;
  dragging: boolean;
  tabIndex: number;
  dropBar: boolean;
  slot: TileSlotAttributes;
  actions: TileActions;
}

/**
 * One tile of a column with its menu. Its props stay the same from one draw of the column to the
 * next unless its card or its state changed, so that scrolling a long column draws only the
 * tiles that come into its range.
 */
const TileSlot = memo(function TileSlot(p: TileSlotProps) {
  return (
    <div className="relative shrink-0" {...p.slot}>
      {p.dropBar && <DropBar />}
      <CardMenu actions={() => p.actions.menu(p.card, p.column)}>
        <CardTile
          card={p.card}
          cellId={p.card.id}
          lines={faceFieldLines(p.card, p.faceFields, p.fields ?? [])}
          emphasized={p.emphasized}
          image={p.image}
          highlighted={p.highlighted}
          dragging={p.dragging}
          tabIndex={p.tabIndex}
          {...dragAction('card-in-board', 'card-to-board')}
          draggable
          onDragStart={(e) => p.actions.dragStart(e, p.card.id)}
          onDragEnd={p.actions.dragEnd}
          onOpen={() => p.actions.open(p.card.id)}
          onFocus={() => !p.highlighted && p.actions.focus(p.card.id)}
          onDelete={() => p.actions.menu(p.card, p.column).deleteCard()}
        />
      </CardMenu>
    </div>
  );
});

function DropBar({ last }: { last?: boolean }) {
  return <div aria-hidden className={mergeClassNames('pointer-events-none absolute inset-x-1 h-0.5 rounded-full bg-accent', last ? 'relative' : '-top-1.5')} />;
}

function AddColumnButton({ ctx, section }: { ctx: ViewContext; section: string | null }) {
  return (
    <button
      type="button"
      onClick={() => ctx.controller.setDialog({ kind: 'new-column', section })}
      className="flex h-11 w-[var(--swimlane-width)] shrink-0 items-center justify-center gap-1.5 rounded-xl border border-dashed border-line text-sm text-ink-muted hover:border-accent/60 hover:bg-hover/50 hover:text-ink"
    >
      <Plus aria-hidden className="size-4" /> Add column
    </button>
  );
}

function ColumnRow({ ctx, ids, section }: { ctx: ViewContext; ids: string[]; section: string | null }) {
  const present = ids.filter((id) => ctx.board.columns.some((c) => c.id === id));
  return (
    <div className="flex items-start gap-3">
      {present.map((id, i) => (
        <ColumnView key={id} ctx={ctx} columnId={id} position={i} rowLength={present.length} />
      ))}
      <AddColumnButton ctx={ctx} section={section} />
    </div>
  );
}

function SectionName({ ctx, node }: { ctx: ViewContext; node: SectionNode }) {
  const { value, setValue, commit } = useLeftText('boardSection', node.name, (name) =>
    ctx.controller.run(() => ctx.props.backend.renameSection(ctx.board.id, node.id, name)),
  );
  return (
    <input
      aria-label="Section name"
      placeholder="Untitled section"
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
      onBlur={commit}
      className="w-72 min-w-[8rem] max-w-full rounded-md bg-transparent px-1.5 py-0.5 text-sm font-semibold text-ink outline-none placeholder:text-ink-faint hover:bg-hover/60 focus:bg-surface focus:ring-1 focus:ring-accent"
    />
  );
}

function SectionFrame({ ctx, node, depth }: { ctx: ViewContext; node: SectionNode; depth: number }) {
  const { props, controller, board } = ctx;
  const name = sectionDisplayName(node);
  const collapsed = props.session.collapsedSectionIds.includes(node.id);
  const toggle = () =>
    props.onUpdateSession((s) => ({
      ...s,
      collapsedSectionIds: collapsed ? s.collapsedSectionIds.filter((id) => id !== node.id) : [...s.collapsedSectionIds, node.id],
    }));
  const act = (label: string, title: string, call: () => Promise<import('../native/types').WorkspaceState>) => (
    <Button size="sm" aria-label={label} onClick={() => void controller.run(call)}>
      {title}
    </Button>
  );
  return (
    <section id={`section-${node.id}`} aria-label={`Section ${name}`} className="group/section rounded-2xl border border-line/70 bg-surface/30 p-3">
      <header className="mb-2 flex flex-wrap items-center gap-1">
        <Button size="icon" className="size-7" aria-label={`${collapsed ? 'Expand' : 'Collapse'} ${name}`} aria-expanded={!collapsed} onClick={toggle}>
          {collapsed ? <ChevronRight /> : <ChevronDown />}
        </Button>
        <SectionName ctx={ctx} node={node} />
        <div className="flex shrink-0 gap-0.5 opacity-0 transition-opacity focus-within:opacity-100 group-hover/section:opacity-100">
          {act('Add section above', 'Above', () => props.backend.insertSection(board.id, node.id, true))}
          {act('Add section below', 'Below', () => props.backend.insertSection(board.id, node.id, false))}
          {act('Delete section', 'Delete', () => props.backend.deleteSection(board.id, node.id))}
        </div>
      </header>
      {!collapsed &&
        (node.children.type === 'columns' ? (
          <div className="flex flex-col gap-3">
            <ColumnRow ctx={ctx} ids={node.children.columnIds} section={node.id} />
            {mayTakeChild(node, depth) && (
              <button
                type="button"
                aria-label="Add subsection"
                onClick={() => void controller.run(() => props.backend.insertChildSection(board.id, node.id))}
                className="h-9 w-56 rounded-lg border border-dashed border-line text-sm text-ink-muted hover:border-accent/60 hover:text-ink"
              >
                Add subsection
              </button>
            )}
          </div>
        ) : (
          <div className="flex flex-col gap-3 pl-3">
            {node.children.items.map((item) => (
              <SectionFrame key={item.id} ctx={ctx} node={item} depth={depth + 1} />
            ))}
          </div>
        ))}
    </section>
  );
}

const ZoomControls = memo(function ZoomControls({ zoom, onZoom }: { zoom: number; onZoom: (zoom: number) => void }) {
  return (
    // A board narrowed by the panels beside it wraps the controls rather than letting them run
    // over its neighbours.
    <div role="group" aria-label="Zoom" className="flex shrink-0 flex-wrap items-center justify-end gap-0.5 border-t border-line/60 px-3 py-0.5">
      <Button size="icon" className="size-7" aria-label="Zoom out" title="Zoom out" onClick={() => onZoom(stepZoom(zoom, -1))}>
        <ZoomOut />
      </Button>
      <span className="w-11 text-center text-[12px] tabular-nums text-ink-muted">{zoomReadout(zoom)}</span>
      <Button size="icon" className="size-7" aria-label="Zoom in" title="Zoom in" onClick={() => onZoom(stepZoom(zoom, 1))}>
        <ZoomIn />
      </Button>
      <Button size="icon" className="size-7" aria-label="Reset zoom" title="Reset zoom" onClick={() => onZoom(1)}>
        <RotateCcw />
      </Button>
    </div>
  );
});

export function KanbanBoard(props: KanbanBoardProps) {
  const { project, session } = props;
  const controller = useBoardController(props.backend, project, props.board, props);
  const board = controller.shown;
  const [draggingCard, setDraggingCard] = useState<string | null>(null);
  const [newCardColumn, setNewCardColumn] = useState<string | null>(null);
  const justDragged = useRef(0);
  const view = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const scaled = useRef<HTMLDivElement>(null);
  const zoom = clampZoom(session.boardZoom);
  const listMode = session.boardDisplayMode === 'list';
  const setZoom = useLatestCallback((value: number) => props.onUpdateSession((s) => ({ ...s, boardZoom: clampZoom(value) })));

  const columns = useMemo(() => readingOrder(board), [board]);
  const grid = useMemo(() => keyGridOf(columns), [columns]);
  const tabStop = tabStopOf(grid, controller.highlight);
  const live = useRef({ grid, columns, controller, newCardColumn, listMode, board, backend: props.backend });
  live.current = { grid, columns, controller, newCardColumn, listMode, board, backend: props.backend };
  const focusLater = useCellFocusWaits();
  const tileActions = useMemo<TileActions>(
    () => ({
      menu: (card, column) => live.current.controller.menuActions(card, column, { face: true }),
      dragStart: (e, card) => {
        writeCardPayload(e.dataTransfer, { card, fromBoard: live.current.board.id });
        e.dataTransfer.effectAllowed = 'move';
        setDraggingCard(card);
      },
      dragEnd: () => {
        setDraggingCard(null);
        justDragged.current = Date.now();
      },
      open: (card) => {
        if (Date.now() - justDragged.current < 300) return;
        live.current.controller.setHighlight(card);
        live.current.controller.openCard(card);
      },
      focus: (card) => live.current.controller.setHighlight(card),
    }),
    [],
  );
  const columnActions = useMemo<ColumnActions>(
    () => ({
      move: (column, to) => {
        const { controller, backend, board } = live.current;
        void controller.run(() => backend.reorderColumn(board.id, column, to));
      },
      rename: (column, name) => live.current.controller.setDialog({ kind: 'rename-column', column, name }),
      remove: (column, name) => live.current.controller.setDialog({ kind: 'delete-column', column, name }),
    }),
    [],
  );

  // A drag ends for the board wherever it is dropped: a tile dropped in another column is drawn
  // anew there and its old element, the one the end of the drag would reach, is gone.
  useEffect(() => {
    if (draggingCard === null) return;
    const end = () => {
      setDraggingCard(null);
      justDragged.current = Date.now();
    };
    window.addEventListener('drop', end, true);
    window.addEventListener('dragend', end, true);
    return () => {
      window.removeEventListener('drop', end, true);
      window.removeEventListener('dragend', end, true);
    };
  }, [draggingCard]);

  // The key grid: arrows, Home and End move the highlight, Enter or Space opens what it rests on,
  // and the card-moving keys (keyGrid.ts) move the highlighted card within its column and across
  // columns, as a drag does. Only keys pressed on a cell, or on nothing, are the grid's.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { grid, columns, controller, listMode } = live.current;
      if (listMode || e.defaultPrevented || controller.dialogOpen) return;
      if (!keyIsTheBoards(e.target) || document.querySelector('[role="dialog"]')) return;
      const onCell = e.target instanceof Element && !!e.target.closest('[data-cell-id]');
      const moveKey = cardMoveKeyOf(e);
      if (moveKey) {
        const card = controller.highlight;
        if (!card || card.startsWith('new:')) return;
        e.preventDefault();
        const to = keyMoveTarget(columns, card, moveKey);
        if (!to) return;
        // The tile is drawn anew (or its element moved, which drops the focus) when the move is
        // shown and again when the project answers: it takes the focus back after each.
        const wanted = () => live.current.controller.highlight === card;
        focusLater(card, wanted);
        void controller.moveWithin(card, to.column, to.index).then(() => focusLater(card, wanted));
        return;
      }
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      if (isGridKey(e.key)) {
        const next = moveInGrid(grid, controller.highlight, e.key);
        if (next === null) return;
        e.preventDefault();
        controller.setHighlight(next);
        return;
      }
      // A cell opens itself; with nothing focused the keys open the highlighted cell.
      if ((e.key === 'Enter' || e.key === ' ') && controller.highlight && !onCell) {
        e.preventDefault();
        const cell = controller.highlight;
        if (cell.startsWith('new:')) setNewCardColumn(cell.slice(4));
        else live.current.controller.openCard(cell);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [props, focusLater]);

  // The highlighted cell takes the focus; the wait stops when the highlight moves on or the board
  // is shown as a list.
  useEffect(() => {
    const cell = controller.highlight;
    if (cell && !listMode) return focusLater(cell, () => live.current.controller.highlight === cell);
  }, [controller.highlight, listMode, focusLater]);

  // A highlighted card that leaves the board (an undo, another window) hands the highlight, and
  // with it the focus, to the cell that now stands in its place. One that stays but is drawn anew
  // elsewhere (an undone move) takes back the focus its old element lost. Done before the page is
  // drawn: a frame between would find the board's Tab stop still on its first cell, and a focus
  // handed back then (a menu closing) would take the highlight there.
  const previousGrid = useRef(grid);
  useLayoutEffect(() => {
    const before = previousGrid.current;
    previousGrid.current = grid;
    const gone = controller.highlight;
    if (!gone) return;
    if (grid.some((cells) => cells.includes(gone))) {
      // The highlight as it is by then: a card just made takes it from the slot that made it.
      if (before === grid || listMode) return;
      return returnFocusWhenSettled(() => {
        const cell = live.current.controller.highlight;
        return cell ? cellElement(cell) : null;
      });
    }
    const next = cellInPlaceOf(before, grid, gone);
    if (next) controller.setHighlight(next);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a change of the board's cells counts
  }, [grid]);

  // Where the focus rests on the board when what held it has gone (a dialog closed, a card left):
  // the board's one Tab stop.
  useFocusRestingPlace(useCallback(() => (listMode ? null : (scaled.current?.querySelector<HTMLElement>('[data-cell-id][tabindex="0"]') ?? null)), [listMode]));

  // Ctrl or Meta with the wheel zooms; the listener is not passive so that it can stop the scroll.
  useEffect(() => {
    const element = scroller.current;
    if (!element || listMode) return;
    const onWheel = (e: WheelEvent) => {
      const step = wheelZoomStep(e);
      if (step === null) return;
      e.preventDefault();
      props.onUpdateSession((s) => ({ ...s, boardZoom: stepZoom(s.boardZoom, step) }));
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, [props, listMode]);

  // A column is never taller than the board's visible height, so that a long column scrolls in
  // its own list and draws only the tiles near its visible part. The bound is written before the
  // columns measure themselves, and follows the board's size and zoom.
  useLayoutEffect(() => {
    const element = scroller.current;
    const content = scaled.current;
    if (!element || !content || listMode) return;
    const bound = () => content.style.setProperty('--board-column-height', `${Math.max(COLUMN_MIN_HEIGHT, element.clientHeight / zoom - BOARD_PADDING * 2)}px`);
    bound();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(bound);
    observer.observe(element);
    return () => observer.disconnect();
  }, [zoom, listMode]);

  // Beside a board narrower than the rail and a column, the rail would leave the board a strip:
  // it is hidden there (set before the view is drawn, and as the view's width follows the
  // window and the panels beside it).
  useLayoutEffect(() => {
    const element = view.current;
    if (!element || listMode || typeof ResizeObserver === 'undefined') return;
    const fit = () => element.toggleAttribute('data-no-rail-room', element.clientWidth < RAIL_ROOM);
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [listMode]);

  const cardsById = useCardLookup(project.cards);
  const ctx: ViewContext = { props, controller, board, draggingCard, setDraggingCard, justDragged, newCardColumn, setNewCardColumn, cardsById, tileActions, columnActions, tabStop, focusCellLater: focusLater };
  const real = hasRealSectionTree(board);
  const canvas = canvasStyle(board.settings.background, (path) => cardImageUrl(props.projectRoot, path));

  let content: ReactNode;
  if (listMode) content = <ListView {...props} controller={controller} board={board} scroller={scroller} />;
  else if (!real) {
    const root = board.sections;
    const ids = root && root.children.type === 'columns' ? root.children.columnIds : board.columns.map((c) => c.id);
    content = <ColumnRow ctx={ctx} ids={ids} section={null} />;
  } else
    content = (
      // As wide as the widest section's columns and at least the board: every frame encloses its
      // columns, and the frames stand one width.
      <div className="flex w-max min-w-full flex-col gap-4">
        {topLevelSections(board.sections!).map((node) => (
          <SectionFrame key={node.id} ctx={ctx} node={node} depth={node === board.sections ? 1 : 2} />
        ))}
      </div>
    );

  return (
    <div ref={view} data-workspace-view="board" className="relative flex h-full min-h-0" style={canvas}>
      {real && !listMode && (
        <SectionRail
          project={project}
          board={board}
          onExpandPath={(ids) => props.onUpdateSession((s) => ({ ...s, collapsedSectionIds: s.collapsedSectionIds.filter((id) => !ids.includes(id)) }))}
          onSelectCard={(card) => controller.setHighlight(card)}
        />
      )}
      {/* The zoom sits in a strip of its own under the board, so that it covers none of its buttons. */}
      <div className="flex min-w-0 flex-1 flex-col">
        <div ref={scroller} data-board-scroll className="min-h-0 min-w-0 flex-1 overflow-auto">
          {listMode ? (
            content
          ) : (
            <div
              ref={scaled}
              style={{ transform: `scale(${zoom})`, transformOrigin: '0 0', width: `${100 / zoom}%`, height: `${100 / zoom}%` }}
              className="p-4"
              aria-label={`${board.name} board`}
            >
              {content}
            </div>
          )}
        </div>
        {!listMode && <ZoomControls zoom={zoom} onZoom={setZoom} />}
      </div>
      {controller.dialogs}
    </div>
  );
}

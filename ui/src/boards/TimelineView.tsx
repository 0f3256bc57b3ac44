// The timeline view: a board's labels and cards in order, as one list or one row of periods,
// reordered by dragging or with buttons, with labels, new and existing cards, a field filter,
// zoom and a detail panel for the open card.
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  CalendarDays,
  ChevronDown,
  ChevronUp,
  Columns3,
  Funnel,
  ListPlus,
  MessagesSquare,
  Pencil,
  Plus,
  RotateCcw,
  Rows3,
  Scan,
  X,
  ZoomIn,
  ZoomOut,
} from 'lucide-react';
import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../native/backend';
import { useCardOpening } from './cardOpening';
import { useShortcut } from '../kit/ShortcutBindings';
import { runWorkspaceCommand } from '../native/commandRunner';
import type { WorkspaceState } from '../native/types';
import { CardEditor, type CardEditorHost } from '../editor/CardEditor';
import { neighbours } from './readingOrder';
import { Button } from '../kit/Button';
import { whileBusy } from '../kit/busyControl';
import { Buttons, ModalDialog } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { cardImageUrl } from './CardTile';
import { NamePrompt } from './dialogs';
import {
  beforeIdOfSlot,
  buttonMoves,
  filterValues,
  filterableFields,
  greyedByFilter,
  itemId,
  labelBefore,
  periodGroups,
  slotMove,
  storyDateText,
  type Move,
} from './timeline';
import { bodyText, cardDisplayTitle, faceFieldLines, faceStyle, preview, shownImage } from './tileText';
import type { BoardRecord, CardRecord, ProjectRecord, TimelineFieldFilter, TimelineItem } from '../native/records';
import { DEFAULT_ZOOM, clampZoom, fitZoom, stepZoom, wheelZoomStep, zoomReadout } from './zoom';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';
import { useCardLookup } from '../kit/cardLookup';
import { sameItems, useKeptWhileEqual } from '../kit/latest';
import { drawnTiles, firstInSight, useTileWindow, type TileAxis } from './tileWindow';
import { returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import { closeOnEscape } from '../kit/sideFocus';
import { useFlushCommit } from '../kit/draftFlushes';
import { slotKeyboardCoordinates } from './slotKeys';
import { dragAction } from '../kit/dragActions';

export interface TimelineViewProps {
  backend: Backend;
  project: ProjectRecord;
  projectRoot: string;
  board: BoardRecord;
  onError: (message: string | null) => void;
  onDiscussTimeline?: (boardId: string) => void;
  /** The shell's card editor callbacks for the card edited in the panel. */
  editorHost: CardEditorHost;
  showEditorToolbar?: boolean;
  /** The cards open as tabs of this board, and how to bring one of those tabs forward. */
  openCardIds?: readonly string[];
  onActivateTab?: (cardId: string) => void;
  /** Hands the shell the open card's previous and next card (and the move), or nothing. */
  onRegisterNavigation?: (navigation: { previousId: string | null; nextId: string | null; navigate: (cardId: string) => void } | null) => void;
  /** A card the shell asks the view to show, and how the view tells that it has. */
  requestedCardId?: string | null;
  onRequestedCardHandled?: () => void;
}

type Dialog = { kind: 'label'; before: string | null } | { kind: 'new-card' } | { kind: 'add-existing' } | { kind: 'filter' };

export type TimelineOrientation = 'vertical' | 'horizontal';

/** Each orientation of the chronology: its toolbar button, and the way its entries run in the region. */
export const TIMELINE_ORIENTATIONS: Record<TimelineOrientation, { label: string; icon: ReactNode; axis: TileAxis }> = {
  vertical: { label: 'Vertical', icon: <Rows3 />, axis: 'down' },
  horizontal: { label: 'Horizontal', icon: <Columns3 />, axis: 'across' },
};

const handleId = (item: TimelineItem) => `${item.kind}:${itemId(item)}`;

function Slot({ index, items, vertical, onAddLabel }: { index: number; items: TimelineItem[]; vertical: boolean; onAddLabel: (slot: number) => void }) {
  const { setNodeRef, isOver } = useDroppable({ id: `slot:${index}`, data: { index } });
  const before = items[index];
  const after = items[index - 1];
  const [nativeOver, setNativeOver] = useState(false);
  return (
    <div
      ref={setNodeRef}
      data-testid="timeline-insertion-slot"
      {...dragAction('timeline-order')}
      data-slot-index={index}
      data-before-label={before?.kind === 'label' ? before.text : undefined}
      data-after-label={after?.kind === 'label' ? after.text : undefined}
      onDragOver={(e) => {
        if (!e.dataTransfer.types.includes('text/plain')) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'move';
        setNativeOver(true);
      }}
      onDragLeave={() => setNativeOver(false)}
      onDrop={(e) => {
        setNativeOver(false);
        e.preventDefault();
        e.currentTarget.dispatchEvent(new CustomEvent('timeline-native-drop', { bubbles: true, detail: { slot: index, text: e.dataTransfer.getData('text/plain') } }));
      }}
      className={mergeClassNames('group/slot relative flex shrink-0 items-center justify-center', vertical ? 'h-4 w-full' : 'h-full min-h-16 w-4')}
    >
      <div className={mergeClassNames('rounded-full transition-colors', vertical ? 'h-0.5 w-full' : 'h-full w-0.5', isOver || nativeOver ? 'bg-accent' : 'bg-transparent')} />
      <button
        type="button"
        aria-label={`Add label at position ${index + 1}`}
        title="Add label here"
        onClick={() => onAddLabel(index)}
        className="absolute z-10 flex size-5 items-center justify-center rounded-full border border-line bg-raised text-ink-muted opacity-0 shadow-sm hover:text-accent focus-visible:opacity-100 group-hover/slot:opacity-100"
      >
        <Plus aria-hidden className="size-3" />
      </button>
    </div>
  );
}

function Handle({ item, label }: { item: TimelineItem; label: string }) {
  const { attributes, listeners, setNodeRef, isDragging } = useDraggable({ id: handleId(item), data: { kind: item.kind, id: itemId(item) } });
  return (
    <button
      ref={setNodeRef}
      type="button"
      aria-label={label}
      {...attributes}
      {...listeners}
      {...dragAction('timeline-order')}
      draggable
      onDragStart={(e) => {
        e.dataTransfer.setData('text/plain', JSON.stringify({ kind: item.kind, id: itemId(item) }));
        e.dataTransfer.effectAllowed = 'move';
      }}
      onClick={(e) => e.stopPropagation()}
      className={mergeClassNames('cursor-grab touch-none rounded px-0.5 text-ink-faint hover:text-ink', isDragging && 'opacity-35')}
    >
      ⋮⋮
    </button>
  );
}

export function TimelineView(props: TimelineViewProps) {
  const { backend, project, board } = props;
  const opening = useCardOpening();
  const timeline = board.timeline ?? {};
  const items: TimelineItem[] = timeline.items ?? [];
  const orientation: TimelineOrientation = timeline.orientation === 'horizontal' ? 'horizontal' : 'vertical';
  const vertical = orientation === 'vertical';
  const zoom = typeof timeline.zoom === 'number' ? timeline.zoom : DEFAULT_ZOOM;
  const filter = timeline.fieldFilter ?? null;
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [openCard, setOpenCard] = useState<string | null>(null);
  const [back, setBack] = useState<{ cardId: string; scrollTop: number }[]>([]);
  const [switching, setSwitching] = useState(false);
  const panelSave = useRef<(() => Promise<void>) | null>(null);
  const [editingLabel, setEditingLabel] = useState<{ id: string; text: string } | null>(null);
  const [announcement, setAnnouncement] = useState('');
  const [dragging, setDragging] = useState<{ kind: string; id: string } | null>(null);
  const region = useRef<HTMLDivElement>(null);
  // The arrow keys take a dragged item to the nearest slot their way, past the two beside it.
  const itemsNow = useRef(items);
  itemsNow.current = items;
  const [keyMoves] = useState(() =>
    slotKeyboardCoordinates((active, slot) => {
      const from = itemsNow.current.findIndex((item) => handleId(item) === active);
      const index = Number(String(slot).slice('slot:'.length));
      return index === from || index === from + 1;
    }),
  );
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: keyMoves }),
  );
  const cardsById = useCardLookup(project.cards, 'first');
  const cardOf = (id: string) => cardsById.get(id);
  const cardItems = items.filter((i): i is { kind: 'card'; cardId: string } => i.kind === 'card');
  const buttonMove = useMemo(() => buttonMoves(items), [items]);

  const run = (call: () => Promise<WorkspaceState>) => runWorkspaceCommand(call, setWorkspace, props.onError);
  // A period's label is renamed as its input is left, or as the window goes with the input open
  // (once: the name last sent for the label is not sent again).
  const labelSent = useRef<string | null>(null);
  const renameLabel = (id: string, text: string) => {
    const label = items.find((item) => item.kind === 'label' && item.id === id);
    if (!text || label?.kind !== 'label' || text === label.text || labelSent.current === `${id}\n${text}`) return;
    labelSent.current = `${id}\n${text}`;
    void run(() => backend.renameTimelineLabel(board.id, id, text));
  };
  const labelTyped = useRef(editingLabel);
  labelTyped.current = editingLabel;
  useFlushCommit('timelineLabel', () => labelTyped.current && renameLabel(labelTyped.current.id, labelTyped.current.text.trim()));
  const sendView = (change: { orientation?: TimelineOrientation; zoom?: number; fieldFilter?: TimelineFieldFilter | null }) =>
    run(() =>
      backend.updateTimelineView(
        board.id,
        change.orientation ?? timeline.orientation ?? 'vertical',
        change.zoom ?? zoom,
        'fieldFilter' in change ? change.fieldFilter : filter,
      ),
    );

  // Ctrl or Meta with the wheel zooms the timeline; each counted turn sends one change.
  const live = useRef({ zoom, sendView });
  live.current = { zoom, sendView };
  useEffect(() => {
    const element = region.current;
    if (!element) return;
    const onWheel = (e: WheelEvent) => {
      const step = wheelZoomStep(e);
      if (step === null) return;
      e.preventDefault();
      void live.current.sendView({ zoom: stepZoom(live.current.zoom, step) });
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);

  useEffect(() => {
    if (openCard && !cardOf(openCard)) closePanel();
  });

  const titleOf = (id: string) => {
    const card = cardOf(id);
    return card && card.title.trim() ? card.title.trim() : 'Card';
  };
  const itemElement = (id: string) => document.querySelector<HTMLElement>(`[data-timeline-item-id="${CSS.escape(id)}"]`);
  const focusItem = (id: string) => requestAnimationFrame(() => itemElement(id)?.focus());
  // Where the focus rests when what held it has gone: the first item in sight, or New card on an empty timeline.
  const newCardButton = useRef<HTMLButtonElement>(null);
  const axis = TIMELINE_ORIENTATIONS[orientation].axis;
  useFocusRestingPlace(useCallback(() => firstInSight(region.current, '[data-timeline-item-id]', axis) ?? newCardButton.current, [axis]));

  const send = async (move: Move, byButton: -1 | 1 | null) => {
    if (!move) return;
    const state = await run(() =>
      move.kind === 'card' ? backend.moveTimelineCard(board.id, move.id, move.before) : backend.moveTimelinePeriod(board.id, move.id, move.before),
    );
    if (!state) return;
    const label = items.find((i) => i.kind === 'label' && i.id === move.id) as { text: string } | undefined;
    const name = move.kind === 'card' ? titleOf(move.id) : `${label?.text || 'Period'} period`;
    setAnnouncement(`${name} moved.`);
    focusItem(move.id);
    if (byButton !== null && state.kind === 'project-open') {
      const direction = byButton < 0 ? 'earlier' : 'later';
      const after = state.project.boards.find((b) => b.id === board.id)?.timeline?.items ?? [];
      if (move.kind === 'card') {
        const at = after.findIndex((i) => i.kind === 'card' && i.cardId === move.id);
        setAnnouncement(`${titleOf(move.id)} moved ${direction} to ${labelBefore(after, at)}.`);
      } else setAnnouncement(`${label?.text || 'Period'} period moved ${direction}.`);
    }
  };

  const onDragStart = (e: DragStartEvent) => setDragging((e.active.data.current as { kind: string; id: string }) ?? null);
  const onDragEnd = (e: DragEndEvent) => {
    setDragging(null);
    const slot = (e.over?.data.current as { index?: number } | undefined)?.index;
    const data = e.active.data.current as { kind: string; id: string } | undefined;
    if (slot === undefined || !data) return;
    const from = items.findIndex((i) => i.kind === data.kind && itemId(i) === data.id);
    void send(slotMove(items, from, slot), null);
  };
  // The browser's own drag and drop on the handles, for drags the pointer sensor did not take.
  const onNativeDrop = (detail: { slot: number; text: string }) => {
    let data: unknown;
    try {
      data = JSON.parse(detail.text);
    } catch {
      return;
    }
    const { kind, id } = (data ?? {}) as { kind?: unknown; id?: unknown };
    if ((kind !== 'card' && kind !== 'label') || typeof id !== 'string') return;
    const from = items.findIndex((i) => i.kind === kind && itemId(i) === id);
    if (from >= 0) void send(slotMove(items, from, detail.slot), null);
  };
  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = listRef.current;
    if (!element) return;
    const handler = (e: Event) => onNativeDrop((e as CustomEvent).detail);
    element.addEventListener('timeline-native-drop', handler);
    return () => element.removeEventListener('timeline-native-drop', handler);
  });

  // The open card: from a tile (its tab when it has one), followed from inside the panel (with
  // the way back), or the previous and next card of the timeline after the open one has saved.
  const order = useMemo(() => cardItems.map((i) => i.cardId), [cardItems]);
  const around = openCard ? neighbours(order, openCard) : null;
  const cardsOffTimeline = () => {
    const placed = new Set(order);
    return project.cards.filter((c) => !placed.has(c.id));
  };
  const scrollTileIntoView = (id: string) =>
    requestAnimationFrame(() => document.querySelector(`[data-timeline-card-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
  const closePanel = () => {
    // The focus goes back to the card's tile (the one that opened it) when the panel took it.
    const tile = openCard;
    setOpenCard(null);
    setBack([]);
    if (tile) returnFocusWhenSettled(() => itemElement(tile));
  };
  const openFromTile = (id: string) => {
    if (props.openCardIds?.includes(id) && props.onActivateTab) return props.onActivateTab(id);
    setBack([]);
    setQuietCard(null);
    setOpenCard(id);
  };
  const follow = (id: string) => {
    if (!cardOf(id)) return;
    if (openCard) setBack((stack) => [...stack, { cardId: openCard, scrollTop: region.current?.scrollTop ?? 0 }]);
    setOpenCard(id);
    if (order.includes(id)) scrollTileIntoView(id);
  };
  const goBack = () => {
    const last = back[back.length - 1];
    if (!last) return;
    setBack(back.slice(0, -1));
    setOpenCard(last.cardId);
    requestAnimationFrame(() => region.current && (region.current.scrollTop = last.scrollTop));
  };
  const switchLive = useRef({ switching, openCard, onError: props.onError });
  switchLive.current = { switching, openCard, onError: props.onError };
  const switchCard = useCallback(
    async (target: string | null) => {
      if (!target || switchLive.current.switching) return;
      setSwitching(true);
      switchLive.current.switching = true;
      try {
        await panelSave.current?.();
      } catch (failure) {
        switchLive.current.onError(messageOf(failure));
        return;
      } finally {
        setSwitching(false);
        switchLive.current.switching = false;
      }
      setOpenCard(target);
      scrollTileIntoView(target);
    },
    [],
  );
  // Alt+ArrowUp and Alt+ArrowDown (unless changed) go along the timeline while there is a card
  // that way; otherwise the key passes on.
  useShortcut('editor.previous-card', () => (around?.previous ? void switchCard(around.previous) : false));
  useShortcut('editor.next-card', () => (around?.next ? void switchCard(around.next) : false));

  // A card the shell asks for: its tab when it has one, else the panel; then its tile (or the
  // panel when it is not on the timeline) takes the focus, scrolled into view.
  const requested = props.requestedCardId ?? null;
  // A card opened on request leaves the focus to its tile: its editor does not take it.
  const [quietCard, setQuietCard] = useState<string | null>(null);
  const requestLive = useRef({ onHandled: props.onRequestedCardHandled, openCardIds: props.openCardIds, onActivateTab: props.onActivateTab });
  requestLive.current = { onHandled: props.onRequestedCardHandled, openCardIds: props.openCardIds, onActivateTab: props.onActivateTab };
  const requestedExists = !!requested && cardsById.has(requested);
  useEffect(() => {
    if (!requested || !requestedExists) return;
    const { openCardIds, onActivateTab } = requestLive.current;
    if (openCardIds?.includes(requested) && onActivateTab) {
      onActivateTab(requested);
      requestLive.current.onHandled?.();
      return;
    }
    setBack([]);
    setOpenCard(requested);
    setQuietCard(requested);
    let handle = requestAnimationFrame(() => {
      handle = requestAnimationFrame(() => {
        const tile = document.querySelector<HTMLElement>(`[data-timeline-card-id="${CSS.escape(requested)}"]`);
        const target = tile ?? document.querySelector<HTMLElement>('[data-timeline-panel]');
        target?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        target?.focus({ preventScroll: true });
        requestLive.current.onHandled?.();
      });
    });
    return () => cancelAnimationFrame(handle);
  }, [requested, requestedExists]);

  const register = props.onRegisterNavigation;
  useEffect(() => {
    if (!register) return;
    register(around ? { previousId: around.previous, nextId: around.next, navigate: (id) => void switchCard(id) } : null);
  }, [register, around?.previous, around?.next, openCard, switchCard]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => () => register?.(null), [register]);
  const panelHost = useMemo<CardEditorHost>(
    () => ({
      ...props.editorHost,
      onNavigateCard: follow,
      onRegisterSave: (save) => {
        panelSave.current = save;
        props.editorHost.onRegisterSave?.(save);
      },
      // The timeline's toolbar carries Previous and Next card for the panel.
      cardNavigation: null,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.editorHost, openCard],
  );

  const tile = (item: { kind: 'card'; cardId: string }, at: number) => {
    const card = cardOf(item.cardId);
    if (!card) return null;
    const face = faceStyle(card);
    const title = cardDisplayTitle(card);
    const greyed = greyedByFilter(card, filter);
    const image = shownImage(card, board);
    const earlier = buttonMove(at, -1);
    const later = buttonMove(at, 1);
    const open = () => openFromTile(card.id);
    return (
      <div
        key={card.id}
        role="button"
        tabIndex={0}
        data-timeline-card-id={card.id}
        data-card-id={card.id}
        data-timeline-item-id={card.id}
        data-filtered={greyed ? 'true' : 'false'}
        aria-current={openCard === card.id || undefined}
        onClick={open}
        onKeyDown={(e) => {
          if ((e.key === 'Enter' || e.key === ' ') && e.target === e.currentTarget) {
            e.preventDefault();
            open();
          }
        }}
        style={{ background: face.background, borderColor: face.borderColor, color: face.color }}
        className={mergeClassNames(
          'group/tile relative flex cursor-pointer flex-col gap-1 rounded-lg border border-line/70 p-3 text-sm shadow-sm outline-none focus-visible:ring-2 focus-visible:ring-accent',
          !vertical && 'w-[17.5rem] max-w-[17.5rem]',
          openCard === card.id && 'ring-2 ring-accent',
          greyed && 'opacity-40',
          !face.color && 'text-ink',
        )}
      >
        {image && <img alt="" src={cardImageUrl(props.projectRoot, image)} className="max-h-16 w-full rounded object-cover" />}
        <div className="flex items-start gap-1.5">
          <Handle item={item} label={`Move ${title.text}`} />
          <span className={mergeClassNames('min-w-0 flex-1 font-medium leading-snug', title.placeholder && 'italic opacity-70')}>{title.text}</span>
          <span className="flex shrink-0 opacity-0 transition-opacity focus-within:opacity-100 group-hover/tile:opacity-100">
            <Button size="icon" className="size-6" aria-label="Move earlier" title="Move earlier" disabled={!earlier} onClick={(e) => (e.stopPropagation(), void send(earlier, -1))}>
              {vertical ? <ArrowUp /> : <ArrowLeft />}
            </Button>
            <Button size="icon" className="size-6" aria-label="Move later" title="Move later" disabled={!later} onClick={(e) => (e.stopPropagation(), void send(later, 1))}>
              {vertical ? <ArrowDown /> : <ArrowRight />}
            </Button>
          </span>
          <Button
            size="icon"
            className="size-6 shrink-0"
            aria-label={`Remove ${title.text} from Timeline`}
            title="Remove from Timeline"
            onClick={async (e) => {
              e.stopPropagation();
              // The item after it takes the focus, else the one before it, else the view's resting place.
              const neighbour = items[at + 1] ?? items[at - 1];
              if (!(await run(() => backend.unplaceCard(board.id, card.id)))) return;
              if (openCard === card.id) closePanel();
              setAnnouncement(`${titleOf(card.id)} removed from Timeline.`);
              returnFocusWhenSettled(() => (neighbour ? itemElement(itemId(neighbour)) : null));
            }}
          >
            <X />
          </Button>
        </div>
        {((text) => text && <p className={mergeClassNames('line-clamp-2 whitespace-pre-line text-[13px]', face.color ? 'opacity-85' : 'text-ink-muted')}>{text}</p>)(preview(card.title, bodyText(card)))}
        {faceFieldLines(card, board.settings.cardFaceFields, project.fields ?? []).map((line) => (
          <span key={line.key} className={mergeClassNames('text-[12px]', board.settings.emphasizedFields.includes(line.key) && 'font-semibold')}>
            {line.text}
          </span>
        ))}
        <span className={mergeClassNames('flex items-center gap-1 text-[12px]', !face.color && 'text-ink-muted')}>
          <CalendarDays aria-hidden className="size-3.5" />
          {storyDateText(project, card)}
        </span>
      </div>
    );
  };

  const heading = (item: { kind: 'label'; id: string; text: string }, at: number) => {
    const earlier = buttonMove(at, -1);
    const later = buttonMove(at, 1);
    const count = (() => {
      let n = 0;
      for (let i = at + 1; i < items.length && items[i].kind === 'card'; i += 1) n += 1;
      return n;
    })();
    const editing = editingLabel?.id === item.id;
    const finish = (commit: boolean) => {
      const text = editingLabel?.text.trim() ?? '';
      setEditingLabel(null);
      focusItem(item.id);
      if (commit) renameLabel(item.id, text);
    };
    return (
      <div key={item.id} tabIndex={0} data-timeline-item-id={item.id} className={mergeClassNames('group/label flex items-center gap-1.5 rounded-md py-1 outline-none focus-visible:ring-2 focus-visible:ring-accent', !vertical && 'flex-wrap')}>
        <Handle item={item} label={`Move period ${item.text}`} />
        {editing ? (
          <input
            autoFocus
            aria-label="Timeline label"
            value={editingLabel!.text}
            onChange={(e) => setEditingLabel({ id: item.id, text: e.target.value })}
            onBlur={() => finish(true)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') finish(true);
              if (e.key === 'Escape') finish(false);
            }}
            className="h-7 min-w-0 flex-1 rounded-md border border-accent bg-surface px-2 text-sm font-semibold text-ink outline-none"
          />
        ) : (
          <h3 className={mergeClassNames('min-w-0 text-sm font-semibold uppercase tracking-wide text-ink', vertical ? 'truncate' : 'order-first w-full break-words')}>{item.text}</h3>
        )}
        <span className="sr-only">{count} cards in period</span>
        <Button size="icon" className="size-6" aria-label={`Rename ${item.text}`} title="Rename label" onClick={() => {
            labelSent.current = null;
            setEditingLabel({ id: item.id, text: item.text });
          }}>
          <Pencil />
        </Button>
        <span className="flex opacity-0 transition-opacity focus-within:opacity-100 group-hover/label:opacity-100">
          <Button size="icon" className="size-6" aria-label="Move period earlier" disabled={!earlier} onClick={() => void send(earlier, -1)}>
            {vertical ? <ArrowUp /> : <ArrowLeft />}
          </Button>
          <Button size="icon" className="size-6" aria-label="Move period later" disabled={!later} onClick={() => void send(later, 1)}>
            {vertical ? <ArrowDown /> : <ArrowRight />}
          </Button>
        </span>
      </div>
    );
  };

  // The chronology draws the entries near the visible part of its region, down a column or
  // across a row (the dragged one and the one holding the focus kept, a card asked for or
  // opened scrolled to).
  const column = useRef<HTMLDivElement>(null);
  const entryIds = useKeptWhileEqual(
    useMemo(() => items.map(handleId), [items]),
    sameItems,
  );
  const wanted = requested ?? openCard;
  const entries = useTileWindow(column, entryIds, dragging ? `${dragging.kind}:${dragging.id}` : null, wanted ? `card:${wanted}` : null, {
    scroller: region,
    gap: 0,
    scale: clampZoom(zoom),
    axis,
  });
  const groups = useMemo(() => periodGroups(items), [items]);

  const slot = (index: number, across = vertical) => <Slot key={`slot-${index}`} index={index} items={items} vertical={across} onAddLabel={(i) => setDialog({ kind: 'label', before: beforeIdOfSlot(items, i) })} />;

  let list: ReactNode;
  if (vertical)
    list = (
      <div ref={column} className="flex max-w-[48rem] flex-col">
        {drawnTiles(
          entries.range,
          (at) => {
            const item = items[at];
            return (
              <div key={handleId(item)} className="flex flex-col" {...entries.slotProps(handleId(item))}>
                {slot(at)}
                {item.kind === 'label' ? heading(item, at) : tile(item, at)}
              </div>
            );
          },
          (height, key) => <div key={key} aria-hidden className="shrink-0" style={{ height }} />,
        )}
        {slot(items.length)}
      </div>
    );
  else list = <div ref={column} className="flex w-max min-w-full items-stretch py-3">{periodRow()}</div>;

  // The whole chronology is one row along the time axis that never wraps: each period's label
  // stands before its cards, every entry has the row's one height, and the row scrolls sideways
  // when it is wider than the window. The entries drawn keep their periods; a spacer stands in
  // the row for each stretch of entries left out. A period's line before it belongs to its
  // label's entry, so that the entries' widths add up to the row's.
  function periodRow(): ReactNode[] {
    const groupOf = new Array<number>(items.length);
    groups.forEach((group, g) => {
      if (group.label) groupOf[group.start] = g;
      for (const at of group.cards) groupOf[at] = g;
    });
    const spacer = (width: number, key: string) => <div key={key} aria-hidden className="shrink-0" style={{ width }} />;
    const row: ReactNode[] = [];
    // The period being drawn: the spacer before its label, its label, its cards.
    type Open = { g: number; lead: ReactNode[]; label: ReactNode; cards: ReactNode[] };
    let open = null as Open | null;
    let pending: ReactNode[] = [];
    let lastDrawn = false;
    const close = () => {
      if (!open) return;
      const { g, lead, label, cards } = open;
      row.push(
        <div key={groups[g].label?.id ?? 'lead'} data-testid="timeline-period" className="flex shrink-0 items-stretch">
          {lead}
          {label}
          <div data-timeline-period-cards className="flex shrink-0 flex-nowrap items-stretch">
            {cards}
            {g === groups.length - 1 && lastDrawn && slot(items.length)}
          </div>
        </div>,
      );
      open = null;
    };
    for (const part of drawnTiles<{ at: number } | { spacer: ReactNode; end: boolean }>(
      entries.range,
      (at) => ({ at }),
      (width, key) => ({ spacer: spacer(width, key), end: key === 'spacer-end' }),
    )) {
      if ('spacer' in part) {
        if (part.end) {
          close();
          row.push(part.spacer);
        } else pending.push(part.spacer);
        continue;
      }
      const { at } = part;
      const item = items[at];
      const g = groupOf[at];
      let period = open as Open | null;
      if (period?.g !== g) {
        close();
        period = open = { g, lead: item.kind === 'label' ? pending : [], label: null, cards: item.kind === 'label' ? [] : pending };
      } else period.cards.push(...pending);
      pending = [];
      lastDrawn = at === items.length - 1;
      if (item.kind === 'label')
        period.label = (
          <div key={handleId(item)} data-timeline-period-label className={mergeClassNames('flex shrink-0', g > 0 && 'pl-3')} {...entries.slotProps(handleId(item))}>
            <div className={mergeClassNames('flex shrink-0', g > 0 && 'border-l border-line pl-3')}>
              {slot(at)}
              <div className="w-[11rem] shrink-0">{heading(item, at)}</div>
            </div>
          </div>
        );
      else
        period.cards.push(
          <div key={handleId(item)} className="flex shrink-0" {...entries.slotProps(handleId(item))}>
            {slot(at)}
            {tile(item, at)}
          </div>,
        );
    }
    close();
    if (items.length > 0 && !lastDrawn) row.push(slot(items.length));
    return row;
  }
  const overlay = (() => {
    if (!dragging) return null;
    if (dragging.kind === 'card') return titleOf(dragging.id);
    const at = items.findIndex((i) => i.kind === 'label' && i.id === dragging.id);
    const group = periodGroups(items).find((g) => g.start === at);
    return [(items[at] as { text: string })?.text, ...(group?.cards ?? []).map((i) => titleOf(itemId(items[i])))].join(' · ');
  })();

  const shown = openCard ? cardOf(openCard) : undefined;
  const fieldLabel = filter ? (project.fields?.find((f) => f.key === filter.fieldKey)?.label ?? null) : null;
  const toolbarButton = (label: string, icon: ReactNode, onClick: () => void, pressed?: boolean) => (
    <Button size="icon" aria-label={label} title={label} aria-pressed={pressed} className={pressed ? 'bg-accent/15 text-accent' : undefined} onClick={onClick}>
      {icon}
    </Button>
  );
  const divider = <span aria-hidden className="mx-1 h-5 w-px bg-line" />;

  return (
    <section data-workspace-view="timeline" aria-label={`${board.name} timeline`} className="flex h-full min-h-0 flex-col" style={{ background: 'var(--board-canvas)' }}>
      <div role="toolbar" aria-label="Timeline" className="flex flex-wrap items-center gap-0.5 border-b border-line/70 bg-panel/80 px-3 py-1.5">
        {(Object.keys(TIMELINE_ORIENTATIONS) as TimelineOrientation[]).map((name) => (
          <Fragment key={name}>{toolbarButton(TIMELINE_ORIENTATIONS[name].label, TIMELINE_ORIENTATIONS[name].icon, () => void sendView({ orientation: name }), orientation === name)}</Fragment>
        ))}
        {divider}
        {toolbarButton('Zoom out', <ZoomOut />, () => void sendView({ zoom: stepZoom(zoom, -1) }))}
        <span className="w-12 text-center text-[12px] tabular-nums text-ink-muted">{zoomReadout(zoom)}</span>
        {toolbarButton('Zoom in', <ZoomIn />, () => void sendView({ zoom: stepZoom(zoom, 1) }))}
        {toolbarButton('Fit', <Scan />, () => void sendView({ zoom: fitZoom(cardItems.length) }))}
        {toolbarButton('Reset', <RotateCcw />, () => void sendView({ zoom: DEFAULT_ZOOM }))}
        {divider}
        {around && (
          <>
            <Button size="icon" aria-label="Previous card" title="Previous card" disabled={!around.previous} {...whileBusy(switching)} onClick={() => void switchCard(around.previous)}>
              <ChevronUp />
            </Button>
            <Button size="icon" aria-label="Next card" title="Next card" disabled={!around.next} {...whileBusy(switching)} onClick={() => void switchCard(around.next)}>
              <ChevronDown />
            </Button>
            {divider}
          </>
        )}
        {filter ? (
          <span className="flex items-center gap-0.5">
            <Button size="sm" aria-label={`Filter timeline: ${fieldLabel ?? filter.fieldKey} — ${filter.selectedValues.length ? filter.selectedValues.join(', ') : 'All values'}`} className="bg-accent/15 text-accent" onClick={() => setDialog({ kind: 'filter' })}>
              <Funnel /> {fieldLabel ?? 'Filter'}
            </Button>
            {toolbarButton('Clear timeline filter', <X />, () => void sendView({ fieldFilter: null }))}
          </span>
        ) : (
          toolbarButton('Filter timeline', <Funnel />, () => setDialog({ kind: 'filter' }))
        )}
        <span className="ml-auto flex items-center gap-0.5">
          {props.onDiscussTimeline && toolbarButton('Discuss timeline', <MessagesSquare />, () => props.onDiscussTimeline!(board.id))}
          {toolbarButton('Add existing card', <ListPlus />, () => setDialog({ kind: 'add-existing' }))}
          <Button size="sm" onClick={() => setDialog({ kind: 'label', before: null })}>
            <Plus /> Add label
          </Button>
          <Button ref={newCardButton} size="sm" onClick={() => setDialog({ kind: 'new-card' })}>
            <Plus /> New card
          </Button>
        </span>
      </div>
      <div className="flex min-h-0 flex-1 flex-col min-[900px]:flex-row">
        <div ref={region} data-board-scroll aria-label="Timeline chronology" className="min-h-0 min-w-0 flex-1 overflow-auto p-4">
          {items.length === 0 && (
            <div className="flex flex-col items-center gap-2 p-10 text-center">
              <CalendarDays aria-hidden className="size-8 text-ink-faint" />
              <p className="text-base font-semibold text-ink">Start your chronology</p>
              <p className="text-sm text-ink-muted">Add a label, create a card, or place an existing card.</p>
            </div>
          )}
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragStart={onDragStart} onDragEnd={onDragEnd} onDragCancel={() => setDragging(null)}>
            <div ref={listRef} aria-label="Timeline items" style={{ transform: `scale(${clampZoom(zoom)})`, transformOrigin: '0 0' }}>
              {list}
            </div>
            <DragOverlay>{overlay && <div className="rounded-lg border border-accent bg-raised px-3 py-2 text-sm text-ink shadow-lg">{overlay}</div>}</DragOverlay>
          </DndContext>
        </div>
        {shown && (
          <aside data-timeline-panel tabIndex={-1} onKeyDown={(event) => closeOnEscape(event, closePanel)} aria-label={cardDisplayTitle(shown).text} className="flex outline-none min-h-[22rem] min-w-0 flex-col border-line bg-panel min-[900px]:w-[46%] min-[900px]:max-w-[44rem] min-[900px]:border-l">
            <CardEditor
              key={shown.id}
              backend={backend}
              project={project as never}
              projectRoot={props.projectRoot}
              board={board as never}
              card={shown as never}
              surface="tab"
              autofocus={quietCard !== shown.id}
              showEditorToolbar={props.showEditorToolbar}
              {...panelHost}
              canGoBack={back.length > 0}
              onBack={goBack}
              onClose={closePanel}
              onOpenAsTab={() => {
                closePanel();
                opening.openCardAsTab(shown.id);
              }}
            />
          </aside>
        )}
      </div>
      <div role="status" aria-live="polite" aria-label="Timeline ordering announcement" className="sr-only">
        {announcement}
      </div>
      {dialog?.kind === 'label' && (
        <NamePrompt title="Add label" label="Label" confirmLabel="Add label" onCancel={() => setDialog(null)}
          onSubmit={async (text) => {
            const before = dialog.before;
            setDialog(null);
            await run(() => backend.addTimelineLabel(board.id, text, before));
          }} />
      )}
      {dialog?.kind === 'new-card' && (
        <NamePrompt title="New card" label="Title" onCancel={() => setDialog(null)}
          onSubmit={async (title) => {
            setDialog(null);
            await run(() => backend.createCardOnTimeline(board.id, title));
          }} />
      )}
      {dialog?.kind === 'add-existing' && (
        <AddExistingDialog
          cards={cardsOffTimeline()}
          onCancel={() => setDialog(null)}
          onAdd={async (ids) => {
            setDialog(null);
            for (const id of ids) await run(() => backend.placeCardOnTimeline(board.id, id, null));
          }}
        />
      )}
      {dialog?.kind === 'filter' && (
        <FilterDialog
          project={project}
          cards={cardItems.map((i) => cardOf(i.cardId)).filter((c): c is CardRecord => !!c)}
          initial={filter}
          onCancel={() => setDialog(null)}
          onApply={async (next) => {
            setDialog(null);
            await sendView({ fieldFilter: next });
          }}
        />
      )}
    </section>
  );
}

function AddExistingDialog({ cards, onCancel, onAdd }: { cards: CardRecord[]; onCancel: () => void; onAdd: (ids: string[]) => void }) {
  const [ticked, setTicked] = useState<string[]>([]);
  return (
    <ModalDialog label="Add existing card">
      <div className="flex flex-col gap-4 p-5">
        <h2 className="text-base font-semibold text-ink">Add existing card</h2>
        {cards.length === 0 ? (
          <p className="text-sm text-ink-muted">No cards to add.</p>
        ) : (
          <ul className="flex max-h-72 flex-col gap-1 overflow-y-auto">
            {cards.map((card) => {
              const title = cardDisplayTitle(card);
              return (
                <li key={card.id}>
                  <label className="flex items-center gap-2 rounded px-2 py-1 text-sm text-ink hover:bg-hover">
                    <input type="checkbox" checked={ticked.includes(card.id)} className="size-4 accent-[var(--color-accent)]"
                      onChange={(e) => setTicked((list) => (e.target.checked ? [...list, card.id] : list.filter((id) => id !== card.id)))} />
                    <span className={title.placeholder ? 'italic' : undefined}>{title.text}</span>
                  </label>
                </li>
              );
            })}
          </ul>
        )}
        <Buttons>
          <Button type="button" variant="ghost" size="md" onClick={onCancel}>
            Cancel
          </Button>
          <Button type="button" variant="primary" size="md" disabled={ticked.length === 0} onClick={() => onAdd(ticked)}>
            Add cards
          </Button>
        </Buttons>
      </div>
    </ModalDialog>
  );
}

function FilterDialog({
  project,
  cards,
  initial,
  onCancel,
  onApply,
}: {
  project: ProjectRecord;
  cards: CardRecord[];
  initial: TimelineFieldFilter | null;
  onCancel: () => void;
  onApply: (filter: TimelineFieldFilter) => void;
}) {
  const [fieldKey, setFieldKey] = useState(initial?.fieldKey ?? '');
  const [selected, setSelected] = useState<string[]>(initial?.selectedValues ?? []);
  const values = fieldKey ? filterValues(cards, fieldKey) : [];
  return (
    <ModalDialog label="Filter timeline">
      <div className="flex flex-col gap-4 p-5">
        <h2 className="text-base font-semibold text-ink">Filter timeline</h2>
        <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
          Field
          <select aria-label="Field" value={fieldKey} onChange={(e) => (setFieldKey(e.target.value), setSelected([]))}
            className="h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent">
            <option value="">Choose a field…</option>
            {filterableFields(project.fields ?? []).map((f) => (
              <option key={f.key} value={f.key}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
        {fieldKey && (
          <div className="flex max-h-60 flex-col gap-1 overflow-y-auto">
            {values.map((value) => (
              <label key={value} className="flex items-center gap-2 text-sm text-ink">
                <input type="checkbox" checked={selected.includes(value)} className="size-4 accent-[var(--color-accent)]"
                  onChange={(e) => setSelected((list) => (e.target.checked ? [...list, value] : list.filter((v) => v !== value)))} />
                {value}
              </label>
            ))}
          </div>
        )}
        <Buttons>
          <Button type="button" variant="ghost" size="md" onClick={onCancel}>
            Cancel
          </Button>
          <Button type="button" variant="primary" size="md" disabled={!fieldKey} onClick={() => onApply({ fieldKey, selectedValues: selected })}>
            Apply
          </Button>
        </Buttons>
      </div>
    </ModalDialog>
  );
}

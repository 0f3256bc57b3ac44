// The window of a long list of cards (a board's column, a filter's grid, the rows of a list): only
// the tiles near the visible part of the scrolling region are in the page; spacers of the
// measured (or, until then, the average) heights stand for the others, so that the scroll bar
// and the positions stay what they would be with every tile drawn. A grid is windowed by its
// lines: the tiles side by side in one line come and go together. A row scrolled sideways is
// windowed the same way across, by the widths of its tiles.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';

/** Lists up to this many cards draw every tile. */
export const WINDOW_THRESHOLD = 60;
/** The gap between two tiles of a column's list, in pixels. */
export const TILE_GAP = 8;
const OVERSCAN = 900;
const DEFAULT_TILE_HEIGHT = 88;

/** A run of tiles drawn one after another, and the spacer that stands for the tiles before it. */
export interface TileRun {
  start: number;
  /** One past the last tile of the run. */
  end: number;
  /** The size of the spacer between the run before (or the list's start) and this one. */
  before: number;
}

export interface TileRange {
  /** The runs drawn, in order: the one near the visible part and each kept tile out of it. */
  runs: TileRun[];
  /** The size of the spacer after the last run. */
  after: number;
}

/** The whole list drawn, with no spacers. */
export const fullRange = (count: number): TileRange => ({ runs: count > 0 ? [{ start: 0, end: count, before: 0 }] : [], after: 0 });

/** Whether the range draws the tile at `index`. */
export const drawsTile = (range: TileRange, index: number) => range.runs.some((run) => index >= run.start && index < run.end);

const sameRange = (a: TileRange, b: TileRange) =>
  a.after === b.after && a.runs.length === b.runs.length && a.runs.every((run, at) => run.start === b.runs[at].start && run.end === b.runs[at].end && run.before === b.runs[at].before);

/**
 * The tiles to draw for a scroll position: every tile that reaches into the visible part widened
 * by the overscan on both sides; and, each on its own between spacers, the tiles that must stay
 * wherever they are (a dragged tile, the one that holds the focus).
 */
export function tileRange(heights: readonly number[], scrollTop: number, viewHeight: number, keep: readonly number[] = [], overscan = OVERSCAN, gap = TILE_GAP): TileRange {
  const count = heights.length;
  const offsets = new Array<number>(count + 1);
  offsets[0] = 0;
  for (let i = 0; i < count; i += 1) offsets[i + 1] = offsets[i] + heights[i] + gap;
  const low = scrollTop - overscan;
  const high = scrollTop + viewHeight + overscan;
  let start = 0;
  while (start < count && offsets[start + 1] - gap < low) start += 1;
  let end = start;
  while (end < count && offsets[end] <= high) end += 1;
  const spans: [number, number][] = start < end ? [[start, end]] : [];
  for (const index of keep) if (index >= 0 && index < count) spans.push([index, index + 1]);
  spans.sort((a, b) => a[0] - b[0]);
  // Spans that touch or overlap are one run; a spacer stands for each stretch between runs.
  const runs: TileRun[] = [];
  let drawnTo = 0;
  for (const [from, to] of spans) {
    const last = runs[runs.length - 1];
    if (last && from <= last.end) last.end = Math.max(last.end, to);
    else runs.push({ start: from, end: to, before: from > drawnTo ? offsets[from] - offsets[drawnTo] - gap : 0 });
    drawnTo = runs[runs.length - 1].end;
  }
  return { runs, after: drawnTo < count ? offsets[count] - offsets[drawnTo] - gap : 0 };
}

/**
 * The elements of a windowed list in order: a spacer (given its size and a key) for each stretch
 * of tiles left out, and each drawn tile by its index. The tiles are siblings however the runs
 * change, so that a tile stays the same element as it scrolls from one run into another.
 */
export function drawnTiles<Node>(range: TileRange, tile: (index: number) => Node, spacer: (size: number, key: string) => Node): Node[] {
  const nodes: Node[] = [];
  range.runs.forEach((run, at) => {
    if (run.before > 0) nodes.push(spacer(run.before, `spacer-${at}`));
    for (let index = run.start; index < run.end; index += 1) nodes.push(tile(index));
  });
  if (range.after > 0) nodes.push(spacer(range.after, 'spacer-end'));
  return nodes;
}

/** The scroll offset that puts a tile a third of the way down the visible part. */
export function scrollToShow(heights: readonly number[], index: number, viewHeight: number, gap = TILE_GAP): number {
  let top = 0;
  for (let i = 0; i < index && i < heights.length; i += 1) top += heights[i] + gap;
  return Math.max(0, top - viewHeight / 3);
}

/**
 * The middles of all of a column's cards for the drop position: measured for the cards in the
 * page; a card left out lies above the pointer when it comes before the first card drawn, below
 * it after the last; one left out between two drawn cards (the run in sight and a tile kept far
 * from it) lies where the drawn card after it does.
 */
export function alignedMiddles(cardIds: readonly string[], drawnIds: readonly string[], drawnMiddles: readonly number[]): number[] {
  const middleOf = new Map(drawnIds.map((id, i) => [id, drawnMiddles[i]]));
  const firstDrawn = cardIds.findIndex((id) => middleOf.has(id));
  const middles = new Array<number>(cardIds.length);
  let next = Infinity;
  for (let i = cardIds.length - 1; i >= 0; i -= 1) {
    const own = middleOf.get(cardIds[i]);
    if (own !== undefined) next = own;
    middles[i] = own ?? (firstDrawn >= 0 && i < firstDrawn ? -Infinity : next);
  }
  return middles;
}

const SLOT_ATTRIBUTE = 'data-tile-slot';

/** The attributes of the element that wraps a drawn tile: its card id and its measuring ref. */
export type TileSlotAttributes = { [SLOT_ATTRIBUTE]?: string; ref?: (element: HTMLElement | null) => void };
const UNMEASURED: TileSlotAttributes = {};

/** The way a list runs in its region: down (a column, a grid, a table's rows) or across (a row scrolled sideways). */
export type TileAxis = 'down' | 'across';

/** How a windowed list lies in the page, when it is not a column of tiles that scrolls itself. */
export interface TileLayout {
  /** The element that scrolls the list, when it is not the list itself (a table in a board's region). */
  scroller?: RefObject<HTMLElement | null>;
  /** The gap between two lines of the list, in pixels. */
  gap?: number;
  /** Whether the list is a grid whose tiles stand side by side, as many in a line as it has tracks. */
  grid?: boolean;
  /**
   * Whether the region's scroll is put back as the view is shown again (the region a view marks
   * for its board's tab): the card named as the list is first drawn is then drawn where that
   * scroll shows it, not scrolled to.
   */
  keptScroll?: boolean;
  /** The scale the list is drawn at in its region (a zoomed view): its tiles measure unscaled. */
  scale?: number;
  /** Down unless told: a row of tiles scrolled sideways runs across, and is measured by widths. */
  axis?: TileAxis;
}

/** The tracks of a grid as laid out (one when the page lays out nothing). */
export function gridTracks(element: HTMLElement): number {
  const tracks = getComputedStyle(element).gridTemplateColumns.split(' ').filter((track) => /^[\d.]+px$/.test(track)).length;
  return Math.max(1, tracks);
}

/**
 * Where the list lies in its scrolling region, along the list's axis: the region's scroll and
 * its visible size, the list's start in it, its tiles per line.
 */
export interface ViewOf {
  scrollTop: number;
  height: number;
  offset: number;
  across: number;
  scale: number;
}

/** The parts of the page's boxes that lie along each axis. */
const ALONG = {
  down: { scroll: 'scrollTop', client: 'clientHeight', size: 'offsetHeight', start: 'top', end: 'bottom' },
  across: { scroll: 'scrollLeft', client: 'clientWidth', size: 'offsetWidth', start: 'left', end: 'right' },
} as const;

function viewOf(list: HTMLElement, scroller: HTMLElement, grid: boolean, scale: number, axis: TileAxis): ViewOf {
  const along = ALONG[axis];
  const offset = list === scroller ? 0 : list.getBoundingClientRect()[along.start] - scroller.getBoundingClientRect()[along.start] + scroller[along.scroll];
  return { scrollTop: scroller[along.scroll], height: scroller[along.client], offset, across: grid && axis === 'down' ? gridTracks(list) : 1, scale };
}

/** The range of lines to draw for a view, as a range of tiles. */
export function rangeOf(count: number, lines: readonly number[], view: ViewOf, keep: readonly number[], gap: number, overscan = OVERSCAN): TileRange {
  const across = view.across;
  const range = tileRange(lines, (view.scrollTop - view.offset) / view.scale, (view.height || 2000) / view.scale, keep.map((index) => Math.floor(index / across)), overscan, gap);
  return { runs: range.runs.map((run) => ({ start: run.start * across, end: Math.min(count, run.end * across), before: run.before })), after: range.after };
}

/**
 * Keeps the range of a long list: follows the scrolling and the size of its region, measures the
 * drawn tiles (each wrapped in an element marked by `slotProps`), and brings a requested card
 * into the range before it is focused. `keepId` stays drawn (a dragged tile), and so does the
 * tile that last took the focus or opened its context menu in the list (it keeps the focus, or
 * its menu or its name field, however far it is scrolled away); `showId` is scrolled to when it
 * is out of sight (a card the keyboard moves to).
 */
export function useTileWindow(list: RefObject<HTMLElement | null>, ids: readonly string[], keepId: string | null, showId: string | null, layout: TileLayout = {}) {
  const windowed = ids.length > WINDOW_THRESHOLD;
  const scroller = layout.scroller ?? list;
  const gap = layout.gap ?? TILE_GAP;
  const grid = layout.grid ?? false;
  const scale = layout.scale ?? 1;
  const axis = layout.axis ?? 'down';
  const measured = useRef(new Map<string, number>());
  const [view, setView] = useState<ViewOf>({ scrollTop: 0, height: 0, offset: 0, across: 1, scale });
  const [version, setVersion] = useState(0);
  const frame = useRef(0);

  // The height of each line: its tallest tile (tiles not yet measured count as the average).
  const across = view.across;
  const linesOf = useCallback(() => {
    const known = measured.current;
    let sum = 0;
    for (const value of known.values()) sum += value;
    const average = known.size > 0 ? sum / known.size : DEFAULT_TILE_HEIGHT;
    const lines: number[] = [];
    for (let at = 0; at < ids.length; at += across) {
      let tallest = 0;
      for (let i = at; i < at + across && i < ids.length; i += 1) tallest = Math.max(tallest, known.get(ids[i]) ?? average);
      lines.push(tallest);
    }
    return lines;
    // `version` makes a new function when measurements changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ids, version, across]);

  // The tile that took the focus or opened its context menu last: it stays drawn until another
  // tile of the list takes them.
  const [held, setHeld] = useState<string | null>(null);
  useEffect(() => {
    const element = list.current;
    if (!element || !windowed) return;
    const hold = (event: Event) => {
      const slot = (event.target as Element | null)?.closest?.(`[${SLOT_ATTRIBUTE}]`);
      if (slot && element.contains(slot)) setHeld(slot.getAttribute(SLOT_ATTRIBUTE));
    };
    element.addEventListener('focusin', hold);
    element.addEventListener('contextmenu', hold);
    return () => {
      element.removeEventListener('focusin', hold);
      element.removeEventListener('contextmenu', hold);
    };
  }, [list, windowed, axis]);

  // A state that changed some card but not the list's cards leaves the heights and the range
  // as they were: a long list is not measured out again on every change.
  const keepAt = keepId ? ids.indexOf(keepId) : -1;
  const heldAt = held && windowed ? ids.indexOf(held) : -1;
  const keep = useMemo(() => [keepAt, heldAt].filter((at) => at >= 0), [keepAt, heldAt]);
  const lines = useMemo(() => (windowed ? linesOf() : []), [windowed, linesOf]);
  const range = useMemo(() => (windowed ? rangeOf(ids.length, lines, view, keep, gap) : fullRange(ids.length)), [windowed, lines, view, keep, gap, ids.length]);
  const live = useRef({ range, lines, keep, view });
  live.current = { range, lines, keep, view };

  // Scrolling and size changes move the range; the page is drawn again only when it changes.
  useEffect(() => {
    const element = list.current;
    const region = scroller.current;
    if (!element || !region || !windowed) return;
    const along = ALONG[axis];
    // Where the list lies in its region is read as sizes change (after the page's layout), not
    // on each scroll: a read there would lay the page out again in the middle of the frame.
    let laidOut = viewOf(element, region, grid, scale, axis);
    const follow = (measure: boolean) => {
      if (measure) laidOut = viewOf(element, region, grid, scale, axis);
      const next = { ...laidOut, scrollTop: region[along.scroll] };
      const { range: shown, lines: current, keep: kept, view: was } = live.current;
      if (next.across !== was.across || next.height !== was.height || next.scale !== was.scale || next.offset !== was.offset) return setView(next);
      if (!sameRange(rangeOf(ids.length, current, next, kept, gap), shown)) setView(next);
    };
    follow(false);
    const onScroll = () => follow(false);
    region.addEventListener('scroll', onScroll, { passive: true });
    const observer = new ResizeObserver(() => follow(true));
    observer.observe(region);
    // The list itself, and what holds it (the table of a list's rows, as the rows above change).
    for (const box of [element, element.parentElement]) if (box && box !== region) observer.observe(box);
    return () => {
      region.removeEventListener('scroll', onScroll);
      observer.disconnect();
    };
  }, [list, scroller, windowed, grid, gap, scale, axis, ids.length]);

  // The drawn tiles are measured along the axis; new sizes redraw the spacers once a frame.
  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (!windowed) return;
    const size = ALONG[axis].size;
    observer.current = new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const id = (entry.target as HTMLElement).getAttribute(SLOT_ATTRIBUTE);
        const extent = (entry.target as HTMLElement)[size];
        if (!id || extent === 0) continue;
        if (Math.abs((measured.current.get(id) ?? -1) - extent) > 0.5) {
          measured.current.set(id, extent);
          changed = true;
        }
      }
      if (changed) {
        cancelAnimationFrame(frame.current);
        frame.current = requestAnimationFrame(() => setVersion((v) => v + 1));
      }
    });
    list.current?.querySelectorAll(`[${SLOT_ATTRIBUTE}]`).forEach((element) => observer.current!.observe(element));
    return () => {
      observer.current?.disconnect();
      observer.current = null;
      cancelAnimationFrame(frame.current);
    };
  }, [list, windowed, axis]);

  // The same attributes, with one stable ref, for each card's slot: observed while it is in the
  // page, let go when it leaves.
  const slots = useRef(new Map<string, TileSlotAttributes>());
  const slotAttributes = (id: string) => {
    let slot = slots.current.get(id);
    if (!slot) {
      let attached: HTMLElement | null = null;
      const ref = (element: HTMLElement | null) => {
        if (attached) observer.current?.unobserve(attached);
        attached = element;
        if (element) observer.current?.observe(element);
      };
      slot = { [SLOT_ATTRIBUTE]: id, ref };
      slots.current.set(id, slot);
    }
    return slot;
  };

  // A card the keyboard or the rail moves to is scrolled into sight before it is focused (once
  // for each move, so that later changes of the list do not scroll back to it). A kept tile is
  // drawn out of sight: what counts is the run near the visible part.
  const shownFor = useRef<string | null>(layout.keptScroll ? showId : null);
  useLayoutEffect(() => {
    const element = list.current;
    const region = scroller.current;
    if (showId === shownFor.current) return;
    shownFor.current = showId;
    if (!element || !region || !windowed || !showId) return;
    const index = ids.indexOf(showId);
    const { lines: current, view: now } = live.current;
    if (index < 0 || drawsTile(rangeOf(ids.length, current, now, [], gap), index)) return;
    const along = ALONG[axis];
    region[along.scroll] = now.offset + scale * scrollToShow(current, Math.floor(index / now.across), region[along.client] / scale, gap);
    setView(viewOf(element, region, grid, scale, axis));
  }, [list, scroller, ids, windowed, showId, gap, grid, scale, axis]);

  const slotProps = (id: string): TileSlotAttributes => (windowed ? slotAttributes(id) : UNMEASURED);
  return { windowed, range, slotProps };
}

/**
 * The first element of `selector` in the scrolling `region` that reaches into its visible part:
 * where the focus rests in a windowed list, rather than on the first tile drawn before it (or the
 * first drawn, when none reaches in).
 */
export function firstInSight(region: HTMLElement | null | undefined, selector: string, axis: TileAxis = 'down'): HTMLElement | null {
  if (!region) return null;
  const along = ALONG[axis];
  const all = region.querySelectorAll<HTMLElement>(selector);
  const start = region.getBoundingClientRect()[along.start];
  for (const element of all) if (element.getBoundingClientRect()[along.end] > start) return element;
  return all[0] ?? null;
}

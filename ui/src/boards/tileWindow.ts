// The window of a long column: only the tiles near the visible part of the column's list are in
// the page; spacers of the measured (or, until then, the average) heights stand for the others,
// so that the scroll bar and the positions stay what they would be with every tile drawn.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';

/** Columns up to this many cards draw every tile. */
export const WINDOW_THRESHOLD = 60;
/** The gap between two tiles of a column's list, in pixels. */
export const TILE_GAP = 8;
const OVERSCAN = 900;
const DEFAULT_TILE_HEIGHT = 88;

export interface TileRange {
  start: number;
  /** One past the last drawn tile. */
  end: number;
  /** The heights of the spacers before the first and after the last drawn tile. */
  before: number;
  after: number;
}

/**
 * The tiles to draw for a scroll position: every tile that reaches into the visible part widened
 * by the overscan on both sides, together with the tiles that must stay (a dragged tile).
 */
export function tileRange(heights: readonly number[], scrollTop: number, viewHeight: number, keep: readonly number[] = [], overscan = OVERSCAN): TileRange {
  const count = heights.length;
  const offsets = new Array<number>(count + 1);
  offsets[0] = 0;
  for (let i = 0; i < count; i += 1) offsets[i + 1] = offsets[i] + heights[i] + TILE_GAP;
  const low = scrollTop - overscan;
  const high = scrollTop + viewHeight + overscan;
  let start = 0;
  while (start < count && offsets[start + 1] - TILE_GAP < low) start += 1;
  let end = start;
  while (end < count && offsets[end] <= high) end += 1;
  for (const index of keep) {
    if (index < 0 || index >= count) continue;
    start = Math.min(start, index);
    end = Math.max(end, index + 1);
  }
  return {
    start,
    end,
    before: start > 0 ? offsets[start] - TILE_GAP : 0,
    after: end < count ? offsets[count] - offsets[end] - TILE_GAP : 0,
  };
}

/** The scroll offset that puts a tile a third of the way down the visible part. */
export function scrollToShow(heights: readonly number[], index: number, viewHeight: number): number {
  let top = 0;
  for (let i = 0; i < index && i < heights.length; i += 1) top += heights[i] + TILE_GAP;
  return Math.max(0, top - viewHeight / 3);
}

/**
 * The middles of all of a column's cards for the drop position: measured for the cards in the
 * page; a card left out lies above the pointer when it comes before the first card drawn, else
 * below it (the drawn tiles cover the visible part, where the pointer is).
 */
export function alignedMiddles(cardIds: readonly string[], drawnIds: readonly string[], drawnMiddles: readonly number[]): number[] {
  const middleOf = new Map(drawnIds.map((id, i) => [id, drawnMiddles[i]]));
  const firstDrawn = cardIds.findIndex((id) => middleOf.has(id));
  return cardIds.map((id, i) => middleOf.get(id) ?? (firstDrawn >= 0 && i < firstDrawn ? -Infinity : Infinity));
}

const SLOT_ATTRIBUTE = 'data-tile-slot';

/** The attributes of the element that wraps a drawn tile: its card id and its measuring ref. */
export type TileSlotAttributes = { [SLOT_ATTRIBUTE]?: string; ref?: (element: HTMLElement | null) => void };
const UNMEASURED: TileSlotAttributes = {};

/**
 * Keeps the range of a column's list: follows its scrolling and its size, measures the drawn
 * tiles (each wrapped in an element marked by `slotProps`), and brings a requested card into the
 * range before it is focused.
 */
export function useTileWindow(list: RefObject<HTMLElement | null>, ids: readonly string[], keepId: string | null, showId: string | null) {
  const windowed = ids.length > WINDOW_THRESHOLD;
  const measured = useRef(new Map<string, number>());
  const [view, setView] = useState({ scrollTop: 0, height: 0 });
  const [version, setVersion] = useState(0);
  const frame = useRef(0);

  const heightsOf = useCallback(() => {
    const known = measured.current;
    let sum = 0;
    for (const value of known.values()) sum += value;
    const average = known.size > 0 ? sum / known.size : DEFAULT_TILE_HEIGHT;
    return ids.map((id) => known.get(id) ?? average);
    // `version` makes a new function when measurements changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ids, version]);

  // A state that changed some card but not the column's cards leaves the heights and the range
  // as they were: a long column is not measured out again on every change.
  const keepAt = keepId ? ids.indexOf(keepId) : -1;
  const keep = useMemo(() => (keepId ? [keepAt] : []), [keepAt, keepId]);
  const heights = useMemo(() => (windowed ? heightsOf() : []), [windowed, heightsOf]);
  const range = useMemo(
    () => (windowed ? tileRange(heights, view.scrollTop, view.height || 2000, keep) : { start: 0, end: ids.length, before: 0, after: 0 }),
    [windowed, heights, view.scrollTop, view.height, keep, ids.length],
  );
  const live = useRef({ range, heights, keep });
  live.current = { range, heights, keep };

  // Scrolling and size changes move the range; the page is drawn again only when it changes.
  useEffect(() => {
    const element = list.current;
    if (!element || !windowed) return;
    const follow = () => {
      const next = { scrollTop: element.scrollTop, height: element.clientHeight };
      const { range: shown, heights: current, keep: kept } = live.current;
      const wanted = tileRange(current, next.scrollTop, next.height, kept);
      if (wanted.start !== shown.start || wanted.end !== shown.end || next.height !== view.height) setView(next);
    };
    follow();
    element.addEventListener('scroll', follow, { passive: true });
    const observer = new ResizeObserver(follow);
    observer.observe(element);
    return () => {
      element.removeEventListener('scroll', follow);
      observer.disconnect();
    };
  }, [list, windowed, view.height]);

  // The drawn tiles are measured; new heights redraw the spacers once a frame.
  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (!windowed) return;
    observer.current = new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const id = (entry.target as HTMLElement).getAttribute(SLOT_ATTRIBUTE);
        const height = (entry.target as HTMLElement).offsetHeight;
        if (!id || height === 0) continue;
        if (Math.abs((measured.current.get(id) ?? -1) - height) > 0.5) {
          measured.current.set(id, height);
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
  }, [list, windowed]);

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

  // A card the keyboard or the rail moves to is scrolled into the range before it is focused
  // (once for each move, so that later changes of the column do not scroll back to it).
  const shownFor = useRef<string | null>(null);
  useLayoutEffect(() => {
    const element = list.current;
    if (showId === shownFor.current) return;
    shownFor.current = showId;
    if (!element || !windowed || !showId) return;
    const index = ids.indexOf(showId);
    const { range: shown, heights: current } = live.current;
    if (index < 0 || (index >= shown.start && index < shown.end)) return;
    element.scrollTop = scrollToShow(current, index, element.clientHeight);
    setView({ scrollTop: element.scrollTop, height: element.clientHeight });
  }, [list, ids, windowed, showId]);

  const slotProps = (id: string): TileSlotAttributes => (windowed ? slotAttributes(id) : UNMEASURED);
  return { windowed, range, slotProps };
}

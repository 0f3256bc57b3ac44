// The pure rules of the continuous document: its entries in reading order, the loading batches,
// the page estimate, the overview weights and the viewport box.
import { readingOrder } from './readingOrder';
import type { BoardRecord } from '../native/records';

export const BATCH_SIZE = 8;
/**
 * How many batches are asked for before the first of them has been merged: the page may be busy
 * drawing the first cards for a while, and the native side reads on meanwhile.
 */
export const BATCHES_AHEAD = 64;
const MIN_BAR_WEIGHT = 24;
const MIN_VIEW_SHARE = 0.02;

export interface DocumentEntry {
  cardId: string;
  columnId: string;
  columnName: string;
  /** The first card, or the first of a new column. */
  startsColumn: boolean;
}

export function documentEntries(board: BoardRecord): DocumentEntry[] {
  const entries: DocumentEntry[] = [];
  for (const column of readingOrder(board))
    for (const cardId of column.cardIds)
      entries.push({ cardId, columnId: column.id, columnName: column.name, startsColumn: entries[entries.length - 1]?.columnId !== column.id });
  return entries;
}

/** The anchor card alone (the first card without an anchor on the board), then the rest by eight. */
export function loadingBatches(ids: readonly string[], anchor: string | null): string[][] {
  if (ids.length === 0) return [];
  const first = anchor && ids.includes(anchor) ? anchor : ids[0];
  const rest = ids.filter((id) => id !== first);
  const batches = [[first]];
  for (let at = 0; at < rest.length; at += BATCH_SIZE) batches.push(rest.slice(at, at + BATCH_SIZE));
  return batches;
}

/** The lowest box a page preview takes before it is drawn. */
const MIN_PAGE_HEIGHT = 320;

/** The height a page preview takes before it is drawn: 72 characters a line, 30 px a line. */
export function estimatedPageHeight(body: string): number {
  const lines = body.split('\n').reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / 72)), 0);
  return Math.max(MIN_PAGE_HEIGHT, 150 + 30 * lines);
}

/**
 * The indexes of the cards whose previews can be drawn when the document first shows the anchor
 * card at the top of a scroller `height` high: those within `margin` scroller heights above it
 * and the visible part and the margin below it, every card at least `lowest` px high (the least a
 * card can take, so that every card near enough is among them).
 */
export function firstDrawnRange(anchor: number, count: number, height: number, margin: number, lowest = MIN_PAGE_HEIGHT): { from: number; to: number } {
  const above = Math.ceil((height * margin) / lowest);
  const below = Math.ceil((height * (1 + margin)) / lowest);
  return { from: Math.max(0, anchor - above), to: Math.min(count - 1, anchor + below) };
}

/**
 * The cards lying within `margin` scroller heights of the visible part of a scroller `height`
 * high scrolled to `scrollTop`, from their tops (from `topOf`, in order): from the card reaching
 * into the margin above to the last card starting in the margin below.
 */
export function nearRange(count: number, topOf: (at: number) => number, scrollTop: number, height: number, margin: number): { from: number; to: number } {
  const reach = height * margin;
  return { from: currentIndexAt(count, topOf, scrollTop - reach - 1, false), to: currentIndexAt(count, topOf, scrollTop + height + reach - 1, false) };
}

/** Whether the range `inner` lies inside `outer`. */
export const rangeWithin = (inner: { from: number; to: number }, outer: { from: number; to: number } | null) =>
  !!outer && inner.from >= outer.from && inner.to <= outer.to;

export const barWeight = (body: string) => Math.max(MIN_BAR_WEIGHT, body.trim().length);

/** The box of the overview strip that shows the visible part, as shares of the strip's height. */
export function viewportBox(scrollTop: number, scrollHeight: number, clientHeight: number): { top: number; height: number } {
  const share = Math.min(1, Math.max(MIN_VIEW_SHARE, scrollHeight > 0 ? clientHeight / scrollHeight : 1));
  const range = scrollHeight - clientHeight;
  return { top: range > 0 ? (scrollTop / range) * (1 - share) : 0, height: share };
}

/** The scroll offset that centres the viewport box on the pointer. */
export function scrollForPointer(pointerY: number, stripTop: number, stripHeight: number, boxHeight: number, scrollRange: number): number {
  const free = stripHeight - boxHeight;
  const at = free > 0 ? (pointerY - stripTop - boxHeight / 2) / free : 0;
  return Math.min(1, Math.max(0, at)) * scrollRange;
}

/**
 * The current card for a scroll position: the last whose top (from `topOf`, in order) is at or
 * above the scroller's top plus one pixel; the last card when the scroller is at its bottom.
 */
export function currentIndexAt(count: number, topOf: (at: number) => number, scrollerTop: number, atBottom: boolean): number {
  if (count === 0) return 0;
  if (atBottom) return count - 1;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (topOf(middle) <= scrollerTop + 1) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** A bar of the overview strip: its top and height as shares of the strip, and its look. */
export interface StripBar {
  top: number;
  height: number;
  /** The card face's background: a colour, or a gradient. */
  face: string;
  startsColumn: boolean;
}

/** Each bar's top and height as shares of the strip, from the running sum of the weights. */
export function stripPlaces(weights: readonly number[]): { top: number; height: number }[] {
  const total = weights.reduce((a, b) => a + b, 0);
  let before = 0;
  return weights.map((weight) => {
    const top = before / total;
    before += weight;
    return { top, height: weight / total };
  });
}

/** The bar at `share` of the strip's height: the last whose top lies at or above it (-1 above the first). */
export function barAtShare(places: readonly { top: number }[], share: number): number {
  let low = 0;
  let high = places.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (places[middle].top <= share) low = middle + 1;
    else high = middle;
  }
  return low - 1;
}

/** How many bars either side of the focused one are made on a long board. */
const BAR_REACH = 8;

/**
 * The bars of the strip made as elements, in order: every bar of a board of up to `threshold`
 * cards; on a longer one the first and the last (where Home and End go), the current card's (the
 * strip's Tab stop) and those around the focused bar, so that the arrows always find the next bar
 * to move to among the elements.
 */
export function barsMade(count: number, current: number, focused: number | null, threshold: number): number[] {
  if (count <= threshold) return Array.from({ length: count }, (_, at) => at);
  const made = new Set([0, count - 1, current]);
  if (focused !== null) for (let at = focused - BAR_REACH; at <= focused + BAR_REACH; at += 1) made.add(at);
  return [...made].filter((at) => at >= 0 && at < count).sort((a, b) => a - b);
}

const percent = (share: number) => `${+(share * 100).toFixed(4)}%`;

/**
 * The strip's bars as one background: `base` under the whole strip for the bars of that face,
 * every other bar's colour over its share of the height, a bar with a gradient face as a layer of
 * its own over them, and a line of `lineHeight` px in the `line` colour at the top of each bar
 * that starts a column, on top of all.
 */
export function stripBackground(bars: readonly StripBar[], base: string, line: string, lineHeight: number): string {
  const lines: string[] = [];
  const gradients: string[] = [];
  const stops: string[] = [];
  for (const bar of bars) {
    const gradient = bar.face !== base && bar.face.includes('gradient(');
    stops.push(`${gradient || bar.face === base ? 'transparent' : bar.face} ${percent(bar.top)} ${percent(bar.top + bar.height)}`);
    // A layer's position is a share of what the strip leaves free around it.
    if (gradient) gradients.push(`${bar.face} 0 ${bar.height < 1 ? percent(bar.top / (1 - bar.height)) : '0%'} / 100% ${percent(bar.height)} no-repeat`);
    if (bar.startsColumn)
      lines.push(`linear-gradient(${line}, ${line}) 0 calc(${percent(bar.top)} + ${+(lineHeight * bar.top).toFixed(4)}px) / 100% ${lineHeight}px no-repeat`);
  }
  if (stops.length === 0) return 'none';
  return [...lines, ...gradients, `linear-gradient(${stops.join(', ')})`, base].join(', ');
}

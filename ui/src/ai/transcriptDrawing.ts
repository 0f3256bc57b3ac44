// The first drawing of a transcript's messages, shared out over frames. The messages that come
// in together (a conversation opened, the transcript shown) are drawn from the bottom up: the
// last ones at once, before the page is painted, and the earlier ones above them on the frames
// after, all of them under one allowance of text a frame, so that the page answers meanwhile
// however many long replies the conversation holds. What the author sees keeps its distance
// from the bottom while the text above it is drawn.
import { createContext } from 'react';

/** A message waiting for its first drawing. */
export interface PendingDrawing {
  /** The element it is drawn into, which tells its place in the transcript. */
  readonly box: HTMLElement;
  /** Draws at most `most` characters of its text: how many it took, and whether some is left. */
  draw(most: number): { taken: number; left: boolean };
}

export interface TranscriptView {
  /** The transcript's scrolling element. */
  scroller(): HTMLElement | null;
  /** Puts the view back at the bottom where the author follows it. */
  follow(): void;
}

/** The messages of a transcript waiting for their first drawing, and the frames that draw them. */
export class TranscriptDrawing {
  private pending: PendingDrawing[] = [];
  private soon = false;
  private frame: number | null = null;
  // How much text a frame takes, learnt from the frames before.
  private allowance = FRAME_TEXT_FIRST;

  constructor(private readonly view: TranscriptView) {}

  /**
   * Puts a message in line for its first drawing: the messages put in line together are drawn
   * once the page has put them all in (before it paints), as much of them as the first turn
   * takes, the rest on the frames after. Answers how to take it out of the line.
   */
  enlist(drawing: PendingDrawing): () => void {
    this.pending.push(drawing);
    if (!this.soon && this.frame === null) {
      this.soon = true;
      queueMicrotask(() => {
        this.soon = false;
        this.turn(FRAME_TEXT_FIRST);
      });
    }
    return () => {
      const at = this.pending.indexOf(drawing);
      if (at >= 0) this.pending.splice(at, 1);
    };
  }

  /** Stops drawing: the transcript went away. */
  dispose() {
    this.pending = [];
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }

  private turn(most: number) {
    const scroller = this.view.scroller();
    if (this.pending.length === 0 || !scroller) return;
    const started = performance.now();
    // The lowest first.
    const order = [...this.pending].sort((a, b) => (a.box.compareDocumentPosition(b.box) & Node.DOCUMENT_POSITION_FOLLOWING ? 1 : -1));
    // A message with another below it that stands above the view's bottom moves what the author
    // sees as it grows: by as much, the view is moved down with it.
    const messages = scroller.querySelectorAll('[data-message]');
    const newest = messages[messages.length - 1] ?? null;
    const viewBottom = scroller.getBoundingClientRect().bottom;
    const heights = new Map<PendingDrawing, number>();
    for (const drawing of order) {
      if (newest && drawing.box.closest('[data-message]') === newest) continue;
      const { top, height } = drawing.box.getBoundingClientRect();
      if (top < viewBottom) heights.set(drawing, height);
    }
    let left = most;
    const drawn: PendingDrawing[] = [];
    for (const drawing of order) {
      if (left < FRAME_TEXT_REST) break;
      const { taken, left: more } = drawing.draw(left);
      drawn.push(drawing);
      left -= taken;
      if (!more) this.pending.splice(this.pending.indexOf(drawing), 1);
    }
    let moved = 0;
    for (const drawing of drawn) {
      const before = heights.get(drawing);
      if (before !== undefined) moved += drawing.box.getBoundingClientRect().height - before;
    }
    if (moved !== 0) scroller.scrollTop += moved;
    this.view.follow();
    // The frame had more than it could take: the next one takes about FRAME_WORK_MS of work,
    // counting the laying out of what this one drew (measuring the heights asked for it).
    if (this.pending.length > 0) {
      if (moved === 0) void scroller.scrollHeight;
      this.allowance = nextAllowance(most - left, performance.now() - started, FRAME_TEXT_LEAST);
      this.frame = requestAnimationFrame(() => {
        this.frame = null;
        this.turn(this.allowance);
      });
    }
  }
}

/** The transcript's drawing, for the messages drawn in it; outside a transcript, none. */
export const TranscriptDrawingContext = createContext<TranscriptDrawing | null>(null);

// The first turn takes as much as one long reply's first frame, so that a screenful stands at
// once; a frame stops once less than FRAME_TEXT_REST of its allowance is left.
const FRAME_TEXT_FIRST = 32 * 1024;
const FRAME_TEXT_LEAST = 4 * 1024;
const FRAME_TEXT_REST = 512;
const FRAME_TEXT_MOST = 512 * 1024;
export const FRAME_WORK_MS = 15;

/**
 * How much text the next frame takes after one took `taken` in `ms`: about FRAME_WORK_MS of
 * work, at least `least`, and at most twice as much as this one.
 */
export function nextAllowance(taken: number, ms: number, least: number): number {
  const scaled = ms > 0 ? Math.round((taken * FRAME_WORK_MS) / ms) : FRAME_TEXT_MOST;
  return Math.min(FRAME_TEXT_MOST, Math.max(least, Math.min(scaled, taken * 2)));
}

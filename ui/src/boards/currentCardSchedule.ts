// When the scroll position of the continuous document picks another card to edit: after a switch
// (the pages around the new card settle as the old editor becomes a preview) it picks none for a
// while, and otherwise it picks the card at the top once the scrolling has rested, so that an
// editor is not opened for every card passed on the way.

/** How long the scrolling rests before the card at the top becomes the edited one. */
export const SCROLL_SETTLE_MS = 150;
/** How long after a switch the scroll position picks no card. */
export const SWITCH_HOLD_MS = 500;

export interface ScheduleClock {
  now: () => number;
  setTimeout: (run: () => void, ms: number) => number;
  clearTimeout: (handle: number) => void;
}

const windowClock: ScheduleClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
  clearTimeout: (handle) => window.clearTimeout(handle),
};

export class CurrentCardSchedule {
  private heldUntil = 0;
  private timer = 0;

  constructor(private readonly clock: ScheduleClock = windowClock) {}

  /** A switch, or a scroll to a card, was made: the pages settle before another card is picked. */
  hold(): void {
    this.heldUntil = this.clock.now() + SWITCH_HOLD_MS;
  }

  /**
   * A measurement of the scroll position. While held, it is measured again once the hold has
   * passed; otherwise the card at the top (`candidate`, asked only then) is switched to once the
   * scrolling has rested, unless it is the current one. Each measurement replaces the wait of
   * the one before.
   */
  measured(current: number, candidate: () => number, measureAgain: () => void, switchTo: (at: number) => void): void {
    const held = this.heldUntil - this.clock.now();
    this.clock.clearTimeout(this.timer);
    if (held > 0) {
      this.timer = this.clock.setTimeout(measureAgain, held);
      return;
    }
    const at = candidate();
    if (at !== current) this.timer = this.clock.setTimeout(() => switchTo(at), SCROLL_SETTLE_MS);
  }

  /** Forgets the wait (the document has gone). */
  dispose(): void {
    this.clock.clearTimeout(this.timer);
  }
}

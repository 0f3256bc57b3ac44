// The continuous document's loading and drawing schedule, apart from the drawing itself: which
// bodies are read when (through the body loading, the anchor's batch first), the count on the
// cover and the pace it changes at, when the cards are drawn (under the first loading's cover as
// soon as the first page's bodies are in) and when the cover goes, which card is scrolled to once
// the cards are laid out, which cards' pages are drawn near the visible part, which card is the
// edited one, and the bodies read again after a change. The document hands it what happens (the
// cards shown, the host's anchor, a draw committed, a scroll or a resize, a press in a card) and
// draws the view it answers; the schedule reaches the page only through its ports.
import { paced } from '../kit/paced';
import { messageOf } from '../native/errors';
import { startBodyLoading } from './bodyLoading';
import { CurrentCardSchedule } from './currentCardSchedule';
import { BATCHES_AHEAD, currentIndexAt, firstDrawnRange, loadingBatches, nearRange, rangeWithin, viewportBox } from './continuous';

/** How often the loading cover shows a new count. */
export const PROGRESS_PACE_MS = 200;
/** How often bodies read by a later loading are drawn at most. */
export const LATER_DRAW_MS = 250;

export interface CardRange {
  from: number;
  to: number;
}

/** What the document draws. */
export interface DocumentView {
  /** The bodies read, by card; a card not among them shows the body its record holds. */
  readonly bodies: Readonly<Record<string, string>>;
  /** The count on the loading cover; none while no cover shows. */
  readonly progress: { done: number; total: number } | null;
  /** Whether the cards are drawn (under the first loading's cover, or once it has gone). */
  readonly drawn: boolean;
  /** Whether the first loading has not ended yet: its cover shows the cards drawn beneath it. */
  readonly firstCover: boolean;
  /** The edited card, as its place in the reading order. */
  readonly current: number;
  /** The cards whose pages are drawn; none before the cards are first drawn. */
  readonly near: CardRange | null;
}

/** The list as laid out when a frame measures it. */
export interface DocumentLayout {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
  /** How many cards' sections the list holds. */
  count: number;
  /** The top of a card's section in the list. */
  topOf: (at: number) => number;
}

export interface DocumentPorts {
  /** Reads the bodies of some cards. */
  read: (ids: string[]) => Promise<Record<string, string>>;
  /** The height of the scroller, to count the cards the first draw makes as pages. */
  viewportHeight: () => number;
  /** Makes a card's page ahead of the first draw, while the native side reads on. */
  prepare: (cardId: string, body: string) => void;
  /** The list's layout; none while there is no scroller. */
  layout: () => DocumentLayout | null;
  /** Places the strip's box over the visible part, as shares of the strip's height. */
  showViewport: (box: { top: number; height: number }) => void;
  /** Brings a card's section to the top of the scroller. */
  scrollToCard: (at: number) => void;
  /** The edited card's save, when its editor has registered one. */
  saver: () => (() => Promise<void>) | null;
  /** The text the edited card's editor holds, for the card it leaves. */
  writtenBody: () => string | undefined;
  /** Another card became the edited one by the document's own doing. */
  currentChanged: (cardId: string) => void;
  failed: (message: string) => void;
  /** The view changed. */
  changed: (view: DocumentView) => void;
}

export interface DocumentSettings {
  /** The share of the scroller's height above and below the visible part whose pages are drawn. */
  margin: number;
  /** The least height a card takes, in px. */
  lowestCard: number;
}

/**
 * A card's summary, to tell that its body changed since it was read; none for a card the project
 * does not hold.
 */
export type SummaryOf = (cardId: string) => string | null;

export class DocumentSchedule {
  private view: DocumentView;
  /** The view the document last committed (what is on the screen). */
  private shown: DocumentView;
  private ids: readonly string[];
  private source: unknown = undefined;
  /** The anchor the bodies load from. */
  private loadAnchor: string | null;
  private loading: { source: unknown; anchor: string | null; stop: () => void } | null = null;
  /** The card last made current by the host's anchor or reported to the host. */
  private reported: string | null = null;
  private summaryOf: SummaryOf = () => null;
  /** The summary of each card when its body was read. */
  private readonly readSummaries = new Map<string, string | null>();
  /** Bodies merged and not drawn yet (one object, a copy per batch would copy every body so far). */
  private unshown: Record<string, string> | null = null;
  private shownAt = 0;
  /** The draw under the first cover until it is committed, and what waits for it. */
  private earlyDraw: { then: (() => void) | null } | null = null;
  /** A card to bring to the top once the cards are laid out. */
  private scrollOnDraw: number | null = null;
  private frame = 0;
  private readonly switching = { running: false, pending: null as number | null };
  private readonly picking = new CurrentCardSchedule();

  constructor(
    private readonly ports: DocumentPorts,
    private readonly settings: DocumentSettings,
    ids: readonly string[],
    anchor: string | null,
  ) {
    this.ids = ids;
    this.loadAnchor = anchor;
    this.view = { bodies: {}, progress: null, drawn: false, firstCover: true, current: Math.max(0, anchor ? ids.indexOf(anchor) : 0), near: null };
    this.shown = this.view;
  }

  get state(): DocumentView {
    return this.view;
  }

  /** Whether a switch to another card is under way. */
  get switchRunning(): boolean {
    return this.switching.running;
  }

  /**
   * The cards in reading order, from `source` (a new source is a new list of cards): their bodies
   * load again, the anchor's first; a newer loading stops an older one.
   */
  cards(ids: readonly string[], source: unknown): void {
    this.ids = ids;
    if (this.view.current >= ids.length && ids.length > 0) this.update({ current: ids.length - 1 });
    this.source = source;
    this.load();
  }

  /**
   * The host's anchor. A card the document did not report itself becomes current and is brought
   * to the top; its body, when not read yet, is what the bodies load from. Answers whether the
   * anchor was taken as the current card.
   */
  anchor(cardId: string | null): boolean {
    // A reload of every body whenever the current card moves would only flicker.
    const reload = cardId !== this.reported && !(cardId && cardId in this.view.bodies);
    if (reload) this.loadAnchor = cardId;
    const at = cardId ? this.ids.indexOf(cardId) : -1;
    const taken = at >= 0 && cardId !== this.reported;
    if (taken) {
      this.reported = cardId;
      if (at !== this.view.current) this.keepWritten(this.ids[this.view.current]);
      this.update({ current: at });
      this.scrollToCard(at);
    }
    if (reload) this.load();
    return taken;
  }

  /** The project's cards changed: a body changed since it was read is read again, once no cover shows. */
  cardsUpdated(summaryOf: SummaryOf): void {
    this.summaryOf = summaryOf;
    if (this.view.progress) return;
    const changed: string[] = [];
    for (const [id, summary] of this.readSummaries) {
      const now = summaryOf(id);
      if (now !== null && now !== summary) changed.push(id);
    }
    if (changed.length === 0) return;
    for (const id of changed) this.readSummaries.set(id, summaryOf(id));
    this.ports.read(changed).then(
      (loaded) => this.merge(loaded, true),
      () => {},
    );
  }

  /** The document committed a view. */
  committed(view: DocumentView): void {
    this.shown = view;
    // The end of the loading waits for the draw under the cover to be committed.
    const waiting = this.earlyDraw;
    if (!view.drawn || !waiting) return;
    this.earlyDraw = null;
    waiting.then?.();
  }

  /** The cards are laid out (no cover over them): the card to show at the top is scrolled to. */
  laidOut(): void {
    const index = this.scrollOnDraw;
    if (index === null) return;
    this.scrollOnDraw = null;
    this.picking.hold();
    // The first card stands at the top already.
    if (index > 0) this.ports.scrollToCard(index);
  }

  /** Brings a card to the top: now when the cards are laid out, else once they are. */
  scrollToCard(at: number): void {
    this.picking.hold();
    if (!this.view.drawn || (this.view.progress && this.view.firstCover)) {
      this.scrollOnDraw = at;
      return;
    }
    requestAnimationFrame(() => {
      this.picking.hold();
      this.ports.scrollToCard(at);
    });
  }

  /**
   * A scroll, a resize or the cover gone: once a frame the strip's box follows, the pages near the
   * visible part are drawn, and the card at the top becomes the candidate for the edited one.
   */
  measure(): void {
    cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => {
      // Under the cover nothing is measured: once it has gone, everything is.
      if (this.shown.progress) return;
      const layout = this.ports.layout();
      if (!layout) return;
      const { scrollTop, scrollHeight, clientHeight, count, topOf } = layout;
      this.ports.showViewport(viewportBox(scrollTop, scrollHeight, clientHeight));
      // Before the cards are drawn there is no position to take a card from.
      if (!this.shown.drawn) return;
      // A range already drawn that holds the pages near the visible part stays, so that the first
      // draw's pages are not drawn again once laid out.
      const wanted = nearRange(count, topOf, scrollTop, clientHeight, this.settings.margin);
      if (count > 0 && !rangeWithin(wanted, this.view.near)) this.update({ near: wanted });
      // A document that fits in its scroller has no scroll position to pick a card from: the
      // edited card stays the one the author or the host chose.
      if (scrollHeight - clientHeight <= 1) return;
      // While the pages settle after a switch the candidate waits; it is looked at again after.
      // The editor moves once the scrolling rests.
      this.picking.measured(
        this.view.current,
        () => currentIndexAt(count, topOf, scrollTop, scrollHeight - scrollTop - clientHeight <= 1),
        () => this.measure(),
        (at) => void this.switchTo(at),
      );
    });
  }

  /**
   * Makes another card the edited one: the edited card is saved first and keeps its text in its
   * page; a switch asked for meanwhile is made after, the latest one only. A failed save stops.
   */
  async switchTo(candidate: number): Promise<void> {
    const ids = this.ids;
    const target = Math.min(Math.max(candidate, 0), ids.length - 1);
    const state = this.switching;
    state.pending = target;
    if (state.running) return;
    if (target === this.view.current) {
      state.pending = null;
      return;
    }
    state.running = true;
    try {
      while (state.pending !== null && state.pending !== this.view.current) {
        const next = state.pending;
        const leaving = ids[this.view.current];
        const save = this.ports.saver();
        if (save) {
          try {
            await save();
          } catch (failure) {
            this.ports.failed(messageOf(failure));
            state.pending = null;
            break;
          }
        }
        this.keepWritten(leaving);
        this.update({ current: next });
        this.picking.hold();
        const id = ids[next];
        if (id && id !== this.reported) {
          this.reported = id;
          this.ports.currentChanged(id);
        }
      }
    } finally {
      state.running = false;
      state.pending = null;
    }
  }

  /** The document has gone: the loading stops and no wait is left; shown again, it loads again. */
  dispose(): void {
    this.loading?.stop();
    this.loading = null;
    this.picking.dispose();
    cancelAnimationFrame(this.frame);
  }

  private update(change: Partial<DocumentView>): void {
    const view = this.view as unknown as Record<string, unknown>;
    if (Object.entries(change).every(([key, value]) => view[key] === value)) return;
    this.view = { ...this.view, ...change };
    this.ports.changed(this.view);
  }

  /** The card left keeps the text just saved in its page. */
  private keepWritten(leaving: string | undefined): void {
    const written = this.ports.writtenBody();
    if (leaving && typeof written === 'string' && this.view.bodies[leaving] !== written) this.update({ bodies: { ...this.view.bodies, [leaving]: written } });
  }

  /** The change that draws the cards, with the pages the first draw makes when it is the first. */
  private drawing(): Partial<DocumentView> {
    if (this.view.drawn) return {};
    // Those around the card shown at the top, counted as if every card took the least height a
    // card can take, so that the pages near the visible part are all drawn in the first layout
    // and measuring it draws nothing again.
    const { margin, lowestCard } = this.settings;
    return { drawn: true, near: firstDrawnRange(this.scrollOnDraw ?? 0, this.ids.length, this.ports.viewportHeight(), margin, lowestCard) };
  }

  private showMerged(): Partial<DocumentView> {
    const waiting = this.unshown;
    this.unshown = null;
    this.shownAt = performance.now();
    return waiting ? { bodies: { ...this.view.bodies, ...waiting } } : {};
  }

  private merge(loaded: Record<string, string>, draw: boolean): void {
    for (const id of Object.keys(loaded)) this.readSummaries.set(id, this.summaryOf(id));
    this.unshown = Object.assign(this.unshown ?? {}, loaded);
    if (!this.view.drawn || this.view.firstCover) return;
    if (draw || performance.now() - this.shownAt >= LATER_DRAW_MS) {
      const change = this.showMerged();
      if (change.bodies) this.update(change);
    }
  }

  // The cards are first drawn under the first loading's cover as soon as the bodies of the cards
  // up to the last page around the anchor are in, while more batches are still to come: the list,
  // those pages and the anchor's editor are made while the native side reads the next batches
  // (all of them asked for already), and the end of the loading waits for that draw. Bodies read
  // by a later loading (the list of cards changed) are merged at once but drawn at most every
  // quarter of a second.
  private load(): void {
    const { source, loadAnchor: anchor } = this;
    if (this.loading && this.loading.source === source && this.loading.anchor === anchor) return;
    this.loading?.stop();
    const ids = this.ids;
    let stopped = false;
    const batches = loadingBatches(ids, anchor);
    if (batches.length === 0) {
      this.loading = { source, anchor, stop: () => {} };
      this.update({ progress: null, ...this.drawing() });
      return;
    }
    // Each change of the cover is a frame the host must present, and the host answers calls only
    // between frames: the count is shown at a steady pace rather than after every batch.
    const count = paced((progress: { done: number; total: number }) => this.update({ progress }), PROGRESS_PACE_MS);
    // The cards are drawn under the cover once, while the next batches load. The draw is made at
    // once, not as a transition: the next answers would overtake a transition, throwing its work
    // away, and the native side reads on meanwhile.
    const drawEarly = () => {
      // The bodies read so far also stay waiting: the end of the loading shows them itself.
      const read = { ...this.unshown };
      this.earlyDraw = { then: null };
      this.update({ bodies: { ...this.view.bodies, ...read }, ...this.drawing() });
    };
    const finish = () => {
      count.cancel();
      if (this.earlyDraw) {
        this.earlyDraw.then = () => !stopped && finish();
        return;
      }
      this.update({ firstCover: false, ...this.showMerged(), progress: null, ...this.drawing() });
    };
    // Before the first draw, the pages the draw will show are made while the native side reads
    // the next batch (the page is idle then): those of the cards around the anchor.
    const { margin, lowestCard } = this.settings;
    const first = firstDrawnRange(ids.indexOf(batches[0][0]), ids.length, this.ports.viewportHeight(), margin, lowestCard);
    // The bodies the first draw under the cover waits for: the anchor's and those of every card
    // up to the last page it draws.
    const awaited = new Set([batches[0][0], ...ids.slice(0, first.to + 1)]);
    const prepare = (loaded: Record<string, string>) => {
      if (this.view.drawn || stopped) return;
      for (const [id, body] of Object.entries(loaded)) {
        const at = ids.indexOf(id);
        if (id !== batches[0][0] && at >= first.from && at <= first.to) this.ports.prepare(id, body);
      }
    };
    const stop = startBodyLoading(
      { batches, awaited, total: ids.length, ahead: BATCHES_AHEAD },
      {
        read: (batch) => this.ports.read(batch),
        merge: (loaded, first) => this.merge(loaded, first),
        prepare,
        progress: (counted) => count.update(counted),
        mayDrawEarly: () => !this.earlyDraw && this.view.firstCover && !this.view.drawn,
        drawEarly,
        finish,
      },
    );
    this.loading = {
      source,
      anchor,
      stop: () => {
        stopped = true;
        stop();
        count.cancel();
      },
    };
  }
}

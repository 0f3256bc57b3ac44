// The continuous document: a whole board read as one manuscript. The current card is the card
// editor in its continuous mode; the others are page previews under a sticky header. A strip at
// the right edge shows every card as a bar and scrolls the document.
//
// A board can hold hundreds of cards, so scrolling draws nothing through React: the strip's box
// and the current card are worked out from the layout once a frame, previews are drawn only near
// the visible part (and keep their measured height once drawn), and each body's HTML is made once.
// What is read and drawn when (the loading, the cover, the pages near the visible part, the edited
// card) is the document's schedule (./documentSchedule); the component draws the view it answers.
// A long board draws only the cards near the visible part, the edited card and the card holding
// the focus; a gap of the heights of the cards between stands for them (see DrawnCards).
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../native/backend';
import { runWorkspaceCommand } from '../native/commandRunner';
import { CardEditor, type CardEditorHost, type EditorSession } from '../editor/CardEditor';
import { pageDisplayOf, type PageDisplay } from '../editor/BodyEditor';
import { escapeAttribute } from '../editor/bodyFormat';
import type { BodyPosition, ContinuousSurface } from '../editor/continuousMode';
import { mergeClassNames } from '../kit/classNames';
import { DocumentSchedule, type DocumentView } from './documentSchedule';
import { ColumnLine } from './ColumnLine';
import { barAtShare, barsMade, barWeight, documentEntries, estimatedPageHeight, scrollForPointer, stripBackground, stripPlaces, viewportBox, type DocumentEntry } from './continuous';
import { PageHeights, pageHtml, PREVIEW_MARGIN, previewLook, screenplayLook, type PreviewLook } from './pagePreview';
import { faceStyle } from './tileText';
import { WINDOW_THRESHOLD } from './tileWindow';
import type { BoardRecord, CardRecord, ProjectRecord } from '../native/records';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';
import { useCardLookup, type CardLookup } from '../kit/cardLookup';
import { roving } from '../kit/roving';
import { focusIsLost } from '../kit/focusReturn';
import { dragAction } from '../kit/dragActions';

export { pageHtml } from './pagePreview';

export interface ContinuousDocumentProps {
  backend: Backend;
  project: ProjectRecord;
  projectRoot: string;
  board: BoardRecord;
  anchorCardId: string | null;
  editorHost: CardEditorHost;
  onCurrentCardChange?: (cardId: string) => void;
  onError: (message: string | null) => void;
  /**
   * The host's previous/next move (it saves, stores the anchor and hands it back); without it
   * the document moves by itself.
   */
  sequenceNavigate?: (cardId: string, position: BodyPosition) => void | Promise<void>;
}

const cardTitle = (title: string | undefined) => (title ?? '').trim() || 'Untitled';
/** What tells that a card's body changed since it was read: its excerpt and word count. */
const bodySummary = (card: CardRecord | undefined) => `${card?.bodyExcerpt ?? ''}|${card?.bodyWordCount ?? ''}`;
const HIDDEN = { display: 'none' } as const;

// The header's second line keeps one height whether it holds a title or the editor's title box.
const HEADER_BOX = 'sticky top-0 z-10 border-b border-line/50 bg-surface px-10 py-1.5';
const HEADER = `${HEADER_BOX} flex flex-col gap-0.5`;
// The title is one line of the row's height, in the editor's font.
const TITLE = 'min-h-9 truncate text-[15px] font-semibold leading-9 text-ink-muted [font-family:var(--editor-font-family,serif)]';
// A header that holds the title alone is the title's line itself (one element fewer a card).
const TITLE_HEADER = `${HEADER_BOX} ${TITLE}`;
const PAGE_BOX = 'px-10 py-6';
const SECTION = 'border-b border-line/40';
// A card whose header holds its title alone is a section of a known height: the header's 36 px
// row, 12 px padding and 1 px border above its page (the section's own border comes on top of its
// content). Far from the visible part such a section is styled and laid out as a box of that
// height alone, so that nothing moves when it is drawn. A header with a column line (which may
// wrap) is always drawn.
const TITLE_ONLY_HEADER = 36 + 12 + 1;
const farBox = (page: number) => ({ contentVisibility: 'auto', containIntrinsicBlockSize: `auto ${TITLE_ONLY_HEADER + page}px` }) as const;

// The least height a card takes: a title-only header over a page of its padding and least text.
const LOWEST_CARD = TITLE_ONLY_HEADER + 48 + 96 + 1;
// What a header with a column line takes beyond a title-only one, until it has been drawn.
const COLUMN_LINE_ESTIMATE = 26;

/**
 * The heights of the cards' sections on a long board, for the gaps that stand for the cards not
 * drawn: the height a card's section had when last drawn as a page for the same body, else what
 * its header and its page box take (the page's measured height, else its estimate).
 */
class SectionHeights {
  private readonly drawn = new PageHeights();
  private readonly estimates = new Map<string, { body: string; height: number }>();

  constructor(private readonly pages: PageHeights) {}

  /** Measures the section of card `id` drawn as a page of `body`, until the returned function is called. */
  watch(element: Element, id: string, body: string): () => void {
    return this.drawn.watch(element, id, body);
  }

  heightOf(entry: DocumentEntry, body: string): number {
    const id = entry.cardId;
    const measured = this.drawn.heightOf(id, body);
    if (measured !== undefined) return measured;
    let page = this.pages.heightOf(id, body);
    if (page === undefined) {
      const known = this.estimates.get(id);
      if (known && known.body === body) page = known.height;
      else this.estimates.set(id, { body, height: (page = estimatedPageHeight(body)) });
    }
    return TITLE_ONLY_HEADER + (entry.startsColumn ? COLUMN_LINE_ESTIMATE : 0) + page + 1;
  }

  disconnect() {
    this.drawn.disconnect();
  }
}

/**
 * Which cards of the reading order are in the page, in order (every card on a board of no more
 * than the windowing threshold), with the running sum of the cards' heights: a gap between two
 * drawn cards is an element of the heights of the cards it stands for.
 */
interface DrawnCards {
  drawn: readonly number[];
  /** The running sum of the section heights; empty when every card is drawn. */
  offsets: Float64Array;
  /** The gap elements, by the first card each stands for. */
  gaps: Map<number, HTMLElement>;
}

/** The place of `at` in the sorted `drawn`, or where it would go. */
function placeIn(drawn: readonly number[], at: number): number {
  let low = 0;
  let high = drawn.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (drawn[middle] < at) low = middle + 1;
    else high = middle;
  }
  return low;
}

interface PreviewProps {
  cardId: string;
  body: string;
  look: PreviewLook;
  heights: PageHeights;
}

/** A card's page near the visible part: drawn, and its height kept for when it moves away. */
const PagePreview = memo(function PagePreview({ cardId, body, look, heights }: PreviewProps) {
  return (
    <div
      ref={(box) => (box ? heights.watch(box, cardId, body) : undefined)}
      aria-label="Page preview"
      className={PAGE_BOX}
      // Links of a preview are not followed: a press makes the card the edited one.
      onClick={(e) => (e.target as Element).closest?.('a') && e.preventDefault()}
    >
      <div className={mergeClassNames(look.className, 'min-h-[6rem]')} dangerouslySetInnerHTML={{ __html: pageHtml(body, look) }} />
    </div>
  );
});

/** The height of a page not drawn: the one it had when last drawn, else its estimate. */
const pageBoxHeight = (heights: PageHeights, cardId: string, body: string) => heights.heightOf(cardId, body) ?? estimatedPageHeight(body);

interface DocumentCardProps {
  entry: DocumentEntry;
  card: CardRecord;
  board: BoardRecord;
  body: string;
  current: boolean;
  /** Whether the card lies near the visible part, where its page is drawn. */
  near: boolean;
  look: PreviewLook;
  heights: PageHeights;
  /** Measures the section while it is drawn as a page (a long board's gaps take its height). */
  sizes: SectionHeights | null;
  onRename: (section: string, name: string) => void;
  /** The card editor when this card is the edited one. */
  editor: ReactNode;
}

/**
 * A card near the visible part, the edited card, or one that starts a column; drawn again only
 * when its own card, body or part changes. A press or a focus in it is taken by the document's
 * list, for every card at once.
 */
const DocumentCard = memo(function DocumentCard(props: DocumentCardProps) {
  const { entry, heights } = props;
  const previewing = !props.editor;
  const page = previewing ? pageBoxHeight(heights, entry.cardId, props.body) : 0;
  return (
    <section
      ref={previewing && props.sizes ? (box) => (box ? props.sizes!.watch(box, entry.cardId, props.body) : undefined) : undefined}
      data-card-id={entry.cardId}
      aria-current={props.current || undefined}
      className={SECTION}
      style={previewing && !entry.startsColumn ? farBox(page) : undefined}
    >
      {props.editor ?? (
        <>
          {entry.startsColumn ? (
            <header className={HEADER}>
              <ColumnLine board={props.board} columnId={entry.columnId} columnName={entry.columnName} onRename={props.onRename} />
              <div className={TITLE}>{cardTitle(props.card.title)}</div>
            </header>
          ) : (
            <header className={TITLE_HEADER}>{cardTitle(props.card.title)}</header>
          )}
          {props.near ? (
            <PagePreview cardId={entry.cardId} body={props.body} look={props.look} heights={heights} />
          ) : (
            <div aria-label="Page preview" className={PAGE_BOX} style={{ height: page }} />
          )}
        </>
      )}
    </section>
  );
});

/** How many cards of the reading order one block of far cards spans at most. */
const FAR_BLOCK = 16;
// A block of far cards lays its sections out as the list's own.
const FAR_CARDS = { display: 'contents' } as const;

/**
 * Far cards whose header holds their title alone, the same sections as a drawn card's, made as
 * HTML: the far cards that follow one another within a block of the reading order are one
 * element of the list whose content is that HTML (a board holds hundreds of far cards, and made
 * one element each they were most of the first draw). A card's HTML is made again only when its
 * title or page height changes, and a block's element only when one of its cards' does; a card
 * that comes near leaves its block, whose other cards are made again.
 */
class FarCards {
  private readonly cards = new Map<string, { title: string; page: number; html: string }>();
  private readonly blocks = new Map<string, { html: string; element: ReactNode }>();

  /** The HTML of a far card; a far card shows no text of its body, only its page's height. */
  html(cardId: string, title: string, body: string, heights: PageHeights): string {
    const page = pageBoxHeight(heights, cardId, body);
    const known = this.cards.get(cardId);
    if (known && known.title === title && known.page === page) return known.html;
    const box = `content-visibility:auto;contain-intrinsic-block-size:auto ${TITLE_ONLY_HEADER + page}px`;
    const html =
      `<section data-card-id="${escapeAttribute(cardId)}" class="${SECTION}" style="${box}">` +
      `<header class="${TITLE_HEADER}">${escapeAttribute(title)}</header>` +
      `<div aria-label="Page preview" class="${PAGE_BOX}" style="height:${page}px"></div></section>`;
    this.cards.set(cardId, { title, page, html });
    return html;
  }

  /** The element of far cards that follow one another, named after the first of them. */
  block(firstId: string, html: string): ReactNode {
    const known = this.blocks.get(firstId);
    if (known && known.html === html) return known.element;
    const element = <div key={`far:${firstId}`} data-far-cards style={FAR_CARDS} dangerouslySetInnerHTML={{ __html: html }} />;
    this.blocks.set(firstId, { html, element });
    return element;
  }
}

// Bars may get thinner than a pixel on a long board: each is placed at its share of the strip's
// height by weight, so they never push past its end and the box over them keeps showing the part
// in view. The line over a bar that starts a column takes no height of its own.
const BAR = 'absolute inset-x-0';
const COLUMN_LINE = 'rgb(var(--color-accent-rgb))';
const DEFAULT_FACE = faceStyle({}).background;

/**
 * The bars of the overview strip, one per card, sized by the card's text. The bars are drawn as
 * the strip's own background; the strip is a list of them with one Tab stop, the current card's
 * bar, whose arrows, Home and End move along the bars and whose Enter or Space jumps to the bar's
 * card. A long board's strip makes only a few bars as elements (see `barsMade`): thousands of
 * focusable elements, each placed on its own, were hit-tested and laid in layers with every key
 * typed in the document. The ring over the current card's bar is one element of its own, so that
 * a new current card changes only it.
 */
export const OverviewBars = memo(function OverviewBars({
  entries,
  cardsById,
  weights,
  current,
  onJump,
}: {
  entries: DocumentEntry[];
  cardsById: CardLookup<CardRecord>;
  weights: number[];
  current: number;
  onJump: (at: number) => void;
}) {
  const places = useMemo(() => stripPlaces(weights), [weights]);
  const background = useMemo(() => {
    const faces = new Map<string, string>();
    const faceOf = (card: CardRecord | undefined) => {
      const key = card ? `${card.faceColorId ?? ''}|${card.faceGradientId ?? ''}` : '';
      let face = faces.get(key);
      if (face === undefined) faces.set(key, (face = card ? faceStyle(card).background : 'transparent'));
      return face;
    };
    return stripBackground(
      entries.map((entry, at) => ({ ...places[at], face: faceOf(cardsById.get(entry.cardId)), startsColumn: entry.startsColumn })),
      DEFAULT_FACE,
      COLUMN_LINE,
      2,
    );
  }, [entries, cardsById, places]);
  // The bar holding the focus, whose neighbours are made so that the arrows can move on.
  const [focused, setFocused] = useState<number | null>(null);
  const made = useMemo(() => barsMade(entries.length, current, focused, WINDOW_THRESHOLD), [entries.length, current, focused]);
  const { group, item } = roving('listbox', current, { orientation: 'vertical' });
  const barOf = (target: EventTarget | null) => {
    const at = Number((target as HTMLElement | null)?.dataset?.bar);
    return Number.isInteger(at) && at >= 0 && at < entries.length ? at : null;
  };
  const ring = places[current];
  return (
    <>
      <div
        {...group}
        aria-label="Board overview"
        // The bars' shade is the strip's own.
        className="relative h-full opacity-80"
        style={{ background }}
        onKeyDown={(e) => {
          group.onKeyDown(e);
          const at = barOf(e.target);
          if (e.defaultPrevented || (e.key !== 'Enter' && e.key !== ' ') || at === null) return;
          e.preventDefault();
          onJump(at);
        }}
        onFocus={(e) => setFocused(barOf(e.target))}
        onBlur={(e) => !e.currentTarget.contains(e.relatedTarget as Node | null) && setFocused(null)}
        // The title of the card whose bar is under the pointer (a press captures the pointer for
        // the strip, so a drag moves no tooltip).
        onPointerMove={(e) => {
          const box = e.currentTarget.getBoundingClientRect();
          const at = box.height > 0 ? barAtShare(places, (e.clientY - box.top) / box.height) : -1;
          const entry = entries[at];
          e.currentTarget.title = entry ? cardTitle(cardsById.get(entry.cardId)?.title) : '';
        }}
        onPointerLeave={(e) => e.currentTarget.removeAttribute('title')}
      >
        {made.map((at) => {
          const entry = entries[at];
          const title = cardTitle(cardsById.get(entry.cardId)?.title);
          return (
            <div
              key={entry.cardId}
              {...item(at)}
              aria-label={entry.startsColumn ? `Jump to ${title} in ${entry.columnName}` : `Jump to ${title}`}
              aria-setsize={entries.length}
              aria-posinset={at + 1}
              data-bar={at}
              className={BAR}
              style={{ top: `${places[at].top * 100}%`, height: `${places[at].height * 100}%` }}
            />
          );
        })}
      </div>
      {ring && <div aria-hidden className="pointer-events-none absolute inset-x-0 ring-1 ring-inset ring-accent" style={{ top: `${ring.top * 100}%`, height: `${ring.height * 100}%` }} />}
    </>
  );
});

/**
 * Puts the caret at a point of the card's text (where the author pressed, or the place `point`
 * answers for the text), once the card's editor is in the page; the page does not scroll.
 */
function caretAtPoint(section: HTMLElement | null, point: { x: number; y: number } | ((body: HTMLElement) => { x: number; y: number })): boolean {
  const body = section?.querySelector<HTMLElement>('.ProseMirror[contenteditable="true"]');
  if (!body) return false;
  const { x, y } = typeof point === 'function' ? point(body) : point;
  const range = document.caretRangeFromPoint?.(x, y);
  body.focus({ preventScroll: true });
  if (range && body.contains(range.startContainer)) {
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  }
  return true;
}

/** The start of the first line of a card's text in sight at the top of the scroller. */
const firstLineInSight = (scroller: HTMLElement | null) => (body: HTMLElement) => {
  const text = body.getBoundingClientRect();
  const top = Math.max(text.top, scroller?.getBoundingClientRect().top ?? text.top) + 4;
  return { x: text.left + 2, y: Math.min(top, text.bottom - 2) };
};

export function ContinuousDocument(props: ContinuousDocumentProps) {
  const { backend, project, board } = props;
  const entries = useMemo(() => documentEntries(board), [board]);
  const ids = useMemo(() => entries.map((e) => e.cardId), [entries]);
  const idsKey = ids.join(',');
  const cardsById = useCardLookup(project.cards);
  const placeOf = useMemo(() => new Map(ids.map((id, at) => [id, at])), [ids]);
  const [navigating, setNavigating] = useState(false);
  // The card whose section holds the focus, kept in the page however far it is scrolled.
  const [focusedId, setFocusedId] = useState<string | null>(null);
  // Whether a card (the edited one, which a focus in a card makes it) held the focus last: the
  // focus moved on out of the cards says no; one lost as the editor went (its card scrolled away)
  // leaves it so.
  const editorHeldFocus = useRef(false);
  const scroller = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const viewBox = useRef<HTMLDivElement>(null);
  // Every card is one section of the list, in reading order: a child of the list or of a block
  // of far cards. They are looked up once after each change of the list.
  const sections = useRef<HTMLElement[] | null>(null);
  useLayoutEffect(() => {
    sections.current = null;
  });
  const sectionList = () =>
    (sections.current ??= list.current ? Array.from(list.current.querySelectorAll<HTMLElement>(':scope > section, :scope > [data-far-cards] > section')) : []);
  // The cards in the page and the gaps between them, as last committed.
  const placed = useRef<DrawnCards>({ drawn: [], offsets: new Float64Array(0), gaps: new Map() });
  const sectionAt = (at: number) => {
    const { drawn } = placed.current;
    const place = placeIn(drawn, at);
    return drawn[place] === at ? (sectionList()[place] ?? null) : null;
  };
  /** The top of a card's section in the list: drawn, or its place in the gap standing for it. */
  const topOf = (at: number) => {
    const section = sectionAt(at);
    if (section) return section.offsetTop;
    const { drawn, offsets, gaps } = placed.current;
    const place = placeIn(drawn, at);
    const from = place > 0 ? drawn[place - 1] + 1 : 0;
    const gap = gaps.get(from);
    return gap && offsets.length > at ? gap.offsetTop + offsets[at] - offsets[from] : 0;
  };
  const heights = useMemo(() => new PageHeights(), []);
  const sizes = useMemo(() => new SectionHeights(heights), [heights]);
  useEffect(
    () => () => {
      heights.disconnect();
      sizes.disconnect();
    },
    [heights, sizes],
  );
  const farCards = useMemo(() => new FarCards(), []);
  const save = useRef<(() => Promise<void>) | null>(null);
  const session = useRef<EditorSession | null>(null);
  // Where the caret goes in the next edited card: a position, or the point the author pressed.
  // The document opens with the caret at the start of the card it opens on (its anchor, else its
  // first card), so that the focus goes into it as it opens.
  const opensOn = props.anchorCardId ?? ids[0] ?? null;
  const caretRequest = useRef<{ cardId: string; position: BodyPosition } | null>(opensOn ? { cardId: opensOn, position: 'start' } : null);
  const pressed = useRef<{ cardId: string; point: { x: number; y: number } } | null>(null);
  const live = useRef({ entries, props, cardsById });
  live.current = { entries, props, cardsById };
  const previewLookOf = useRef<(card: CardRecord) => PreviewLook>(null!);

  // What is read and drawn when: the schedule decides, the document draws its view.
  const showView = useRef<(view: DocumentView) => void>(() => {});
  const [schedule] = useState(
    () =>
      new DocumentSchedule(
        {
          read: (batch) => live.current.props.backend.loadCardBodies(batch),
          viewportHeight: () => scroller.current?.clientHeight ?? 0,
          prepare: (id, body) => {
            const card = live.current.cardsById.get(id);
            if (card) pageHtml(body, previewLookOf.current(card));
          },
          layout: () => {
            const element = scroller.current;
            if (!element) return null;
            const { scrollTop, scrollHeight, clientHeight } = element;
            return { scrollTop, scrollHeight, clientHeight, count: live.current.entries.length, topOf };
          },
          showViewport: (box) => {
            if (!viewBox.current) return;
            viewBox.current.style.top = `${box.top * 100}%`;
            viewBox.current.style.height = `${box.height * 100}%`;
          },
          scrollToCard: (at) => {
            if (scroller.current) scroller.current.scrollTop = topOf(at);
          },
          saver: () => save.current,
          writtenBody: () => session.current?.spellingSnapshot().body,
          currentChanged: (id) => live.current.props.onCurrentCardChange?.(id),
          failed: (message) => live.current.props.onError(message),
          changed: (view) => showView.current(view),
        },
        { margin: PREVIEW_MARGIN, lowestCard: LOWEST_CARD },
        ids,
        props.anchorCardId,
      ),
  );
  const [view, setView] = useState(schedule.state);
  showView.current = setView;
  const { bodies, progress, drawn, current, near } = view;
  const firstCover = view.firstCover;
  const covered = useRef(false);
  covered.current = !!progress;
  useLayoutEffect(() => schedule.committed(view));
  useEffect(() => () => schedule.dispose(), [schedule]);

  // A body changed since it was read (a save, an undo, another window) is read again.
  useEffect(() => {
    schedule.cardsUpdated((id) => (cardsById.has(id) ? bodySummary(cardsById.get(id)) : null));
  }, [schedule, cardsById, !progress]); // eslint-disable-line react-hooks/exhaustive-deps
  // Bodies: the anchor card first, then the rest by eight; a newer load stops an older one.
  const source = useMemo(() => ({ backend, board: board.id, idsKey }), [backend, board.id, idsKey]);
  useEffect(() => schedule.cards(ids, source), [schedule, source]); // eslint-disable-line react-hooks/exhaustive-deps
  // The host's anchor: a card the view did not report itself becomes current, is brought to the
  // top and takes the focus.
  useEffect(() => {
    const anchor = props.anchorCardId;
    if (schedule.anchor(anchor) && anchor && caretRequest.current?.cardId !== anchor) caretRequest.current = { cardId: anchor, position: 'start' };
  }, [schedule, props.anchorCardId]);

  const bodyOf = (id: string) => bodies[id] ?? cardsById.get(id)?.body ?? '';

  // Once a frame while scrolling or resizing, and once the cover has gone.
  const measure = useCallback(() => schedule.measure(), [schedule]);
  useEffect(() => {
    if (!progress) measure();
  }, [!progress]); // eslint-disable-line react-hooks/exhaustive-deps
  // The scroller and the document's content are observed for size changes.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    if (list.current) observer.observe(list.current);
    return () => observer.disconnect();
  }, [measure, entries.length === 0]); // eslint-disable-line react-hooks/exhaustive-deps

  // A press or a focus in another card: that card becomes the edited one; a press puts the caret
  // where it was made.
  const onSwitch = useCallback(
    (at: number, point?: { x: number; y: number }) => {
      if (at === schedule.state.current) return;
      const cardId = live.current.entries[at]?.cardId;
      pressed.current = point && cardId ? { cardId, point } : null;
      caretRequest.current = null;
      void schedule.switchTo(at);
    },
    [schedule],
  );
  // The card a press or a focus landed in: the card's section that holds it.
  const switchFrom = (target: EventTarget, point?: { x: number; y: number }) => {
    let section = target instanceof Element ? target : null;
    const isCard = (element: Element) => element.parentElement === list.current || element.parentElement?.hasAttribute('data-far-cards');
    while (section && !isCard(section)) section = section.parentElement;
    const place = section ? sectionList().indexOf(section as HTMLElement) : -1;
    const at = place >= 0 ? (placed.current.drawn[place] ?? -1) : -1;
    if (at >= 0) onSwitch(at, point);
  };
  // A scroll made another card the edited one while the editor held the focus: the editor went
  // with the focus in it, which fell to the page, and the new edited card takes it on the first of
  // its lines in sight, so that the keys the author goes on pressing (PageDown) stay in the
  // document. A switch that places the caret itself (a press, the keys, a jump) is left alone.
  const editedBefore = useRef(current);
  useEffect(() => {
    if (editedBefore.current === current) return;
    editedBefore.current = current;
    if (!editorHeldFocus.current || caretRequest.current || pressed.current) return;
    let tries = 0;
    let handle = 0;
    const attempt = () => {
      if (focusIsLost() && !caretAtPoint(sectionAt(current), firstLineInSight(scroller.current)) && (tries += 1) < 30) handle = requestAnimationFrame(attempt);
    };
    handle = requestAnimationFrame(attempt);
    return () => cancelAnimationFrame(handle);
  }, [current]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const press = pressed.current;
    if (!press || entries[current]?.cardId !== press.cardId) return;
    pressed.current = null;
    let tries = 0;
    let handle = 0;
    const attempt = () => {
      if (!caretAtPoint(sectionAt(current), press.point) && (tries += 1) < 30) handle = requestAnimationFrame(attempt);
    };
    handle = requestAnimationFrame(attempt);
    return () => cancelAnimationFrame(handle);
  }, [current, entries]);

  // Previous and next from the edited card: through the host when it has a navigation, else here.
  const navigate = useCallback(
    (cardId: string, position: BodyPosition) => {
      const at = live.current.entries.findIndex((e) => e.cardId === cardId);
      if (at < 0 || schedule.switchRunning) return;
      caretRequest.current = { cardId, position };
      setNavigating(true);
      const host = live.current.props.sequenceNavigate;
      const move = host ? Promise.resolve(host(cardId, position)) : schedule.switchTo(at).then(() => schedule.scrollToCard(at));
      void move.catch((failure) => live.current.props.onError(messageOf(failure))).finally(() => setNavigating(false));
    },
    [schedule],
  );

  // An editor made under the cover reaches the host's menus only once the cover has gone.
  const heldSession = useRef<EditorSession | null>(null);
  const host = useMemo<CardEditorHost>(
    () => ({
      ...props.editorHost,
      onRegisterSave: (fn) => {
        save.current = fn;
        props.editorHost.onRegisterSave?.(fn);
      },
      onRegisterEditorSession: (registered) => {
        session.current = registered;
        heldSession.current = registered && schedule.state.firstCover ? registered : null;
        if (!heldSession.current) props.editorHost.onRegisterEditorSession?.(registered);
      },
    }),
    [props.editorHost],
  );

  const rename = useCallback(
    (section: string, name: string) =>
      void runWorkspaceCommand(
        () => live.current.props.backend.renameSection(live.current.props.board.id, section, name),
        setWorkspace,
        live.current.props.onError,
      ),
    [],
  );
  const jump = useCallback(
    (at: number) => {
      caretRequest.current = null;
      void schedule.switchTo(at).then(() => schedule.scrollToCard(at));
    },
    [schedule],
  );
  // The cards drawn under the first loading's cover are kept out of layout, and the strip (its
  // bars are sized by every body) is drawn once that cover has gone.
  const underFirstCover = !!progress && firstCover;
  const weights = useMemo(
    () => (underFirstCover ? [] : entries.map((e) => barWeight(bodies[e.cardId] ?? cardsById.get(e.cardId)?.body ?? ''))),
    [entries, bodies, cardsById, underFirstCover],
  );

  const display: PageDisplay = useMemo(() => pageDisplayOf(project), [project.lineBreaks, project.paragraphIndent, project.pageWidth]); // eslint-disable-line react-hooks/exhaustive-deps
  const screenplayProject = project.screenplayMode === true;
  const industry = project.industryScreenplayTypography === true;
  const looks = useMemo(
    () => ({ prose: previewLook(display, false, industry, props.projectRoot), screenplay: previewLook(display, true, industry, props.projectRoot) }),
    [display, industry, props.projectRoot],
  );
  const lookOf = (card: CardRecord) => (screenplayLook(screenplayProject, card) ? looks.screenplay : looks.prose);
  previewLookOf.current = lookOf;

  // The edited card's editor, made again only when its card or its surroundings change (not on
  // scrolling), and mounted once per card.
  const hasCover = !!progress;
  const edited = entries[current];
  const editedCard = cardsById.get(edited?.cardId ?? '');
  const editedBody = editedCard ? bodyOf(editedCard.id) : '';
  const previousId = entries[current - 1]?.cardId ?? null;
  const nextId = entries[current + 1]?.cardId ?? null;
  const columnLine = edited?.startsColumn ? <ColumnLine board={board} columnId={edited.columnId} columnName={edited.columnName} onRename={rename} /> : null;
  // The edited card has its editor under the first loading's cover (made with the first draw);
  // under a later loading's cover it is a preview until the cover goes.
  const editorShown = !hasCover || firstCover;
  // An editor made under the cover takes no focus of its own: the caret request is met when the
  // cover goes.
  const openedUnderCover = useRef<string | null>(null);
  if (hasCover && editorShown && drawn && editedCard) openedUnderCover.current = editedCard.id;
  const request =
    editedCard && !hasCover && openedUnderCover.current !== editedCard.id && caretRequest.current?.cardId === editedCard.id ? caretRequest.current.position : null;
  // A caret request is met when its card's editor opens; a later visit does not take the focus.
  useEffect(() => {
    if (progress || !drawn) return;
    if (openedUnderCover.current !== null) {
      openedUnderCover.current = null;
      if (heldSession.current) props.editorHost.onRegisterEditorSession?.(heldSession.current);
      heldSession.current = null;
      if (editedCard && caretRequest.current?.cardId === editedCard.id) session.current?.focusBody(caretRequest.current.position);
    }
    if (editedCard && caretRequest.current?.cardId === editedCard.id) caretRequest.current = null;
  });
  const surface = useMemo<ContinuousSurface>(
    () => ({ columnLine, previousId, nextId, onSequenceNavigate: navigate, navigating, autofocus: request }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [edited, board.sections, previousId, nextId, navigate, navigating, request, rename],
  );
  const editorNode = useMemo(
    () =>
      editedCard ? (
        <CardEditor
          key={editedCard.id}
          backend={backend}
          project={project as never}
          projectRoot={props.projectRoot}
          board={board as never}
          card={{ ...editedCard, body: editedBody }}
          surface="continuous"
          continuous={surface}
          {...host}
        />
      ) : null,
    // The body is the one the card opened with (the cards are drawn once its body is read); later
    // changes reach the editor by itself.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [editedCard, backend, project, props.projectRoot, board, host, surface, drawn],
  );

  // The card to show at the top is scrolled to as the first cover goes, before the page is painted.
  const laidOut = drawn && !underFirstCover;
  useLayoutEffect(() => {
    if (laidOut) schedule.laidOut();
  }, [laidOut]); // eslint-disable-line react-hooks/exhaustive-deps

  // A card drawn near the visible part, the edited card, or one that starts a column.
  const documentCard = (entry: DocumentEntry, card: CardRecord, at: number, isNear: boolean, body: string) => (
    <DocumentCard
      key={entry.cardId}
      entry={entry}
      card={card}
      board={board}
      body={body}
      current={at === current}
      near={isNear}
      look={lookOf(card)}
      heights={heights}
      sizes={windowed ? sizes : null}
      onRename={rename}
      editor={at === current && editorShown ? editorNode : null}
    />
  );
  // The cards in the page: every card of a short board; on a long one those near the visible
  // part, the edited card and the card holding the focus, with a gap for the cards between.
  const windowed = entries.length > WINDOW_THRESHOLD;
  const focusedAt = focusedId === null ? -1 : (placeOf.get(focusedId) ?? -1);
  const drawnCards = useMemo(() => {
    if (!windowed) return entries.map((_, at) => at);
    const kept = new Set([current, focusedAt]);
    if (near) for (let at = near.from; at <= near.to; at += 1) kept.add(at);
    return [...kept].filter((at) => at >= 0 && at < entries.length).sort((a, b) => a - b);
  }, [windowed, entries, near, current, focusedAt]);
  // The cards, drawn again only when a card, a body, the current card, the editor or the cards
  // in the page change; a block of far cards is the same element as before.
  const cardList = useMemo(() => {
    if (!drawn) return null;
    const made: ReactNode[] = [];
    const layout: DrawnCards = { drawn: drawnCards, offsets: new Float64Array(0), gaps: new Map() };
    if (windowed) {
      const offsets = new Float64Array(entries.length + 1);
      entries.forEach((entry, at) => (offsets[at + 1] = offsets[at] + sizes.heightOf(entry, bodyOf(entry.cardId))));
      layout.offsets = offsets;
    }
    const gap = (from: number, to: number) => {
      if (to > from)
        made.push(
          <div
            key={`gap:${from}`}
            ref={(element) => void (element ? layout.gaps.set(from, element) : layout.gaps.delete(from))}
            aria-hidden
            data-continuous-gap
            style={{ height: layout.offsets[to] - layout.offsets[from] }}
          />,
        );
    };
    let far: { firstId: string; html: string } | null = null;
    const endFar = () => {
      if (far) made.push(farCards.block(far.firstId, far.html));
      far = null;
    };
    let next = 0;
    for (const at of drawnCards) {
      if (at !== next) endFar();
      gap(next, at);
      next = at + 1;
      const entry = entries[at];
      if (at % FAR_BLOCK === 0) endFar();
      const card = cardsById.get(entry.cardId);
      const isNear = !!near && at >= near.from && at <= near.to;
      const body = bodyOf(entry.cardId);
      if (!windowed && card && at !== current && !isNear && !entry.startsColumn) {
        const html = farCards.html(entry.cardId, cardTitle(card.title), body, heights);
        if (far) far.html += html;
        else far = { firstId: entry.cardId, html };
        continue;
      }
      endFar();
      // Every card drawn is one section of the list, also one the project does not hold.
      made.push(card ? documentCard(entry, card, at, isNear, body) : <section key={entry.cardId} />);
    }
    endFar();
    gap(next, entries.length);
    return { made, layout };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawn, drawnCards, entries, cardsById, board, bodies, current, editorShown, looks, screenplayProject, near, rename, editorNode]);
  useLayoutEffect(() => {
    if (cardList) placed.current = cardList.layout;
  }, [cardList]);

  if (entries.length === 0)
    return (
      <section data-workspace-view="continuous" aria-label="Continuous document" className="flex h-full items-center justify-center">
        <p className="text-sm text-ink-muted">This board has no cards yet.</p>
      </section>
    );

  // Nothing under a cover takes the focus (the cover itself takes the pointer): what the author
  // types then goes nowhere. (Making the list inert instead would restyle all of it when the
  // cover goes.)
  const keepOut = (e: React.FocusEvent<HTMLElement>) => {
    if (!covered.current) return;
    e.stopPropagation();
    (e.target as HTMLElement).blur?.();
  };

  // The focus moved out of the cards: no card is kept drawn for it, and one moved on to another
  // control (not lost with a card's editor) is not brought back as the edited card changes.
  const leftTheCards = (to: EventTarget | null) => {
    setFocusedId(null);
    if (to) editorHeldFocus.current = false;
  };

  const pointTo = (e: React.PointerEvent<HTMLElement>) => {
    const strip = e.currentTarget.getBoundingClientRect();
    const element = scroller.current!;
    const share = element.scrollHeight > 0 ? viewportBox(element.scrollTop, element.scrollHeight, element.clientHeight).height : 1;
    element.scrollTop = scrollForPointer(e.clientY, strip.top, strip.height, strip.height * share, element.scrollHeight - element.clientHeight);
  };

  return (
    <section data-workspace-view="continuous" aria-label="Continuous document" className="relative flex h-full min-h-0 bg-surface">
      <div ref={scroller} data-continuous-scroll onScroll={measure} onFocusCapture={keepOut} className="min-w-0 flex-1 overflow-y-auto">
        <div
          ref={list}
          className="relative"
          style={laidOut ? undefined : HIDDEN}
          onFocusCapture={(e) => {
            const inCard = !(e.target as Element).closest?.('[data-column-line]');
            editorHeldFocus.current = inCard;
            setFocusedId((e.target as Element).closest?.('section[data-card-id]')?.getAttribute('data-card-id') ?? null);
            if (inCard) switchFrom(e.target);
          }}
          onBlurCapture={(e) => !list.current?.contains(e.relatedTarget as Node | null) && leftTheCards(e.relatedTarget)}
          onPointerDown={(e) => switchFrom(e.target, { x: e.clientX, y: e.clientY })}
        >
          {cardList?.made}
        </div>
      </div>
      <nav
        aria-label="Board overview"
        {...dragAction('overview-scroll')}
        onFocusCapture={keepOut}
        className="relative w-4 shrink-0 cursor-pointer border-l border-line/60 bg-panel"
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          pointTo(e);
        }}
        onPointerMove={(e) => e.currentTarget.hasPointerCapture(e.pointerId) && pointTo(e)}
        onWheel={(e) => {
          if (scroller.current) scroller.current.scrollTop += e.deltaY;
        }}
      >
        {drawn && !underFirstCover && <OverviewBars entries={entries} cardsById={cardsById} weights={weights} current={current} onJump={jump} />}
        <div ref={viewBox} aria-hidden className="pointer-events-none absolute inset-x-0 top-0 h-full border border-ink/50 bg-ink/10" />
      </nav>
      {progress && (
        <div className="absolute inset-0 z-20 flex items-center justify-center bg-surface">
          <div className="flex w-72 flex-col gap-2">
            <div role="progressbar" aria-label="Loading cards" aria-valuemin={0} aria-valuemax={progress.total} aria-valuenow={progress.done} className="h-1.5 overflow-hidden rounded-full bg-line">
              <div className="h-full bg-accent" style={{ width: `${(progress.done / Math.max(1, progress.total)) * 100}%` }} />
            </div>
            <p data-loading-detail className="text-center text-sm text-ink-muted">
              {progress.done} of {progress.total}
            </p>
          </div>
        </div>
      )}
    </section>
  );
}

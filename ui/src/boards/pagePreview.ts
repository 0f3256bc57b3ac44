// The page previews of the continuous document: how a card's body looks there, its HTML (made
// once per body and look), and which previews lie near enough to the visible part to be drawn.
import { bodyHtml, pageClassName, type PageDisplay } from '../editor/BodyEditor';

/** Previews are drawn within this share of the scroller's height above and below the visible part. */
export const PREVIEW_MARGIN = 1.2;
const CACHED_PAGES = 1000;

export interface PreviewLook {
  /** The page's classes: width, indent, and the screenplay look when it has one. */
  className: string;
  screenplay: boolean;
  display: PageDisplay;
  projectRoot: string | null;
  /** Tells looks apart in the page cache. */
  key: string;
}

export function previewLook(display: PageDisplay, screenplay: boolean, industryTypography: boolean, projectRoot: string | null): PreviewLook {
  const className = pageClassName(display, screenplay, industryTypography);
  return { className, screenplay, display, projectRoot, key: [className, screenplay, display.lineBreaks, projectRoot ?? ''].join('|') };
}

/** A card takes the screenplay look when the project is in screenplay mode and the card is a screenplay. */
export const screenplayLook = (screenplayMode: boolean, card: { formatting?: string }) => screenplayMode && card.formatting === 'screenplay';

const pages = new Map<string, string>();

/**
 * A body as the page shows it: the screenplay rendering for a screenplay look, else the Markdown
 * rendering with single line breaks kept unless the project writes plain Markdown. Both readers
 * sanitise what they make; attachment paths resolve against the project root.
 */
export function pageHtml(body: string, look: PreviewLook): string {
  const key = `${look.key}\u0000${body}`;
  const known = pages.get(key);
  if (known !== undefined) {
    pages.delete(key);
    pages.set(key, known);
    return known;
  }
  const html = bodyHtml(body, look.screenplay, look.display, look.projectRoot);
  pages.set(key, html);
  if (pages.size > CACHED_PAGES) pages.delete(pages.keys().next().value as string);
  return html;
}

/**
 * Tells each preview whether it lies near the scroller's visible part: at once when it is
 * watched, then as the scroller moves (one observer for all previews). It also keeps the height
 * each drawn preview had, so that a preview that moves away keeps its place.
 */
export class NearWatcher {
  private observer: IntersectionObserver | null = null;
  private margin = -1;
  private readonly listeners = new Map<Element, (near: boolean) => void>();
  private readonly heights = new Map<string, { body: string; height: number }>();

  constructor(private readonly root: HTMLElement) {}

  watch(element: Element, _id: string, onChange: (near: boolean) => void): () => void {
    this.listeners.set(element, onChange);
    onChange(this.nearNow(element));
    this.follow().observe(element);
    return () => {
      this.listeners.delete(element);
      this.observer?.unobserve(element);
    };
  }

  /** Follows a change of the scroller's height, which moves the margin. */
  refresh() {
    this.follow();
  }

  heightOf(id: string, body: string): number | undefined {
    const known = this.heights.get(id);
    return known && known.body === body ? known.height : undefined;
  }

  noteHeight(id: string, body: string, height: number) {
    this.heights.set(id, { body, height });
  }

  disconnect() {
    this.observer?.disconnect();
    this.observer = null;
    this.listeners.clear();
  }

  private nearNow(element: Element): boolean {
    const box = element.getBoundingClientRect();
    const view = this.root.getBoundingClientRect();
    const margin = this.root.clientHeight * PREVIEW_MARGIN;
    return box.bottom >= view.top - margin && box.top <= view.bottom + margin;
  }

  private follow(): IntersectionObserver {
    const margin = Math.round(this.root.clientHeight * PREVIEW_MARGIN);
    if (this.observer && margin === this.margin) return this.observer;
    this.observer?.disconnect();
    this.margin = margin;
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) this.listeners.get(entry.target)?.(entry.isIntersecting);
      },
      { root: this.root, rootMargin: `${margin}px 0px ${margin}px 0px` },
    );
    for (const element of this.listeners.keys()) observer.observe(element);
    this.observer = observer;
    return observer;
  }
}

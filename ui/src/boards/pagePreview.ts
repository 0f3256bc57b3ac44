// The page previews of the continuous document: how a card's body looks there, its HTML (made
// once per body and look), and the heights the drawn pages take.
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
 * The heights of the drawn pages, kept so that a page that moves away from the visible part
 * becomes a box of the same height and nothing moves. One observer measures every drawn page
 * after the browser has laid it out, so measuring never forces a layout of its own.
 */
export class PageHeights {
  private observer: ResizeObserver | null = null;
  private readonly watched = new Map<Element, { id: string; body: string }>();
  private readonly heights = new Map<string, { body: string; height: number }>();

  /** Measures the page of card `id` drawn from `body` until the returned function is called. */
  watch(element: Element, id: string, body: string): () => void {
    this.watched.set(element, { id, body });
    this.follow()?.observe(element);
    return () => {
      this.watched.delete(element);
      this.observer?.unobserve(element);
    };
  }

  heightOf(id: string, body: string): number | undefined {
    const known = this.heights.get(id);
    return known && known.body === body ? known.height : undefined;
  }

  disconnect() {
    this.observer?.disconnect();
    this.observer = null;
    this.watched.clear();
  }

  private follow(): ResizeObserver | null {
    if (this.observer || typeof ResizeObserver === 'undefined') return this.observer;
    this.observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const page = this.watched.get(entry.target);
        const height = entry.borderBoxSize?.[0]?.blockSize;
        if (page && height !== undefined) this.heights.set(page.id, { body: page.body, height });
      }
    });
    return this.observer;
  }
}

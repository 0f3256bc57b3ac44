// Clean-up of HTML pasted into the editor. HTML from a word processor loses its colours, fonts
// and sizes, quotations become block quotes and empty paragraphs keep a line break; HTML from
// anywhere else is pasted as it is. Everything is sanitised.
import { sanitizeEditorHtml } from './bodyFormat';

const OFFICE_MARKERS = ['urn:schemas-microsoft-com:office', 'mso-', 'msonormal', 'msoquote'];

const PIXELS_PER: Record<string, number> = { in: 96, cm: 96 / 2.54, mm: 96 / 25.4, pt: 96 / 72, px: 1, '': 1 };

/** A CSS length in pixels; anything that is not a number counts as 0. */
export function lengthInPixels(value: string | null | undefined): number {
  const match = /^\s*(-?\d*\.?\d+)\s*(in|cm|mm|pt|px)?\s*$/i.exec(value ?? '');
  if (!match) return 0;
  return Number(match[1]) * PIXELS_PER[(match[2] ?? '').toLowerCase()];
}

function declarations(style: string): [string, string][] {
  return style
    .split(';')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const colon = part.indexOf(':');
      return colon < 0 ? [part.toLowerCase(), ''] : [part.slice(0, colon).trim().toLowerCase(), part.slice(colon + 1).trim()];
    });
}

function looksLikeQuote(element: Element): boolean {
  const className = (element.getAttribute('class') ?? '').toLowerCase();
  if (className.includes('msoquote') || /\bquote\b/.test(className)) return true;
  const style = Object.fromEntries(declarations(element.getAttribute('style') ?? ''));
  return lengthInPixels(style['margin-left']) >= 18 || lengthInPixels(style['padding-left']) >= 18;
}

export function cleanPastedHtml(html: string): string {
  const lower = html.toLowerCase();
  const office = OFFICE_MARKERS.some((marker) => lower.includes(marker));
  const fromWordProcessor = office || lower.includes('docs-internal') || /class\s*=\s*["']?docs-/.test(lower);
  if (!fromWordProcessor) return sanitizeEditorHtml(html);

  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = sanitizeEditorHtml(html);
  doc.body.querySelectorAll('p, div, h1, h2, h3, h4, h5, h6').forEach((element) => {
    if (!looksLikeQuote(element) || element.parentElement?.nodeName === 'BLOCKQUOTE') return;
    const quote = doc.createElement('blockquote');
    element.replaceWith(quote);
    quote.appendChild(element);
  });
  doc.body.querySelectorAll('[style]').forEach((element) => {
    const kept = declarations(element.getAttribute('style')!).filter(
      ([name]) =>
        !name.startsWith('mso-') && name !== 'color' && name !== 'font-family' && name !== 'font-size' && (office || name !== 'text-align'),
    );
    if (kept.length === 0) element.removeAttribute('style');
    else element.setAttribute('style', kept.map(([name, value]) => `${name}: ${value}`).join('; '));
  });
  doc.body.querySelectorAll('p').forEach((p) => {
    if ((p.textContent ?? '').replace(/\u00a0/g, '').trim() === '' && !p.querySelector('img, table')) p.innerHTML = '<br>';
  });
  return doc.body.innerHTML;
}

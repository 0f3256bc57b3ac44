// The text and look of a card tile: display title, preview, face field lines, associated image
// and face style.
import { bodyPlainText } from '../kit/bodyText';
import { valueText } from '../editor/fieldValues';
import type { BoardRecord, CardRecord, FieldSchema, FieldValue } from '../native/records';

const BODY_LIMIT = 4000;

export const faceColors = [
  { id: 'slate', name: 'Slate', background: '#334155', border: '#475569' },
  { id: 'rose', name: 'Rose', background: '#9f1239', border: '#be123c' },
  { id: 'amber', name: 'Amber', background: '#b45309', border: '#d97706' },
  { id: 'lime', name: 'Lime', background: '#3f6212', border: '#65a30d' },
  { id: 'teal', name: 'Teal', background: '#115e59', border: '#0d9488' },
  { id: 'sky', name: 'Sky', background: '#075985', border: '#0284c7' },
  { id: 'violet', name: 'Violet', background: '#5b21b6', border: '#7c3aed' },
  { id: 'fuchsia', name: 'Fuchsia', background: '#86198f', border: '#c026d3' },
] as const;

export const faceGradients = [
  { id: 'dawn', name: 'Dawn', css: 'linear-gradient(145deg, #fb7185 0%, #fbbf24 100%)' },
  { id: 'sea', name: 'Sea', css: 'linear-gradient(145deg, #22d3ee 0%, #6366f1 100%)' },
  { id: 'moss', name: 'Moss', css: 'linear-gradient(145deg, #4ade80 0%, #059669 100%)' },
  { id: 'plum', name: 'Plum', css: 'linear-gradient(145deg, #c084fc 0%, #7c3aed 100%)' },
] as const;

/** The body the state holds, else its excerpt, cut to its first 4000 characters. */
export function bodyText(card: Pick<CardRecord, 'body' | 'bodyExcerpt'>): string {
  return (card.body || card.bodyExcerpt || '').slice(0, BODY_LIMIT);
}

export interface DisplayTitle {
  text: string;
  fromBody: boolean;
  placeholder: boolean;
}

export function displayTitle(title: string, body: string): DisplayTitle {
  const trimmed = title.trim();
  if (trimmed) return { text: trimmed, fromBody: false, placeholder: false };
  const line = body.slice(0, BODY_LIMIT).split(/\r?\n/).find((l) => l.trim() !== '');
  if (line) return { text: line.trim(), fromBody: true, placeholder: false };
  return { text: 'Empty', fromBody: false, placeholder: true };
}

export const cardDisplayTitle = (card: CardRecord) => displayTitle(card.title, bodyText(card));

/** The body's lines without Markdown marks, code or images. */
export function plainLines(body: string): string[] {
  return bodyPlainText(body.slice(0, BODY_LIMIT))
    .trim()
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export function preview(title: string, body: string, lines = 2): string {
  const shown = displayTitle(title, body);
  if (shown.placeholder) return '';
  const all = plainLines(body);
  if (!shown.fromBody) return all.slice(0, lines).join('\n');
  const taken = all.slice(0, lines + 1);
  if (taken[0] === shown.text) taken.shift();
  return taken.slice(0, lines).join('\n');
}

export interface FaceLine {
  key: string;
  text: string;
  badge: boolean;
}

/** One field line on a tile; a flag field is a badge of its label, shown only while true. */
export function faceFieldLine(key: string, value: FieldValue | undefined, fields: readonly FieldSchema[]): FaceLine | null {
  const field = fields.find((f) => f.key === key);
  if (field?.kind.type === 'flag') return value === true || value === 'true' ? { key, text: field.label, badge: true } : null;
  // A value that says nothing (blank text, an empty list) makes no line: a label alone tells nothing.
  const text = value === undefined || value === null ? '' : valueText(value, ',');
  if (text.trim() === '') return null;
  return { key, text: `${field?.label ?? key}: ${text}`, badge: false };
}

export function faceFieldLines(card: CardRecord, keys: readonly string[], fields: readonly FieldSchema[]): FaceLine[] {
  const values = (card.fields ?? {}) as Record<string, FieldValue>;
  return keys.map((key) => faceFieldLine(key, values[key], fields)).filter((line): line is FaceLine => !!line);
}

export function shownImage(card: CardRecord, board: Pick<BoardRecord, 'settings'> | null): string | null {
  const path = (card.cardImage ?? '').trim();
  return path && board?.settings?.showAssociatedImages !== false ? path : null;
}

export interface FaceStyle {
  background: string;
  borderColor?: string;
  color?: string;
}

export function faceStyle(card: Pick<CardRecord, 'faceColorId' | 'faceGradientId'>): FaceStyle {
  const white = card.faceColorId || card.faceGradientId ? { color: '#ffffff' } : {};
  const gradient = faceGradients.find((g) => g.id === card.faceGradientId);
  if (gradient) return { background: gradient.css, ...white };
  const color = faceColors.find((c) => c.id === card.faceColorId);
  if (color) return { background: color.background, borderColor: color.border, ...white };
  return { background: 'var(--card-face-default)', ...white };
}

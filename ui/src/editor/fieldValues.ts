// The values a card's field editors give: what the author typed, read by the field's kind.
import type { BoardRecord, FieldKind, FieldValue } from '../native/records';

/** A field value as one line of text: a list's entries joined by the separator. */
export const valueText = (value: FieldValue | undefined | null, listSeparator: string): string =>
  value === undefined || value === null ? '' : Array.isArray(value) ? value.join(listSeparator) : String(value);

export const fieldValueText = (value: FieldValue | undefined | null) => valueText(value, ', ');

/** The value of text typed into a field's editor (flags have a check box); none (the value is removed) when blank. */
export function typedFieldValue(kind: FieldKind, text: string): FieldValue | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  switch (kind.type) {
    case 'number': {
      const number = Number(trimmed);
      return Number.isFinite(number) ? number : undefined;
    }
    case 'list': {
      const entries = text.split(',').map((entry) => entry.trim()).filter((entry) => entry !== '');
      return entries.length > 0 ? entries : undefined;
    }
    default:
      return text;
  }
}

/** The text a field's editor shows for a stored value (lists joined by commas). */
export const shownFieldText = (value: unknown): string =>
  value === undefined || value === null || typeof value === 'boolean' ? '' : fieldValueText(value as FieldValue);

/** The card's values with one field set, or removed when the value is none. */
export function withFieldValue(fields: Record<string, unknown>, key: string, value: FieldValue | undefined): Record<string, unknown> {
  const next = { ...fields };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return next;
}

/** Whether a stored value says anything: not none, not blank text, not an empty list, not an unset flag. */
const holdsValue = (value: unknown) =>
  value !== undefined && value !== null && value !== false && !(typeof value === 'string' && value.trim() === '') && !(Array.isArray(value) && value.length === 0);

/**
 * The keys of the fields that fit a card: those the boards it is placed on show on their tiles or
 * emphasise, and those it holds a value in. None (every field fits) when no such board names a field.
 */
export function fittingFieldKeys(
  boards: readonly Pick<BoardRecord, 'columns' | 'settings'>[],
  cardId: string,
  values: Record<string, unknown>,
): Set<string> | null {
  const keys = new Set<string>();
  for (const board of boards) {
    if (!(board.columns ?? []).some((column) => (column.placements ?? []).some((placement) => placement.card === cardId))) continue;
    for (const key of [...(board.settings?.cardFaceFields ?? []), ...(board.settings?.emphasizedFields ?? [])]) keys.add(key);
  }
  if (keys.size === 0) return null;
  for (const [key, value] of Object.entries(values)) if (holdsValue(value)) keys.add(key);
  return keys;
}

// The values a card's field editors give: what the author typed, read by the field's kind.
import type { FieldKind, FieldValue } from '../native/records';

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

import { describe, expect, it } from 'vitest';
import type { FieldKind } from '../native/records';
import { shownFieldText, typedFieldValue, withFieldValue } from './fieldValues';

describe('typedFieldValue', () => {
  it.each<[string, FieldKind, string, unknown]>([
    ['text as typed', { type: 'text' }, ' North tower ', ' North tower '],
    ['blank text removes the value', { type: 'longText' }, '  \n ', undefined],
    ['a number', { type: 'number' }, ' 12.5 ', 12.5],
    ['a negative number', { type: 'number' }, '-3', -3],
    ['a number that is not one', { type: 'number' }, '1e', undefined],
    ['list entries between commas, trimmed', { type: 'list' }, 'rope, lamp ,, oil,', ['rope', 'lamp', 'oil']],
    ['a list of only commas', { type: 'list' }, ' , ,', undefined],
    ['a chosen option', { type: 'select', options: ['Draft', 'Done'] }, 'Done', 'Done'],
    ['no option', { type: 'select', options: ['Draft'] }, '', undefined],
  ])('%s', (_name, kind, text, expected) => {
    expect(typedFieldValue(kind, text)).toEqual(expected);
  });
});

describe('field values of a card', () => {
  it('sets and removes one value and leaves the others', () => {
    const fields = { pov: 'Anna', act: 2 };
    expect(withFieldValue(fields, 'act', 3)).toEqual({ pov: 'Anna', act: 3 });
    expect(withFieldValue(fields, 'pov', undefined)).toEqual({ act: 2 });
    expect(fields).toEqual({ pov: 'Anna', act: 2 });
  });

  it.each([
    [['rope', 'lamp'], 'rope, lamp'],
    [7, '7'],
    [true, ''],
    [undefined, ''],
  ])('shows %j as %j', (value, text) => {
    expect(shownFieldText(value)).toBe(text);
  });
});

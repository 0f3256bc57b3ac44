import { describe, expect, it } from 'vitest';
import type { FieldKind } from '../native/records';
import { fittingFieldKeys, shownFieldText, typedFieldValue, withFieldValue } from './fieldValues';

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

describe('the fields that fit a card', () => {
  const board = (cards: string[], face: string[], emphasized: string[] = []) => ({
    columns: [{ id: 'c', name: 'C', placements: cards.map((card) => ({ card })) }],
    settings: { cardFaceFields: face, emphasizedFields: emphasized, publish: { columns: [], includeFields: [] } },
  });
  const lessons = board(['lesson'], ['done'], ['notes']);
  const characters = board(['mara'], ['role', 'goal']);

  it.each<[string, string, Record<string, unknown>, string[] | null]>([
    ['a card takes the fields its board shows or emphasises', 'lesson', {}, ['done', 'notes']],
    ['and those it holds a value in, not a blank or unset one', 'lesson', { wound: 'the fire', flaw: '  ', arc: [], done: false }, ['done', 'notes', 'wound']],
    ['another board shows other fields', 'mara', { secret: 'none' }, ['role', 'goal', 'secret']],
    ['a card on no board that names a field: every field fits', 'loose', { role: 'keeper' }, null],
  ])('%s', (_name, card, values, expected) => {
    const found = fittingFieldKeys([lessons, characters], card, values);
    expect(found === null ? null : [...found]).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { foundFamilies } from './fontStack';

// A machine with the families named here, every other one drawn in the generic family.
const machine = (...present: string[]) => (font: string) => {
  const first = font.replace(/^16px /, '').split(',')[0].trim().replace(/"/g, '');
  return present.includes(first) ? 100 + present.indexOf(first) : 50;
};

describe('the families found', () => {
  it.each([
    ['none of the named ones', '"Inter", "Segoe UI", system-ui, -apple-system, sans-serif', machine(), 'system-ui, -apple-system, sans-serif'],
    ['the second named one', ' "Inter", "Segoe UI", system-ui, sans-serif', machine('Segoe UI'), '"Segoe UI", system-ui, sans-serif'],
    ['every named one', '"Inter", "Segoe UI", system-ui', machine('Inter', 'Segoe UI'), null],
    ['a list that starts with a generic family', 'system-ui, "Inter"', machine(), null],
    ['a list without a generic family', '"Inter", "Segoe UI"', machine(), null],
  ])('with %s', (_, stack, width, expected) => {
    expect(foundFamilies(stack, width)).toBe(expected);
  });

  it('tries each named family once, ahead of the generic one', () => {
    const tried: string[] = [];
    foundFamilies('"Inter", Arial, monospace, serif', (font) => (tried.push(font), 1));
    expect(tried).toEqual(['16px monospace', '16px "Inter", monospace', '16px Arial, monospace']);
  });
});

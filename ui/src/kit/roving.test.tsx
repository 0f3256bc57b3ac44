import { describe, expect, it } from 'vitest';
import { pageSources } from '../test/pageSources';
import { rovingStep } from './roving';

describe('rovingStep', () => {
  it.each([
    ['tablist', 'horizontal', 'ArrowRight', 0, 1],
    ['tablist', 'horizontal', 'ArrowRight', 2, 0],
    ['tablist', 'horizontal', 'ArrowLeft', 1, 0],
    ['tablist', 'horizontal', 'ArrowLeft', 0, 2],
    ['tablist', 'horizontal', 'Home', 2, 0],
    ['tablist', 'horizontal', 'End', 0, 2],
    ['tablist', 'horizontal', 'ArrowDown', 1, null],
    ['tablist', 'horizontal', 'Enter', 1, null],
    ['tablist', 'vertical', 'ArrowDown', 2, 0],
    ['tablist', 'vertical', 'ArrowRight', 0, null],
    ['radiogroup', 'both', 'ArrowDown', 0, 1],
    ['radiogroup', 'both', 'ArrowLeft', 0, 2],
    ['listbox', 'vertical', 'ArrowDown', 2, 2],
    ['listbox', 'vertical', 'ArrowUp', 0, 0],
    ['listbox', 'vertical', 'End', 0, 2],
  ] as const)('in a %s (%s), %s from item %i of three goes to %s', (role, orientation, key, at, to) => {
    expect(rovingStep(role, orientation, key, at, 3)).toBe(to);
  });
});

// An element of these roles takes its role and its items' from `roving`, so that the arrows, Home
// and End and the one Tab stop are the same in every room. Every source file is read, so that a
// room added is held to it by its name. Two kinds keep their own keys: a group of the page's own
// radio inputs (the engine moves along them), and a list whose keys are taken where the focus stays
// (the field that names its active option, or the editor's caret it follows).
describe('the groups whose role promises the arrow keys', () => {
  const sources = pageSources();
  const ROLE = /(?<!\[)\brole(?:=|:\s*)["'](tablist|tab|radiogroup|radio|listbox|option)["']/g;
  const drawn = Object.entries(sources).flatMap(([file, text]) => [...text.matchAll(ROLE)].map((m) => [file, m[1], text, m.index!] as const));

  it('are found in the sources', () => {
    expect(Object.values(sources).filter((text) => /\broving\(/.test(text)).length).toBeGreaterThanOrEqual(6);
  });

  it.each(drawn.map(([file, role, text, at]) => [`${file}: ${role}`, role, text, at] as const))('%s takes its keys from roving', (_, role, text, at) => {
    const nativeRadios = role === 'radiogroup' && /type="radio"/.test(text.slice(at, at + 800)) && !/role="radio"/.test(text);
    const keysElsewhere = (role === 'listbox' || role === 'option') && (/aria-activedescendant/.test(text) || /from '\.\/caretPopup'/.test(text));
    expect(nativeRadios || keysElsewhere).toBe(true);
  });
});

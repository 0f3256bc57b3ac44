import { buttonStyles, buttonVariants } from './Button';
import { mergeClassNames, withClassNames } from './classNames';
import { dialogBackdropClass, dialogBackdrops, dialogBoxClass, dialogLayers } from './Dialog';

const keys = <T extends object>(table: T) => Object.keys(table) as (keyof T)[];

// Every base list the kit draws without the merger: each button of every variant and size, each
// dialog's backdrop on every layer and dimming, the dialog's box.
const kitBases = (): [string, string][] => [
  ...keys(buttonVariants.variant).flatMap((variant) =>
    keys(buttonVariants.size).map((size): [string, string] => [`button ${variant} ${size}`, buttonStyles({ variant, size })]),
  ),
  ...keys(dialogLayers).flatMap((level) =>
    keys(dialogBackdrops).map((backdrop): [string, string] => [`dialog backdrop ${level} ${backdrop}`, dialogBackdropClass(level, backdrop)]),
  ),
  ['dialog box', dialogBoxClass],
];

// What callers add: nothing, classes of other properties, and classes that override the base's.
const added = [undefined, '', false, null, 'mt-2', 'px-1 text-ink', ['h-10', { 'bg-surface': true, 'text-xs': false }], 'w-full rounded-none'];

describe('class lists drawn without the merger', () => {
  it.each(kitBases())('%s is the list the merger makes of it', (_, base) => {
    expect(withClassNames(base)).toBe(base);
    expect(mergeClassNames(base)).toBe(base);
  });

  it.each(kitBases())('%s with what a caller adds is what the merger makes of both', (_, base) => {
    for (const extra of added) expect(withClassNames(base, extra)).toBe(mergeClassNames(base, extra));
  });

  it('a list whose classes override one another is left to the merger once anything is added', () => {
    expect(withClassNames('p-2 p-4', 'mt-1')).toBe('p-4 mt-1');
    expect(withClassNames('text-ink-muted', 'text-ink')).toBe('text-ink');
  });
});

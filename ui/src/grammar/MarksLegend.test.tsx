import { render, screen, within } from '@testing-library/react';
import { GrammarHighlightingDialog } from './GrammarHighlightingDialog';
import { GRAMMAR_CATEGORIES } from './categories';

describe('the legend of the marks', () => {
  it('says what each underline and the colours mean, each drawn as the editor draws it', () => {
    render(<GrammarHighlightingDialog state={{ enabled: true, categories: {} }} onChange={() => {}} onClose={() => {}} />);
    const legend = screen.getByRole('region', { name: 'What the marks mean' });
    expect(within(legend).getByText(/Red wavy underline: a word the dictionary does not know/)).toBeTruthy();
    expect(within(legend).getByText(/Amber wavy underline: a slip of punctuation, spacing or capitals/)).toBeTruthy();
    expect(within(legend).getByText(/Coloured background/)).toBeTruthy();
    // The samples carry the editor's own classes, so the legend shows the marks' real look.
    expect(legend.querySelector('.spelling-underline')).not.toBeNull();
    expect(legend.querySelector('.mechanics-underline')).not.toBeNull();
    const swatches = [...legend.querySelectorAll('.grammar-highlight')].map((swatch) => swatch.getAttribute('data-grammar-category'));
    expect(swatches.length).toBeGreaterThan(0);
    for (const category of swatches) expect(GRAMMAR_CATEGORIES.some(({ id }) => id === category)).toBe(true);
  });

  it('draws only the colours of the categories switched on', () => {
    const off = Object.fromEntries(GRAMMAR_CATEGORIES.map(({ id }) => [id, false]));
    render(<GrammarHighlightingDialog state={{ enabled: true, categories: off }} onChange={() => {}} onClose={() => {}} />);
    const legend = screen.getByRole('region', { name: 'What the marks mean' });
    expect(legend.querySelectorAll('.grammar-highlight').length).toBe(0);
    expect(within(legend).getByText(/none is chosen now/)).toBeTruthy();
  });
});

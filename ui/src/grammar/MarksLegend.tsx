// What the marks drawn over a card's text mean: the two underlines of the spelling aids and the
// colours of grammar highlighting, each drawn as the editor draws it.
import { GRAMMAR_CATEGORIES, type GrammarCategory, grammarColour } from './categories';

const UNDERLINES = [
  { className: 'spelling-underline', sample: 'wrod', meaning: 'Red wavy underline: a word the dictionary does not know' },
  {
    className: 'mechanics-underline',
    sample: 'a  slip',
    meaning: 'Amber wavy underline: a slip of punctuation, spacing or capitals',
  },
] as const;

export function MarksLegend({ categories }: { categories: Record<GrammarCategory, boolean> }) {
  const shown = GRAMMAR_CATEGORIES.filter(({ id }) => categories[id]);
  return (
    <section aria-label="What the marks mean" className="mb-3 rounded-md border border-line/60 px-3 py-2 text-[12px] text-ink">
      <h3 className="mb-1.5 text-[11px] font-medium uppercase tracking-wide text-ink-muted">What the marks mean</h3>
      <ul className="flex flex-col gap-1">
        {UNDERLINES.map(({ className, sample, meaning }) => (
          <li key={className} className="flex items-center gap-2">
            <span aria-hidden className={`${className} inline-block w-12 shrink-0 whitespace-pre`}>
              {sample}
            </span>
            {meaning}
          </li>
        ))}
        <li className="flex items-start gap-2">
          <span aria-hidden className="flex w-12 shrink-0 flex-wrap gap-0.5 pt-0.5">
            {shown.slice(0, 6).map(({ id }) => (
              <span key={id} className="grammar-highlight inline-block h-2.5 w-1.5" data-grammar-category={id} style={{ background: grammarColour(id) }} />
            ))}
          </span>
          <span>
            Coloured background: a part of speech or of the sentence, in the colour listed for it below
            {shown.length === 0 ? ' (none is chosen now)' : ''}. Hold the pointer over a highlighted word to see which.
          </span>
        </li>
      </ul>
    </section>
  );
}

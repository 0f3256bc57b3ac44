// The Synonyms dialog: the senses of a word from the thesaurus, each with its synonyms as buttons;
// choosing one hands it to the editor, which puts it in place of the word.
import { useEffect, useState } from 'react';
import { Button } from '../kit/Button';
import { ModalDialog } from '../kit/Dialog';
import { lookupSynonyms, type ThesaurusSense } from './thesaurus';

export function SynonymsDialog({ word, onPick, onClose }: { word: string; onPick: (synonym: string) => void; onClose: () => void }) {
  const [senses, setSenses] = useState<ThesaurusSense[] | null>(null);

  useEffect(() => {
    let current = true;
    setSenses(null);
    lookupSynonyms(word).then(
      (found) => current && setSenses(found),
      () => current && setSenses([]),
    );
    return () => {
      // The answer of an earlier word is dropped when it comes late.
      current = false;
    };
  }, [word]);

  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    document.addEventListener('keydown', key, true);
    return () => document.removeEventListener('keydown', key, true);
  }, [onClose]);

  return (
    <ModalDialog label="Synonyms" level={50} className="flex max-h-[min(560px,85vh)] flex-col">
      <h2 className="px-5 pb-2 pt-4 text-[15px] font-semibold">Synonyms for “{word}”</h2>
      <div className="min-h-0 flex-1 overflow-y-auto px-5 pb-2 text-[13px]">
        {senses === null ? (
          <p className="py-2 text-ink-muted">Loading synonyms…</p>
        ) : senses.length === 0 ? (
          <p className="py-2 text-ink-muted">No synonyms found for this word.</p>
        ) : (
          senses.map((sense, at) => (
            <section key={at} className="border-t border-line py-2 first:border-t-0">
              <h3 className="mb-1.5 text-[11px] font-medium uppercase tracking-wide text-ink-muted">{sense.definition}</h3>
              <div className="flex flex-wrap gap-1.5">
                {sense.synonyms.map((synonym) => (
                  <button
                    key={synonym}
                    type="button"
                    className="rounded-md border border-line bg-panel px-2 py-0.5 text-ink hover:bg-hover focus-visible:outline focus-visible:outline-2 focus-visible:outline-accent"
                    onClick={() => onPick(synonym)}
                  >
                    {synonym}
                  </button>
                ))}
              </div>
            </section>
          ))
        )}
      </div>
      <div className="flex justify-end border-t border-line px-5 py-3">
        <Button type="button" variant="ghost" size="sm" onClick={onClose}>
          Close
        </Button>
      </div>
    </ModalDialog>
  );
}

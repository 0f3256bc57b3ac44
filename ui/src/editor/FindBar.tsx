// The find bar of a card: find next or previous, replace the current match, replace all.
import { useEffect, useRef, useState } from 'react';
import { ChevronDown, ChevronUp, X } from 'lucide-react';
import { type FindState, type FindTarget, noMatch, occurrences, stepMatch } from './find';

export type FindMode = 'find' | 'replace';

export function FindBar({ target, mode, onClose }: { target: FindTarget; mode: FindMode; onClose: () => void }) {
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [state, setState] = useState<FindState>(noMatch());
  const [count, setCount] = useState<number | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => input.current?.focus(), [mode]);

  const find = (direction: 1 | -1, from: FindState = state) => {
    const found = occurrences(target.text(), query);
    const next = stepMatch(from, query, found.length, direction);
    setState(next);
    setCount(found.length);
    if (next.current >= 0) target.select(found[next.current], query.length);
    return next;
  };

  const replaceCurrent = () => {
    const found = occurrences(target.text(), query);
    let current = state;
    if (current.query !== query || current.current < 0 || current.current >= found.length) current = find(1);
    if (current.current < 0) return;
    target.replace(found[current.current], query.length, replacement);
    // After the change the next occurrence becomes the match.
    const after = occurrences(target.text(), query);
    const next = after.length === 0 ? noMatch(query) : { query, current: Math.min(current.current, after.length - 1) };
    setState(next);
    setCount(after.length);
    if (next.current >= 0) target.select(after[next.current], query.length);
  };

  const replaceAll = () => {
    const replaced = target.replaceAll(query, replacement);
    setState(noMatch(query));
    setCount(occurrences(target.text(), query).length);
    return replaced;
  };

  const field = 'h-7 rounded-md border border-line bg-panel px-2 text-xs text-ink outline-none focus:border-accent';
  const button = 'h-7 rounded-md px-2 text-xs text-ink-muted hover:bg-hover hover:text-ink disabled:opacity-40';
  return (
    <div role="search" aria-label="Find in card" className="flex flex-wrap items-center gap-1.5 border-b border-line/60 px-3 py-1.5">
      <input
        ref={input}
        type="search"
        aria-label="Find"
        placeholder="Find"
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setCount(null);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            find(event.shiftKey ? -1 : 1);
          } else if (event.key === 'Escape') {
            event.preventDefault();
            onClose();
          }
        }}
        className={`${field} w-48`}
      />
      <button type="button" aria-label="Previous match" title="Previous match" className={button} onClick={() => find(-1)}>
        <ChevronUp aria-hidden className="size-3.5" />
      </button>
      <button type="button" aria-label="Next match" title="Next match" className={button} onClick={() => find(1)}>
        <ChevronDown aria-hidden className="size-3.5" />
      </button>
      {mode === 'replace' && (
        <>
          <input
            type="text"
            aria-label="Replace with"
            placeholder="Replace with"
            value={replacement}
            onChange={(event) => setReplacement(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') onClose();
            }}
            className={`${field} w-48`}
          />
          <button type="button" className={button} disabled={!query} onClick={replaceCurrent}>
            Replace
          </button>
          <button type="button" className={button} disabled={!query} onClick={() => void replaceAll()}>
            Replace all
          </button>
        </>
      )}
      <span aria-live="polite" className="px-1 text-xs text-ink-faint">
        {count === null || !query ? '' : count === 0 ? 'No matches' : state.current >= 0 ? `${state.current + 1} of ${count}` : `${count} matches`}
      </span>
      <div className="flex-1" />
      <button type="button" aria-label="Close find" title="Close find" className={button} onClick={onClose}>
        <X aria-hidden className="size-3.5" />
      </button>
    </div>
  );
}

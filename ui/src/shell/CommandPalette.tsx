// The search field of the title bar: the project's cards by full-text search, or, after
// "> ", the palette's commands.
import { type RefObject, useEffect, useId, useRef, useState } from 'react';
import type { PaletteCommand } from './menuModel';
import { type CardSearchBackend, type CardSearchHit, PALETTE_FIELD, isCommandMode, matchingCommands, plainPreview, runCardSearch } from './palette';
import { mergeClassNames } from '../kit/classNames';

export function CommandPalette({
  backend,
  projectOpen,
  commands,
  onSelectCard,
  inputRef,
}: {
  backend: CardSearchBackend;
  projectOpen: boolean;
  commands: PaletteCommand[];
  onSelectCard: (cardId: string) => void;
  inputRef?: RefObject<HTMLInputElement | null>;
}) {
  const [query, setQuery] = useState('');
  const [hits, setHits] = useState<CardSearchHit[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const [selected, setSelected] = useState(0);
  const commandMode = isCommandMode(query);
  const listId = useId();
  // What held the focus before the field took it (the board's cell, say): a command chosen runs
  // from there, so that a dialog it opens gives the focus back there, and Escape in an empty
  // field goes back there.
  const cameFrom = useRef<HTMLElement | null>(null);
  const goBack = () => {
    const element = cameFrom.current;
    cameFrom.current = null;
    if (element?.isConnected) element.focus({ preventScroll: true });
  };
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    const run = runCardSearch(backend, query, projectOpen, (outcome) => {
      if (outcome.hits) setHits(outcome.hits);
      if (outcome.message !== undefined) setMessage(outcome.message);
    });
    return run.cancel;
  }, [backend, query, commandMode, projectOpen]);

  useEffect(() => setSelected(0), [query]);

  const shown = commandMode ? matchingCommands(commands, query) : message ? [] : hits;
  const listed = query !== '' && selected < shown.length;
  // The selected entry stays in sight as the arrows move it through a list longer than its box.
  useEffect(() => {
    if (listed) document.getElementById(optionId(selected))?.scrollIntoView?.({ block: 'nearest' });
  }, [listed, selected]);
  const choose = (index: number) => {
    if (commandMode) {
      const command = (shown as PaletteCommand[])[index];
      if (!command) return;
      setQuery('');
      goBack();
      command.run();
    } else {
      const hit = (shown as CardSearchHit[])[index];
      if (!hit) return;
      setQuery('');
      onSelectCard(hit.card);
    }
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      if (query === '') goBack();
      else setQuery('');
    }
    else if (event.key === 'ArrowDown') {
      event.preventDefault();
      setSelected((i) => Math.min(i + 1, Math.max(shown.length - 1, 0)));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setSelected((i) => Math.max(i - 1, 0));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (selected < shown.length) choose(selected);
    }
  };

  const option = (index: number) => ({
    id: optionId(index),
    role: 'option' as const,
    'aria-selected': index === selected,
    onMouseDown: (e: React.MouseEvent) => e.preventDefault(),
    onClick: () => choose(index),
    className: mergeClassNames(
      'cursor-pointer rounded-sm px-2 py-1.5 text-[13px] text-ink',
      index === selected ? 'bg-accent/15' : 'hover:bg-hover',
    ),
  });

  return (
    // The field gives way in a narrow window, so that the title bar keeps the window's own buttons in it.
    <div className="relative min-w-0">
      <input
        ref={inputRef}
        {...{ [PALETTE_FIELD]: true }}
        type="search"
        aria-label="Search"
        aria-controls={query !== '' ? listId : undefined}
        aria-activedescendant={listed ? optionId(selected) : undefined}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onFocus={(e) => (cameFrom.current = e.relatedTarget instanceof HTMLElement ? e.relatedTarget : null)}
        onKeyDown={onKeyDown}
        placeholder={commandMode ? 'Type a command…' : 'Search your project… ("> " for commands)'}
        className="h-7 w-72 max-w-full rounded-sm border border-line bg-surface px-2 text-[12px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
      />
      {query !== '' && (
        <div
          id={listId}
          role="listbox"
          aria-label={commandMode ? 'Commands' : 'Search results'}
          className="absolute right-0 top-8 z-[60] max-h-80 w-80 overflow-y-auto rounded-md border border-line bg-raised p-1 shadow-xl"
        >
          {commandMode ? (
            shown.length === 0 ? (
              <p className="px-2 py-1.5 text-[13px] text-ink-muted">No matching commands.</p>
            ) : (
              (shown as PaletteCommand[]).map((command, index) => (
                <div key={command.id} {...option(index)}>
                  {command.label}
                </div>
              ))
            )
          ) : message ? (
            <p className="px-2 py-1.5 text-[13px] text-ink-muted">{message}</p>
          ) : hits.length > 0 ? (
            hits.map((hit, index) => (
              <div key={hit.card} {...option(index)}>
                <div className="truncate font-semibold">{hit.title}</div>
                <div className="truncate text-[11px] text-ink-muted">{plainPreview(hit.preview)}</div>
              </div>
            ))
          ) : query.trim() !== '' ? (
            <p className="px-2 py-1.5 text-[13px] text-ink-muted">No matching cards.</p>
          ) : null}
        </div>
      )}
    </div>
  );
}

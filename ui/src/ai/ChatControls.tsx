// The controls around a transcript: the conversation picker (new, rename, delete, the current
// one first), the provider picker, the composer with its context chip and Stop, and the
// notice shown when no AI provider is set up.
import { ChevronDown, Loader2, MessageSquarePlus, Pencil, Send, Sparkles, Square, Trash2, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../kit/Button';
import { useFlushCommit } from '../kit/draftFlushes';
import { focusIsLost, mayTakeFocus, useFocusBackAfterSwap } from '../kit/focusReturn';
import { focusRovingStop, roving } from '../kit/roving';
import { type ConversationSummary, conversationTypeLabel } from '../native/conversation';
import { registryPhaseOf, useJobRegistriesVersion } from './jobs/jobRegistries';
import { type AiProviderEntry, type ChatSelection, providerLabel } from './useChat';

export function NoProviderNotice({ onOpenSettings }: { onOpenSettings: () => void }) {
  return (
    <div role="status" data-ai-no-provider className="m-3 rounded-lg border border-line bg-raised p-3 text-[13px] text-ink">
      <div className="mb-1 flex items-center gap-1.5 font-medium">
        <Sparkles aria-hidden className="size-4 text-accent" /> No AI provider is set up
      </div>
      <p className="mb-2.5 text-ink-muted">Connect a provider in the AI settings to chat about your project here.</p>
      <Button type="button" variant="accent" size="sm" onClick={onOpenSettings}>
        Open AI settings
      </Button>
    </div>
  );
}

export function ProviderPicker({ providers, provider, onChoose }: { providers: AiProviderEntry[]; provider: AiProviderEntry | null; onChoose: (id: string) => void }) {
  if (providers.length === 0) return null;
  return (
    <select
      aria-label="AI provider"
      value={provider?.id ?? ''}
      onChange={(e) => onChoose(e.target.value)}
      className="h-7 min-w-0 max-w-[15rem] truncate rounded-md border border-line bg-surface px-1.5 text-[12px] text-ink"
    >
      {providers.map((p) => (
        <option key={p.id} value={p.id}>
          {providerLabel(p) || p.id}
        </option>
      ))}
    </select>
  );
}

interface ConversationPickerProps {
  list: ConversationSummary[];
  current: { id: string; title: string } | null;
  onSelect: (id: string) => void;
  onNew: () => void;
  onRename: (id: string, title: string) => void;
  onDelete: (id: string) => void;
}

/** The shown conversation's title as a button that opens the list, with new, rename and delete. */
export function ConversationPicker({ list, current, onSelect, onNew, onRename, onDelete }: ConversationPickerProps) {
  const [open, setOpen] = useState(false);
  // Conversations whose story job runs are marked as working.
  useJobRegistriesVersion();
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  // The rename field and the confirming row stand in the buttons' place: as they go, the focus
  // goes back to the button that showed them.
  const swapper = useRef<'Rename conversation' | 'Delete conversation'>('Rename conversation');
  useFocusBackAfterSwap(renaming !== null || confirmDelete, () =>
    [swapper.current, 'Conversations'].map((label) => box.current?.querySelector<HTMLElement>(`[aria-label="${label}"]`) ?? null),
  );
  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('mousedown', close);
    return () => window.removeEventListener('mousedown', close);
  }, [open]);
  useEffect(() => setConfirmDelete(false), [current?.id]);

  const ordered = current ? [...list.filter((c) => c.id === current.id), ...list.filter((c) => c.id !== current.id)] : list;
  const options = roving('listbox', ordered.findIndex((c) => c.id === current?.id));
  const listbox = useRef<HTMLUListElement>(null);
  const pickerButton = () => box.current?.querySelector<HTMLElement>('button[aria-label="Conversations"]');
  // The list opens with the focus on the current conversation; the arrows move it, Enter chooses.
  useEffect(() => {
    if (open) focusRovingStop(listbox.current);
  }, [open]);
  // The title being typed is saved as Save would when the window goes with the field open (once);
  // only Escape drops it.
  const renameSent = useRef<string | null>(null);
  useFlushCommit('conversationTitle', () => {
    if (renaming === null || !current || renaming === current.title || renaming === renameSent.current) return;
    renameSent.current = renaming;
    onRename(current.id, renaming);
  });
  if (renaming !== null && current) {
    return (
      <form
        className="flex min-w-0 flex-1 items-center gap-1"
        onSubmit={(e) => {
          e.preventDefault();
          if (renaming !== renameSent.current) onRename(current.id, renaming);
          setRenaming(null);
        }}
      >
        <input
          aria-label="Conversation title"
          autoFocus
          value={renaming}
          onChange={(e) => setRenaming(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.stopPropagation();
              setRenaming(null);
            }
          }}
          className="h-7 min-w-0 flex-1 rounded-md border border-accent bg-surface px-2 text-[12px] text-ink outline-none"
        />
        <Button type="submit" size="sm" variant="accent">
          Save
        </Button>
      </form>
    );
  }
  if (confirmDelete && current) {
    return (
      <div
        role="group"
        aria-label="Delete conversation"
        className="flex min-w-0 flex-1 items-center gap-1 text-[12px] text-ink"
        onKeyDown={(e) => {
          if (e.key !== 'Escape') return;
          e.stopPropagation();
          setConfirmDelete(false);
        }}
      >
        <span className="min-w-0 flex-1 truncate">Delete “{current.title}”?</span>
        <Button type="button" size="sm" variant="destructive" onClick={() => onDelete(current.id)}>
          Delete
        </Button>
        <Button autoFocus type="button" size="sm" variant="outline" onClick={() => setConfirmDelete(false)}>
          Keep
        </Button>
      </div>
    );
  }
  return (
    <div
      ref={box}
      className="relative flex min-w-0 flex-1 items-center gap-0.5"
      onKeyDown={(e) => {
        // Escape closes the open list, and the focus goes back to the button that opened it.
        if (e.key !== 'Escape' || !open) return;
        e.preventDefault();
        e.stopPropagation();
        setOpen(false);
        pickerButton()?.focus();
      }}
    >
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label="Conversations"
        onClick={() => setOpen((shown) => !shown)}
        className="flex h-7 min-w-0 flex-1 items-center gap-1 rounded-md px-1.5 text-left text-[13px] font-medium text-ink hover:bg-hover"
      >
        <span className="min-w-0 flex-1 truncate">{current?.title ?? 'New chat'}</span>
        <ChevronDown aria-hidden className="size-3.5 shrink-0 text-ink-faint" />
      </button>
      <Button type="button" size="icon" aria-label="New chat" title="New chat" onClick={onNew} className="size-7">
        <MessageSquarePlus aria-hidden />
      </Button>
      {current && (
        <>
          <Button type="button" size="icon" aria-label="Rename conversation" title="Rename" onClick={() => {
              swapper.current = 'Rename conversation';
              renameSent.current = null;
              setRenaming(current.title);
            }}
            className="size-7"
          >
            <Pencil aria-hidden />
          </Button>
          <Button type="button" size="icon" aria-label="Delete conversation" title="Delete" onClick={() => {
              swapper.current = 'Delete conversation';
              setConfirmDelete(true);
            }}
            className="size-7"
          >
            <Trash2 aria-hidden />
          </Button>
        </>
      )}
      {open && (
        <ul ref={listbox} {...options.group} aria-label="Conversations" className="absolute left-0 right-0 top-8 z-50 max-h-72 overflow-y-auto rounded-md border border-line bg-raised p-1 shadow-xl">
          {ordered.length === 0 && <li className="px-2 py-1.5 text-[12px] text-ink-faint">No conversations yet.</li>}
          {ordered.map((c, at) => {
            const label = conversationTypeLabel(c.type);
            return (
              <li key={c.id} role="none">
                <button
                  type="button"
                  {...options.item(at)}
                  onClick={() => {
                    // The list goes with the option chosen: the focus goes back to its button.
                    setOpen(false);
                    pickerButton()?.focus();
                    if (c.id !== current?.id) onSelect(c.id);
                  }}
                  className={`flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-[12px] hover:bg-hover ${c.id === current?.id ? 'bg-accent/10 text-ink' : 'text-ink'}`}
                >
                  <span className="min-w-0 flex-1 truncate">{c.title}</span>
                  {label && <span className="shrink-0 text-[11px] text-ink-faint">({label})</span>}
                  {registryPhaseOf(c.type, c.id) === 'running' && <Loader2 aria-label="Working" className="size-3 shrink-0 animate-spin text-accent" />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function contextChip(selection: ChatSelection | null | undefined): string | null {
  if (selection?.card) return `Card: ${selection.card.title || 'Untitled'}`;
  if (selection?.board) return `Board: ${selection.board.name}`;
  if (selection?.filter) return `Filter: ${selection.filter.name}`;
  return null;
}

interface ComposerProps {
  /** Where the unsent text is kept while the composer is away (the panel closed, the view left). */
  draftKey: string;
  disabled: boolean;
  running: boolean;
  stopping?: boolean;
  selection?: ChatSelection | null;
  placeholder: string;
  onSend: (text: string, selection: ChatSelection | null) => Promise<boolean>;
  onStop: () => void;
  autoFocus?: boolean;
}

const noSelection: ChatSelection = { board: null, filter: null, card: null };
const drafts = new Map<string, string>();

export function Composer({ draftKey, disabled, running, selection, placeholder, onSend, onStop, autoFocus }: ComposerProps) {
  const [text, setTextState] = useState(() => drafts.get(draftKey) ?? '');
  const setText = (next: string | ((now: string) => string)) =>
    setTextState((now) => {
      const value = typeof next === 'function' ? next(now) : next;
      drafts.set(draftKey, value);
      return value;
    });
  const [leftOut, setLeftOut] = useState<string | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const action = useRef<HTMLButtonElement>(null);
  // What held the focus as the composer was drawn, and what in the composer had it last.
  const [held] = useState(() => document.activeElement);
  const lastFocused = useRef<EventTarget | null>(null);
  // The box asked to take the focus takes it once it can: a composer drawn while the providers
  // are still being read is disabled until they are.
  const placed = useRef(false);
  useEffect(() => {
    const box = field.current;
    if (!autoFocus || disabled || placed.current || !box) return;
    placed.current = true;
    if (mayTakeFocus(box, held)) box.focus();
  }, [autoFocus, disabled, held]);
  // A reply that ends turns Stop into a Send that cannot be pressed while the box is empty: the
  // focus Stop had goes to the box.
  const wasRunning = useRef(running);
  useEffect(() => {
    const ended = wasRunning.current && !running;
    wasRunning.current = running;
    const button = action.current;
    if (!ended || !button || lastFocused.current !== button) return;
    if ((document.activeElement === button && button.disabled) || focusIsLost()) field.current?.focus();
  }, [running]);
  const chip = contextChip(selection);
  // A context the author left out is offered again once the window shows something else.
  const offered = chip && leftOut !== chip ? chip : null;
  const send = async () => {
    if (disabled || running || text.trim() === '') return;
    const sent = text;
    setText('');
    const taken = await onSend(sent, offered ? (selection ?? noSelection) : noSelection);
    // A message that was not kept comes back to the box, unless the author typed meanwhile.
    if (!taken) setText((now) => (now === '' ? sent : now));
  };
  return (
    <form
      aria-label="Message"
      className="border-t border-line p-2"
      onFocus={(e) => {
        lastFocused.current = e.target;
      }}
      onSubmit={(e) => {
        e.preventDefault();
        void send();
      }}
    >
      {offered && !disabled && (
        <div className="mb-1.5 flex">
          <span data-context-chip className="inline-flex max-w-full items-center gap-1 rounded-full border border-line bg-surface py-0.5 pl-2 pr-0.5 text-[11px] text-ink-muted">
            <span className="truncate">{offered}</span>
            <button
              type="button"
              aria-label="Leave out this context"
              title="Leave out"
              onClick={() => setLeftOut(chip)}
              className="rounded-full p-0.5 text-ink-faint hover:bg-hover hover:text-ink"
            >
              <X aria-hidden className="size-3" />
            </button>
          </span>
        </div>
      )}
      <div className="flex items-end gap-1.5">
        <textarea
          aria-label="Message to the assistant"
          rows={2}
          ref={field}
          value={text}
          disabled={disabled}
          placeholder={placeholder}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void send();
            }
          }}
          className="max-h-40 min-h-[2.5rem] min-w-0 flex-1 resize-none rounded-md border border-line bg-surface px-2.5 py-1.5 text-[13px] text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none disabled:opacity-50"
        />
        {running ? (
          <Button
            ref={action}
            type="button"
            variant="outline"
            size="icon"
            aria-label="Stop"
            title="Stop"
            onClick={() => {
              onStop();
              // The author goes on writing in the panel: the focus stays in it, on the box.
              field.current?.focus();
            }}
          >
            <Square aria-hidden className="fill-current" />
          </Button>
        ) : (
          <Button ref={action} type="submit" variant="primary" size="icon" aria-label="Send" title="Send (Enter)" disabled={disabled || text.trim() === ''}>
            <Send aria-hidden />
          </Button>
        )}
      </div>
    </form>
  );
}

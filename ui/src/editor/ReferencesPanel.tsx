// The References panel at the right of a window: the current card's links and the comments of
// the card or of the whole project, to step through, edit and resolve.
import { useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { useFocusBackAfterSwap } from '../kit/focusReturn';
import { useFlushCommit } from '../kit/draftFlushes';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { useCardLookup } from '../kit/cardLookup';
import type { Project } from '../native/types';
import { COMMENT_TAGS, type CommentTag, type InlineComment, isOrphaned, listedComments, stepComment, tagLabel } from './comments';
import { closeReferences, commentChanged, dismissMention, selectComment, selectMention, setShowResolved, useCommentsHub } from './commentsHub';
import { mentionItemKey, mentionsOutsideLinks } from './mentions';
import { cardLinksOf, externalLinksOf } from './references';
import { messageOf } from '../native/errors';

export interface ReferencesPanelProps {
  backend: Backend;
  project: Project;
  onOpenCard: (cardId: string) => void;
  onError: (message: string | null) => void;
}

type Filter = 'all' | 'comments' | 'links';
type Scope = 'card' | 'all';


const toggleClass = (on: boolean) =>
  `rounded-md px-2 py-0.5 text-xs ${on ? 'bg-hover font-medium text-ink' : 'text-ink-muted hover:bg-hover hover:text-ink'}`;

export function ReferencesPanel({ backend, project, onOpenCard, onError }: ReferencesPanelProps) {
  const hub = useCommentsHub();
  const [filter, setFilter] = useState<Filter>('all');
  const [scope, setScope] = useState<Scope>('card');
  const [editing, setEditing] = useState<string | null>(null);
  const cardId = hub.currentCardId;
  const cardsById = useCardLookup(project.cards, 'first');

  const bodyOf = (id: string): string | undefined => {
    if (hub.drafts[id] !== undefined) return hub.drafts[id];
    const body = cardsById.get(id)?.body;
    return body ? body : undefined;
  };
  const pool = scope === 'card' ? (cardId ? (hub.byCard[cardId] ?? []) : []) : Object.values(hub.byCard).flat();
  const comments = listedComments(pool, bodyOf, hub.showResolved);
  const body = cardId ? (bodyOf(cardId) ?? '') : '';
  const cardLinks = filter === 'comments' ? [] : cardLinksOf(body);
  const external = filter === 'comments' ? [] : externalLinksOf(body);
  const showComments = filter !== 'links';
  const mentions = filter === 'all' && cardId ? mentionsOutsideLinks(hub.mentions[cardId] ?? [], body) : [];

  // A new comment with nothing written in it opens for editing.
  const selected = comments.find((comment) => comment.id === hub.selectedId) ?? null;
  useEffect(() => {
    if (selected && selected.body === '' && !selected.resolved) setEditing(selected.id);
  }, [selected]);

  const choose = (comment: InlineComment) => {
    selectComment(comment.id);
    if (comment.cardId !== cardId) onOpenCard(comment.cardId);
  };
  const step = (direction: 1 | -1) => {
    const next = stepComment(comments, hub.selectedId, direction);
    if (next) choose(next);
  };
  const save = async (comment: InlineComment, patch: { body?: string; tag?: CommentTag; resolved?: boolean }) => {
    try {
      const changed = (await backend.updateInlineComment(comment.id, patch)) as InlineComment | null;
      await commentChanged(changed ?? comment, false);
    } catch (failure) {
      onError(messageOf(failure));
    }
  };

  const empty = comments.length === 0 && cardLinks.length === 0 && external.length === 0 && mentions.length === 0;
  return (
    <aside aria-label="References" className="flex w-72 shrink-0 flex-col border-l border-line bg-panel text-ink">
      <div className="flex items-center gap-2 border-b border-line px-3 py-2">
        <h2 className="text-[13px] font-semibold">References</h2>
        <Button type="button" variant="ghost" size="icon" aria-label="Close references" className="ml-auto" onClick={closeReferences}>
          <X />
        </Button>
      </div>
      <div className="flex flex-wrap items-center gap-1 border-b border-line px-3 py-2">
        {(
          [
            ['all', 'All'],
            ['comments', 'Comments & TODOs'],
            ['links', 'Links'],
          ] as [Filter, string][]
        ).map(([id, label]) => (
          <button key={id} type="button" aria-pressed={filter === id} className={toggleClass(filter === id)} onClick={() => setFilter(id)}>
            {label}
          </button>
        ))}
      </div>
      {showComments && (
        <div className="flex flex-wrap items-center gap-1 border-b border-line px-3 py-2">
          <button type="button" aria-pressed={scope === 'card'} className={toggleClass(scope === 'card')} onClick={() => setScope('card')}>
            This card
          </button>
          <button type="button" aria-pressed={scope === 'all'} className={toggleClass(scope === 'all')} onClick={() => setScope('all')}>
            All comments
          </button>
          <div className="flex w-full items-center gap-1 pt-1">
            <button type="button" className={toggleClass(false)} onClick={() => step(-1)}>
              Previous
            </button>
            <button type="button" className={toggleClass(false)} onClick={() => step(1)}>
              Next
            </button>
            <label className="ml-auto flex items-center gap-1.5 text-xs text-ink-muted">
              <input type="checkbox" checked={hub.showResolved} onChange={(event) => setShowResolved(event.target.checked)} />
              Show resolved
            </label>
          </div>
        </div>
      )}
      <div className="min-h-0 flex-1 space-y-2 overflow-y-auto p-2 text-[13px]">
        {cardLinks.map((link) => {
          const target = project.cards.find((card) => card.title === link.target);
          return target ? (
            <button
              key={`card-${link.target}`}
              type="button"
              className="block w-full rounded-md border border-line bg-surface px-2 py-1.5 text-left hover:bg-hover"
              onClick={() => onOpenCard(target.id)}
            >
              {link.label ?? link.target}
            </button>
          ) : (
            <div key={`card-${link.target}`} role="group" aria-label="Wiki-link" className="rounded-md border border-dashed border-line px-2 py-1.5">
              <div>{link.label ?? link.target}</div>
              <div className="text-xs text-ink-faint">No matching card</div>
            </div>
          );
        })}
        {external.map((link) => (
          <div key={`web-${link.address}`} role="group" aria-label="External" className="rounded-md border border-line px-2 py-1.5">
            <a href={link.address} target="_blank" rel="noreferrer" className="text-accent underline" onClick={(event) => {
              event.preventDefault();
              void backend.openExternalUrl(link.address).catch(() => {});
            }}>
              {link.text}
            </a>
            <div className="truncate text-xs text-ink-faint">{link.address}</div>
          </div>
        ))}
        {mentions.length > 0 && (
          <ul aria-label="Mentions" className="space-y-2">
            {mentions.map((mention) => {
              const key = mentionItemKey(mention);
              const mentioned = cardsById.get(mention.trackableCard);
              const selectedItem = key === hub.selectedMentionKey;
              return (
                <li
                  key={`${key}:${mention.end}`}
                  aria-current={selectedItem || undefined}
                  className={`rounded-md border px-2 py-1.5 ${selectedItem ? 'border-accent bg-hover/60' : 'border-line bg-surface'}`}
                  style={{ borderLeft: `3px solid ${mention.color}` }}
                >
                  <button
                    type="button"
                    className="block w-full text-left"
                    onClick={() => {
                      selectMention(mention);
                      if (mentioned) onOpenCard(mentioned.id);
                    }}
                  >
                    <span className="block font-medium text-ink">{mentioned?.title.trim() || 'Untitled'}</span>
                    <span className="mt-0.5 line-clamp-2 block text-xs text-ink-muted">{mention.excerpt}</span>
                  </button>
                  <div className="mt-1 flex justify-end">
                    <Button
                      type="button"
                      variant="ghost"
                      size="sm"
                      onClick={() => void dismissMention(backend, mention).catch((failure: unknown) => onError(messageOf(failure)))}
                    >
                      Mark as false positive
                    </Button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
        {showComments && hub.loadFailed && <p className="px-1 text-ink-muted">Could not load comments.</p>}
        {showComments && (
          <ul aria-label="Comments" className="space-y-2">
            {comments.map((comment) => (
              <CommentItem
                key={comment.id}
                comment={comment}
                orphaned={isOrphaned(comment, bodyOf(comment.cardId))}
                selected={comment.id === hub.selectedId}
                editing={comment.id === editing}
                onChoose={() => choose(comment)}
                onEdit={() => setEditing(comment.id)}
                onStopEditing={() => setEditing(null)}
                onSave={(patch) => save(comment, patch)}
              />
            ))}
          </ul>
        )}
        {empty && !hub.loadFailed && (
          <p className="px-4 py-8 text-center text-ink-muted">
            No references yet. Mentions appear when a <span className="text-ink">Notes</span> card title or alias occurs in this body. Or
            select text and choose Add comment (right-click) or Tools → References → Add Comment.
          </p>
        )}
      </div>
    </aside>
  );
}

interface CommentItemProps {
  comment: InlineComment;
  orphaned: boolean;
  selected: boolean;
  editing: boolean;
  onChoose: () => void;
  onEdit: () => void;
  onStopEditing: () => void;
  onSave: (patch: { body?: string; tag?: CommentTag; resolved?: boolean }) => Promise<void>;
}

function CommentItem({ comment, orphaned, selected, editing, onChoose, onEdit, onStopEditing, onSave }: CommentItemProps) {
  const [text, setText] = useState(comment.body);
  useEffect(() => setText(comment.body), [comment.body, editing]);
  // The note being written is saved as Done would when the window goes with it open (once: the
  // text last sent is not sent again); only Cancel and Escape drop it.
  const sent = useRef<string | null>(null);
  useFlushCommit('commentNote', () => {
    if (!editing || text === comment.body || text === sent.current) return;
    sent.current = text;
    return onSave({ body: text });
  });
  // The editing form stands in the comment's place: as it goes, the focus goes back to the comment.
  const entry = useRef<HTMLButtonElement>(null);
  useFocusBackAfterSwap(editing, () => entry.current);
  const labels = (
    <>
      {comment.resolved && <span className="rounded bg-hover px-1 text-[11px] text-ink-muted">Resolved</span>}
      {orphaned && <span className="rounded bg-hover px-1 text-[11px] text-ink-muted">Orphaned</span>}
    </>
  );
  const frame = `rounded-md border px-2 py-1.5 ${selected ? 'border-accent bg-hover/60' : 'border-line bg-surface'}`;
  if (editing) {
    return (
      <li
        className={frame}
        aria-current={selected || undefined}
        onKeyDown={(event) => {
          // Escape leaves the comment as it was; the panel stays.
          if (event.key !== 'Escape' || event.defaultPrevented) return;
          event.preventDefault();
          onStopEditing();
        }}
      >
        <div className="mb-1 flex items-center gap-1.5 font-medium">Comment {labels}</div>
        <div role="radiogroup" aria-label="Comment tag" className="mb-1.5 flex gap-3 text-xs">
          <span className="text-ink-muted">Tag</span>
          {COMMENT_TAGS.map(({ tag, label }) => (
            <label key={tag} className="flex items-center gap-1">
              <input type="radio" name={`tag-${comment.id}`} checked={comment.tag === tag} onChange={() => void onSave({ tag })} />
              {label}
            </label>
          ))}
        </div>
        <label className="block text-xs text-ink-muted">
          Note
          <textarea
            aria-label="Comment note"
            value={text}
            autoFocus
            rows={3}
            onChange={(event) => setText(event.target.value)}
            className="mt-0.5 block w-full resize-y rounded border border-line bg-panel px-1.5 py-1 text-[13px] text-ink outline-none focus:border-accent"
          />
        </label>
        <label className="mt-1.5 flex items-center gap-1.5 text-xs">
          <input
            type="checkbox"
            checked={comment.resolved}
            onChange={(event) => {
              const resolved = event.target.checked;
              void onSave({ resolved }).then(() => resolved && onStopEditing());
            }}
          />
          Done / resolve
        </label>
        <p className="mt-1 truncate text-xs text-ink-faint">“{comment.anchor.excerpt}”</p>
        <div className="mt-1.5 flex justify-end gap-2">
          <Button type="button" variant="ghost" size="sm" onClick={onStopEditing}>
            Cancel
          </Button>
          <Button
            type="button"
            variant="secondary"
            size="sm"
            onClick={() => {
              const done = text !== comment.body ? onSave({ body: text }) : Promise.resolve();
              void done.then(onStopEditing);
            }}
          >
            Done
          </Button>
        </div>
      </li>
    );
  }
  return (
    <li className={frame} aria-current={selected || undefined}>
      <button ref={entry} type="button" className="block w-full text-left" onClick={onChoose}>
        <span className="flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wide text-ink-muted">
          {tagLabel(comment.tag)} {labels}
        </span>
        <span className={`mt-0.5 block ${comment.body ? 'text-ink' : 'text-ink-faint'}`}>{comment.body || '(empty)'}</span>
        <span className="mt-0.5 block truncate text-xs text-ink-faint">“{comment.anchor.excerpt}”</span>
      </button>
      {selected && (
        <div className="mt-1 flex justify-end">
          <Button type="button" variant="ghost" size="sm" onClick={onEdit}>
            Edit
          </Button>
        </div>
      )}
    </li>
  );
}

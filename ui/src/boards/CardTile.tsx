// A card tile on a kanban board or in a filter's results.
import type { CSSProperties, DragEvent, HTMLAttributes, KeyboardEvent, MouseEvent, Ref } from 'react';
import { isContextMenuKey, openContextMenuAt } from '../kit/ContextMenu';
import { projectFileUrl } from '../native/bridge';
import { mergeClassNames } from '../kit/classNames';
import { bodyText, displayTitle, faceStyle, preview, type FaceLine } from './tileText';
import type { CardRecord } from '../native/records';

export function cardImageUrl(root: string, path: string, version = 0): string {
  const url = projectFileUrl(`${root.replace(/[/\\]+$/, '')}/${path.replace(/^[/\\]+/, '')}`);
  return version ? `${url}${url.includes('?') ? '&' : '?'}v=${version}` : url;
}

export function CardTitle({ card, className }: { card: CardRecord; className?: string }) {
  const title = displayTitle(card.title, bodyText(card));
  return <span className={mergeClassNames(title.placeholder && 'italic opacity-70', className)}>{title.text}</span>;
}

/**
 * The props of a tile. Handlers and attributes beyond its own (those a context-menu trigger
 * puts on its child) reach the tile's element.
 */
export interface CardTileProps extends Omit<HTMLAttributes<HTMLDivElement>, 'onFocus' | 'onDragStart' | 'onDragEnd' | 'style'> {
  card: CardRecord;
  lines: FaceLine[];
  emphasized?: readonly string[];
  image: string | null;
  imageClass?: string;
  highlighted?: boolean;
  dragging?: boolean;
  tabIndex?: number;
  cellId?: string;
  tileRef?: Ref<HTMLDivElement>;
  ref?: Ref<HTMLDivElement>;
  onOpen: () => void;
  /** The Delete key on the focused tile: asks to delete its card. */
  onDelete?: () => void;
  onFocus?: () => void;
  draggable?: boolean;
  onDragStart?: (e: DragEvent) => void;
  onDragEnd?: (e: DragEvent) => void;
  style?: CSSProperties;
}

function joinRefs<T>(...refs: (Ref<T> | undefined)[]): Ref<T> {
  return (element: T | null) => {
    for (const ref of refs) {
      if (typeof ref === 'function') ref(element);
      else if (ref) (ref as { current: T | null }).current = element;
    }
  };
}

export function CardTile(props: CardTileProps) {
  const {
    card, lines, emphasized, image, imageClass, highlighted, dragging, tabIndex, cellId, tileRef, ref, onOpen, onDelete, onFocus,
    draggable, onDragStart, onDragEnd, style, onKeyDown, onClick, className, ...passed
  } = props;
  const face = faceStyle(card);
  const text = preview(card.title, bodyText(card));
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    onKeyDown?.(e);
    if (e.defaultPrevented || e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onOpen();
    } else if (isContextMenuKey(e)) {
      e.preventDefault();
      openContextMenuAt(e.currentTarget);
    } else if (e.key === 'Delete' && onDelete && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      onDelete();
    }
  };
  return (
    <div
      {...passed}
      ref={joinRefs(tileRef, ref)}
      role="button"
      tabIndex={tabIndex ?? 0}
      data-card-id={card.id}
      data-cell-id={cellId}
      aria-label={displayTitle(card.title, bodyText(card)).text}
      aria-current={highlighted || undefined}
      draggable={draggable}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
      onClick={(e: MouseEvent<HTMLDivElement>) => {
        onClick?.(e);
        e.stopPropagation();
        onOpen();
      }}
      onDoubleClick={onOpen}
      onKeyDown={onKey}
      onFocus={onFocus}
      style={{ background: face.background, borderColor: face.borderColor, color: face.color, ...style }}
      className={mergeClassNames(
        'group flex cursor-pointer select-none flex-col gap-1.5 rounded-lg border border-line/70 p-3 text-left text-sm shadow-sm outline-none transition-[box-shadow,opacity] hover:shadow-md focus-visible:ring-2 focus-visible:ring-accent',
        highlighted && 'ring-2 ring-accent',
        dragging && 'opacity-40',
        !face.color && 'text-ink',
        className,
      )}
    >
      {image && (
        <img alt="" src={image} draggable={false} className={mergeClassNames('w-full rounded-md object-cover', imageClass ?? 'max-h-24')} />
      )}
      <CardTitle card={card} className="font-medium leading-snug" />
      {text && <p className={mergeClassNames('line-clamp-2 whitespace-pre-line text-[13px] leading-snug', face.color ? 'opacity-85' : 'text-ink-muted')}>{text}</p>}
      {lines.length > 0 && (
        <div className="flex flex-wrap gap-x-2 gap-y-1 text-[12px]">
          {lines.map((line) =>
            line.badge ? (
              <span key={line.key} className="rounded-full bg-accent/20 px-2 py-0.5 font-medium text-accent">
                {line.text}
              </span>
            ) : (
              <span key={line.key} className={mergeClassNames('w-full truncate', emphasized?.includes(line.key) && 'font-semibold', !face.color && 'text-ink-muted')}>
                {line.text}
              </span>
            ),
          )}
        </div>
      )}
    </div>
  );
}

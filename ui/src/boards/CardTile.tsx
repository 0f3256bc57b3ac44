// A card tile on a kanban board or in a filter's results.
import type { CSSProperties, DragEvent, KeyboardEvent, MouseEvent, Ref } from 'react';
import { projectFileUrl } from '../shell/bridge';
import { mergeClassNames } from '../kit/classNames';
import { bodyText, displayTitle, faceStyle, preview, type FaceLine } from './tileText';
import type { CardRecord } from './types';

export function cardImageUrl(root: string, path: string, version = 0): string {
  const url = projectFileUrl(`${root.replace(/[/\\]+$/, '')}/${path.replace(/^[/\\]+/, '')}`);
  return version ? `${url}${url.includes('?') ? '&' : '?'}v=${version}` : url;
}

export function CardTitle({ card, className }: { card: CardRecord; className?: string }) {
  const title = displayTitle(card.title, bodyText(card));
  return <span className={mergeClassNames(title.placeholder && 'italic opacity-70', className)}>{title.text}</span>;
}

export interface CardTileProps {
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
  onOpen: () => void;
  onFocus?: () => void;
  draggable?: boolean;
  onDragStart?: (e: DragEvent) => void;
  onDragEnd?: (e: DragEvent) => void;
  style?: CSSProperties;
}

export function CardTile(props: CardTileProps) {
  const { card, lines } = props;
  const face = faceStyle(card);
  const text = preview(card.title, bodyText(card));
  const onKey = (e: KeyboardEvent) => {
    if ((e.key === 'Enter' || e.key === ' ') && e.target === e.currentTarget) {
      e.preventDefault();
      props.onOpen();
    }
  };
  return (
    <div
      ref={props.tileRef}
      role="button"
      tabIndex={props.tabIndex ?? 0}
      data-card-id={card.id}
      data-cell-id={props.cellId}
      aria-label={displayTitle(card.title, bodyText(card)).text}
      aria-current={props.highlighted || undefined}
      draggable={props.draggable}
      onDragStart={props.onDragStart}
      onDragEnd={props.onDragEnd}
      onClick={(e: MouseEvent) => {
        e.stopPropagation();
        props.onOpen();
      }}
      onDoubleClick={props.onOpen}
      onKeyDown={onKey}
      onFocus={props.onFocus}
      style={{ background: face.background, borderColor: face.borderColor, color: face.color, ...props.style }}
      className={mergeClassNames(
        'group flex cursor-pointer select-none flex-col gap-1.5 rounded-lg border border-line/70 p-3 text-left text-sm shadow-sm outline-none transition-[box-shadow,opacity] hover:shadow-md focus-visible:ring-2 focus-visible:ring-accent',
        props.highlighted && 'ring-2 ring-accent',
        props.dragging && 'opacity-40',
        !face.color && 'text-ink',
      )}
    >
      {props.image && (
        <img alt="" src={props.image} draggable={false} className={mergeClassNames('w-full rounded-md object-cover', props.imageClass ?? 'max-h-24')} />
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
              <span key={line.key} className={mergeClassNames('w-full truncate', props.emphasized?.includes(line.key) && 'font-semibold', !face.color && 'text-ink-muted')}>
                {line.text}
              </span>
            ),
          )}
        </div>
      )}
    </div>
  );
}

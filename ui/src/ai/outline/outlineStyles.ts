// The five outline styles as the outline screens use them: the base styles offered, resolving a
// base style and a medium to a style id, display names, layouts and beat labels. The layouts
// are the New Board dialog's own; the beat labels are their columns in order.
import { type LayoutSection, layoutStyleId, outlineLayouts, outlineStyles } from '../../boards/templates';

export const OUTLINE_STYLE_IDS = ['story-beats-novel', 'story-beats-screenplay', 'heros-journey', 'seven-point', 'dramatic-pyramid'] as const;
export type OutlineStyleId = (typeof OUTLINE_STYLE_IDS)[number];
export type OutlineMedium = 'novel' | 'screenplay';

export const isOutlineStyleId = (value: unknown): value is OutlineStyleId =>
  typeof value === 'string' && (OUTLINE_STYLE_IDS as readonly string[]).includes(value);

/** The base styles of the Generate outline view, "story-beats" first. */
export const OUTLINE_BASE_STYLES = outlineStyles.filter((style) => style.value !== 'none');

export const resolveOutlineStyle = (base: string, medium: OutlineMedium): string => layoutStyleId(base, medium);

export function outlineStyleName(style: string): string {
  if (style === 'story-beats-novel') return 'Story Beats (Novel)';
  if (style === 'story-beats-screenplay') return 'Story Beats (Screenplay)';
  return OUTLINE_BASE_STYLES.find((base) => base.value === style)?.label ?? style;
}

export const outlineStyleLayout = (style: string): LayoutSection[] | undefined => outlineLayouts[style];

export const outlineStyleBeats = (style: string): string[] => (outlineLayouts[style] ?? []).flatMap((section) => section.columns);

/** Lower case; every run of characters other than a to z and 0 to 9 becomes one "-", none at the ends. */
export const outlineSlug = (label: string): string =>
  label.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-/, '').replace(/-$/, '');

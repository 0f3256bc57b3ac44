// How a board's background setting paints the canvas behind its columns and tabs.
import type { BoardBackground } from '../native/records';

export const gradientPresets = [
  { id: 'sunrise', name: 'Sunrise', css: 'linear-gradient(135deg, #f97316 0%, #ec4899 100%)' },
  { id: 'ocean', name: 'Ocean', css: 'linear-gradient(135deg, #0284c7 0%, #14b8a6 100%)' },
  { id: 'forest', name: 'Forest', css: 'linear-gradient(135deg, #15803d 0%, #065f46 100%)' },
  { id: 'twilight', name: 'Twilight', css: 'linear-gradient(135deg, #6366f1 0%, #7c3aed 100%)' },
  { id: 'ember', name: 'Ember', css: 'linear-gradient(135deg, #dc2626 0%, #ea580c 100%)' },
] as const;

// The ink colour at a share over transparent (the web engine predates colour mixing).
const ink = (share: number) => `rgb(var(--color-ink-rgb) / ${share / 100})`;

export const patternPresets = [
  { id: 'dots', name: 'Dots', css: `radial-gradient(${ink(12)} 1px, transparent 1px)` },
  { id: 'grid', name: 'Grid', css: `linear-gradient(${ink(8)} 1px, transparent 1px), linear-gradient(90deg, ${ink(8)} 1px, transparent 1px)` },
] as const;

// The theme sets the canvas colour of its appearance (#e4e4e7 light, #121214 dark).
const base = 'var(--board-canvas)';

export interface CanvasStyle {
  background?: string;
  backgroundColor?: string;
  backgroundImage?: string;
  backgroundSize?: string;
  backgroundPosition?: string;
  backgroundRepeat?: string;
}

/** `imageUrl` turns a project-relative path into an address the page can load. */
export function canvasStyle(
  background: BoardBackground | null | undefined,
  imageUrl: (path: string) => string,
): CanvasStyle {
  switch (background?.type) {
    case 'color':
      return { background: background.value };
    case 'gradient':
      return { background: gradientPresets.find((p) => p.id === background.presetId)?.css ?? base };
    case 'pattern': {
      const preset = patternPresets.find((p) => p.id === background.presetId);
      if (!preset) return { background: base };
      const size = preset.id === 'grid' ? '24px 24px' : '16px 16px';
      return { backgroundColor: base, backgroundImage: preset.css, backgroundSize: size };
    }
    case 'image':
      return {
        backgroundColor: base,
        backgroundImage: `url("${imageUrl(background.path)}")`,
        backgroundSize: 'cover',
        backgroundPosition: 'center',
        backgroundRepeat: 'no-repeat',
      };
    default:
      return { background: base };
  }
}

// Board zoom: the kanban and timeline views share these rules.
export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 2.5;
export const ZOOM_STEP = 0.25;
export const DEFAULT_ZOOM = 1;
const FIT_CARDS = 4;

export function clampZoom(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_ZOOM;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, value));
}

/** One step from the current zoom, clamped: a stored 3 zooms out to 2.5. */
export const stepZoom = (value: unknown, direction: 1 | -1) =>
  clampZoom((typeof value === 'number' && Number.isFinite(value) ? value : DEFAULT_ZOOM) + direction * ZOOM_STEP);

/** The step a wheel turn makes while Ctrl or Meta is held, or nothing for a turn that does not count. */
export function wheelZoomStep(event: { ctrlKey: boolean; metaKey: boolean; deltaY: number }): 1 | -1 | null {
  if (!(event.ctrlKey || event.metaKey) || event.deltaY === 0) return null;
  return event.deltaY < 0 ? 1 : -1;
}

/** The zoom at which a timeline of n cards fits. */
export const fitZoom = (cardCount: number) => (cardCount <= FIT_CARDS ? DEFAULT_ZOOM : clampZoom(FIT_CARDS / cardCount));

export const zoomReadout = (value: number) => `${Math.round(value * 100)}%`;

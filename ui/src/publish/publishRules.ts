// The publish dialog's rules: its constant tables, the choices it opens with (from the board's
// stored publish defaults), the options record it sends to the native side, the save path's
// extension, the preview's fit and zoom, and the preview's attachment images.
import { defaultPublishRole } from '../boards/sections';
import { PUBLISH_THEMES, type PublishOptions as NativePublishOptions, type StructureRoleEntry } from '../native/generated/nativeCommands';
import type { BoardRecord, FieldSchema } from '../native/records';

export type PublishFormat = 'epub' | 'docx' | 'html' | 'pdf';

export const PUBLISH_FORMATS: readonly { value: PublishFormat; label: string; filterName: string }[] = [
  { value: 'epub', label: 'EPUB — ebooks / Kindle', filterName: 'EPUB' },
  { value: 'docx', label: 'DOCX — Word document', filterName: 'Word document' },
  { value: 'html', label: 'HTML — Self-contained web page', filterName: 'HTML' },
  { value: 'pdf', label: 'PDF — Printable document', filterName: 'PDF' },
];

export const PREVIEW_DEVICES = [
  { key: 'phone', label: 'Phone', width: 390, height: 844 },
  { key: 'tablet', label: 'Tablet', width: 820, height: 1180 },
  { key: 'paperwhite', label: 'Paperwhite', width: 402, height: 540 },
  { key: 'print', label: 'PDF print', width: 420, height: 595 },
] as const;
export type PreviewDevice = (typeof PREVIEW_DEVICES)[number]['key'];

export const ZOOM_STEPS = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;
/** The zoom step shown as "Fit": the fitted scale unchanged. */
export const FIT_ZOOM_INDEX = 2;

export const STRUCTURE_ROLES = [
  { value: 'none', label: 'Default' },
  { value: 'front', label: 'Front matter' },
  { value: 'volume', label: 'Volume' },
  { value: 'part', label: 'Part' },
  { value: 'chapter', label: 'Chapter' },
  { value: 'back', label: 'Back matter' },
] as const;

export const NOTE_PLACEMENTS = [
  { value: 'card', label: 'End of each card' },
  { value: 'column', label: 'End of each column' },
  { value: 'board', label: 'End of the board' },
] as const;

export const DEFAULT_PLACEHOLDER = '[Empty card]';

export type { StructureRoleEntry };

/** The options of one preview or publish, as the native publish commands read them; a placeholder
 * is sent only when the author gave one. */
export interface PublishOptions extends Omit<NativePublishOptions, 'emptyBodyPlaceholder'> {
  emptyBodyPlaceholder?: string;
}

/** What the author has chosen in the dialog. */
export interface PublishChoices {
  format: PublishFormat;
  themeId: string;
  fontSize: string;
  columns: string[];
  fields: string[];
  placeholder: string;
  notePlacement: string;
  paragraphIndent: boolean;
  roles: Record<string, string>;
  figureToc: boolean;
  tableToc: boolean;
  imageToc: boolean;
  associatedImages: boolean;
  associatedImagesInToc: boolean;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
const flag = (value: unknown): boolean | undefined => (typeof value === 'boolean' ? value : undefined);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

/** The choices a new opening starts with: the board's publish defaults, else the dialog's own. */
export function initialChoices(board: BoardRecord): PublishChoices {
  const stored = (board.settings?.publish ?? {}) as Record<string, unknown>;
  const columns = texts(stored.columns);
  const roles: Record<string, string> = {};
  for (const column of board.columns) roles[column.id] = defaultPublishRole(board, column.id);
  if (Array.isArray(stored.structureRoleByColumn)) {
    for (const entry of stored.structureRoleByColumn as Partial<StructureRoleEntry>[]) {
      if (typeof entry?.columnId === 'string' && typeof entry.role === 'string') roles[entry.columnId] = entry.role;
    }
  }
  const size = stored.themeFontSizePt;
  return {
    format: 'docx',
    themeId: text(stored.themeId) ?? PUBLISH_THEMES[0].id,
    fontSize: typeof size === 'number' && Number.isFinite(size) ? String(size) : '',
    columns: columns.length > 0 ? columns : board.columns.map((c) => c.id),
    fields: texts(stored.includeFields),
    placeholder: text(stored.emptyBodyPlaceholder) ?? DEFAULT_PLACEHOLDER,
    notePlacement: text(stored.notePlacement) ?? 'card',
    paragraphIndent: flag(stored.paragraphIndent) ?? false,
    roles,
    figureToc: flag(stored.includeFigureToc) ?? false,
    tableToc: flag(stored.includeTableToc) ?? false,
    imageToc: flag(stored.includeImageToc) ?? false,
    associatedImages: flag(stored.includeAssociatedImages) ?? board.role === 'story',
    associatedImagesInToc: flag(stored.includeAssociatedImagesInToc) ?? false,
  };
}

/** The options record of the present choices; the theme's family, spacing, margin and custom CSS are never sent. */
export function buildPublishOptions(choices: PublishChoices, board: BoardRecord): PublishOptions {
  const options: PublishOptions = { columns: [...choices.columns], includeFields: [...choices.fields] };
  const placeholder = choices.placeholder.trim();
  if (placeholder) options.emptyBodyPlaceholder = placeholder;
  options.notePlacement = choices.notePlacement;
  options.paragraphIndent = choices.paragraphIndent;
  options.themeId = choices.themeId;
  const size = choices.fontSize.trim();
  if (size !== '' && Number.isFinite(Number(size))) options.themeFontSizePt = Number(size);
  options.structureRoleByColumn = board.columns.map((c) => ({ columnId: c.id, role: choices.roles[c.id] ?? 'none' }));
  options.includeFigureToc = choices.figureToc;
  options.includeTableToc = choices.tableToc;
  options.includeImageToc = choices.imageToc;
  options.includeAssociatedImages = choices.associatedImages;
  options.includeAssociatedImagesInToc = choices.associatedImagesInToc;
  return options;
}

/** The chosen save path with the format's extension, unless its last component already ends in it (any case). */
export function publishPath(path: string, format: PublishFormat): string {
  const trimmed = path.replace(/[/\\]+$/, '');
  const last = trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
  return last.toLowerCase().endsWith(`.${format}`) ? path : `${path}.${format}`;
}

/** The file name and the folder of a path written with either kind of separator. */
export function splitPublishedPath(path: string): { file: string; folder: string } {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return at < 0 ? { file: path, folder: '' } : { file: path.slice(at + 1), folder: path.slice(0, at) || path.slice(0, 1) };
}

/** The scale at which the device frame fits the preview stage (with an 8-pixel margin around it). */
export function fitScale(stage: { width: number; height: number }, device: { width: number; height: number }): number {
  if (stage.width <= 0 || stage.height <= 0 || device.width <= 0 || device.height <= 0) return 1;
  return Math.min(Math.max(1, stage.width - 16) / device.width, Math.max(1, stage.height - 16) / device.height);
}

export const previewScale = (fit: number, zoomIndex: number) => Math.max(0.05, fit * ZOOM_STEPS[zoomIndex]);

export const zoomLabel = (zoomIndex: number) =>
  zoomIndex === FIT_ZOOM_INDEX ? 'Fit' : `${Math.round(ZOOM_STEPS[zoomIndex] * 100)}%`;

/** The zoom step after one step in a direction, kept within the list. */
export const stepZoomIndex = (zoomIndex: number, direction: 1 | -1) =>
  Math.min(ZOOM_STEPS.length - 1, Math.max(0, zoomIndex + direction));

/** The line that sums up the chosen extra fields. */
export function fieldsSummary(keys: readonly string[], catalog: readonly Pick<FieldSchema, 'key' | 'label'>[]): string {
  if (keys.length === 0) return 'No extra fields';
  if (keys.length === 1) return catalog.find((f) => f.key === keys[0])?.label ?? '1 field';
  return `${keys.length} extra fields`;
}

const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'avif'];
const escapeAttribute = (value: string) =>
  value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** The value of one attribute of a tag's text, or null. */
function attributeOf(tag: string, name: string): { value: string; start: number; end: number } | null {
  const found = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s"'>]+))`, 'i').exec(tag);
  if (!found) return null;
  return { value: found[1] ?? found[2] ?? found[3] ?? '', start: found.index, end: found.index + found[0].length };
}

/** The project-relative attachment path a source names ("attachments/…"), or null. */
function attachmentPath(source: string): string | null {
  let path = source;
  try {
    path = decodeURIComponent(source);
  } catch {
    // A source that does not decode is looked at as it stands.
  }
  path = path.replace(/\\/g, '/');
  if (path === 'attachments' || path.startsWith('attachments/')) return path;
  const at = path.toLowerCase().indexOf('attachments/');
  if (at < 0) return null;
  return `attachments/${path.slice(at + 'attachments/'.length).split(/[?#]/)[0]}`;
}

/**
 * Points every attachment image of a page at the project's file: the source becomes the
 * address of the file in the project folder (when a folder and a conversion are given, else the
 * relative path) and data-attachment keeps the relative path.
 */
export function resolveAttachmentImageSources(html: string, projectRoot?: string | null, toUrl?: (path: string) => string): string {
  return html.replace(/<img\b[^>]*>/gi, (tag) => {
    const source = attributeOf(tag, 'src');
    if (!source) return tag;
    const path = attachmentPath(source.value) ?? attachmentPath(attributeOf(tag, 'data-attachment')?.value ?? '');
    if (!path) return tag;
    const extension = path.includes('.') ? path.slice(path.lastIndexOf('.') + 1).toLowerCase() : '';
    if (!IMAGE_EXTENSIONS.includes(extension)) return tag;
    let target = path;
    if (projectRoot && toUrl) {
      const separator = projectRoot.includes('\\') ? '\\' : '/';
      target = toUrl(`${projectRoot.replace(/[/\\]+$/, '')}${separator}${path}`);
    }
    let out = `${tag.slice(0, source.start)} src="${escapeAttribute(target)}"${tag.slice(source.end)}`;
    const marked = attributeOf(out, 'data-attachment');
    out = marked
      ? `${out.slice(0, marked.start)} data-attachment="${escapeAttribute(path)}"${out.slice(marked.end)}`
      : `<img data-attachment="${escapeAttribute(path)}"${out.slice(4)}`;
    return out;
  });
}

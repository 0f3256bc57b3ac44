// Files pasted or dropped into the editor: each is stored in the project's attachments folder
// and put in the text where the caret is, an image as an image, any other file as a link.
import { isImageFile } from './bodyFormat';

export interface IncomingFile {
  name: string;
  type: string;
  bytes: () => Promise<Uint8Array>;
}

function extensionForType(type: string): string {
  if (type === 'image/jpeg') return 'jpg';
  const [kind, subtype] = type.split('/');
  return (kind === 'image' || kind === 'audio') && subtype ? subtype : 'bin';
}

/** The names the files are stored under: their own, else one made from their type; repeats get -2, -3. */
export function attachmentNames(files: readonly { name: string; type: string }[]): string[] {
  const used = new Set<string>();
  return files.map(({ name, type }) => {
    const base = name.replace(/^.*[/\\]/, '');
    const full = base.includes('.') ? base : `${base || 'pasted'}.${extensionForType(type)}`;
    const dot = full.lastIndexOf('.');
    const stem = full.slice(0, dot);
    const extension = full.slice(dot);
    let candidate = full;
    for (let n = 2; used.has(candidate.toLowerCase()); n++) candidate = `${stem}-${n}${extension}`;
    used.add(candidate.toLowerCase());
    return candidate;
  });
}

/** The body text that refers to a stored file. */
export function attachmentMarkdown(storedName: string): string {
  const stem = storedName.includes('.') ? storedName.slice(0, storedName.lastIndexOf('.')) : storedName;
  const path = `attachments/${storedName}`;
  const target = /\s/.test(path) ? `<${path}>` : path;
  if (!isImageFile(storedName)) return `[${storedName}](${target})`;
  const alt = stem === 'pasted' ? '' : stem || 'image';
  return `![${alt}](${target})`;
}

/** Stores the files one after another; answers the body text of each stored one. */
export async function storeAttachments(
  files: readonly IncomingFile[],
  store: (fileName: string, bytes: number[]) => Promise<string>,
): Promise<string[]> {
  const names = attachmentNames(files);
  const texts: string[] = [];
  for (let i = 0; i < files.length; i++) {
    const stored = await store(names[i], Array.from(await files[i].bytes()));
    texts.push(attachmentMarkdown(String(stored).replace(/^.*[/\\]/, '') || names[i]));
  }
  return texts;
}

/** A file chosen on disk, whose bytes the native side reads when they are wanted. */
export function chosenFile(path: string, read: () => Promise<unknown>): IncomingFile {
  return {
    name: path.replace(/^.*[/\\]/, ''),
    type: '',
    bytes: async () => Uint8Array.from((await read()) as ArrayLike<number>),
  };
}

/** The files a paste or drop carries. */
export function incomingFiles(data: DataTransfer | null): IncomingFile[] {
  if (!data) return [];
  const files: File[] = Array.from(data.files ?? []);
  if (files.length === 0) {
    for (const item of Array.from(data.items ?? [])) {
      const file = item.kind === 'file' ? item.getAsFile() : null;
      if (file) files.push(file);
    }
  }
  return files.map((file) => ({
    name: file.name,
    type: file.type,
    bytes: async () => new Uint8Array(await file.arrayBuffer()),
  }));
}

import { describe, expect, it } from 'vitest';
import { attachmentMarkdown, attachmentNames, storeAttachments } from './attachments';
import { recordRaw, redoRaw, rawText, startRawHistory, undoRaw } from './rawHistory';

describe('pasted and dropped files', () => {
  it('names files by their own name or their type, and numbers repeats within one paste', () => {
    expect(
      attachmentNames([
        { name: 'map.png', type: 'image/png' },
        { name: 'MAP.png', type: 'image/png' },
        { name: 'map.png', type: 'image/png' },
        { name: 'image', type: 'image/jpeg' },
        { name: '', type: 'image/webp' },
        { name: '', type: 'audio/ogg' },
        { name: 'notes', type: 'application/pdf' },
      ]),
    ).toEqual(['map.png', 'MAP-2.png', 'map-3.png', 'image.jpg', 'pasted.webp', 'pasted.ogg', 'notes.bin']);
  });

  it('refers to images as images and to other files as links', () => {
    expect(attachmentMarkdown('map.png')).toBe('![map](attachments/map.png)');
    expect(attachmentMarkdown('pasted.png')).toBe('![](attachments/pasted.png)');
    expect(attachmentMarkdown('my map.png')).toBe('![my map](<attachments/my map.png>)');
    expect(attachmentMarkdown('report.pdf')).toBe('[report.pdf](attachments/report.pdf)');
  });

  it('stores the files one after another under the names the project gave them', async () => {
    const stored: string[] = [];
    const texts = await storeAttachments(
      [
        { name: 'a.png', type: 'image/png', bytes: async () => new Uint8Array([1, 2]) },
        { name: 'a.png', type: 'image/png', bytes: async () => new Uint8Array([3]) },
      ],
      async (name, bytes) => {
        stored.push(`${name}:${bytes.join(',')}`);
        return `/p/attachments/${name === 'a.png' ? 'a.png' : 'a-2 (1).png'}`;
      },
    );
    expect(stored).toEqual(['a.png:1,2', 'a-2.png:3']);
    expect(texts).toEqual(['![a](attachments/a.png)', '![a-2 (1)](<attachments/a-2 (1).png>)']);
  });
});

describe('the raw view history', () => {
  it('undoes and redoes recorded texts, and a new text drops what was undone', () => {
    let h = startRawHistory('a');
    h = recordRaw(recordRaw(recordRaw(h, 'ab'), 'ab'), 'abc');
    expect(h.entries).toEqual(['a', 'ab', 'abc']);
    h = undoRaw(undoRaw(undoRaw(h)));
    expect(rawText(h)).toBe('a');
    h = redoRaw(h);
    expect(rawText(h)).toBe('ab');
    h = recordRaw(h, 'abX');
    expect(h.entries).toEqual(['a', 'ab', 'abX']);
    expect(rawText(redoRaw(h))).toBe('abX');
  });
});

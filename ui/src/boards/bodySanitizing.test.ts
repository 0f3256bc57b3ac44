import { describe, expect, it } from 'vitest';
import { pageHtml, previewLook } from './pagePreview';
import { readCardBody, readScreenplayBody, sanitizeEditorHtml } from '../editor/bodyFormat';

const look = previewLook({ lineBreaks: 'hard', paragraphIndent: false, pageWidth: 'wide' }, false, false, '/p');
const surfaces: [string, (body: string) => string][] = [
  ['the editor', (body) => readCardBody(body, true, '/p')],
  ['a page preview', (body) => pageHtml(body, look)],
  ['a screenplay page', (body) => readScreenplayBody(body)],
  ['pasted HTML', (body) => sanitizeEditorHtml(body)],
];

const parsed = (html: string) => {
  const box = document.createElement('div');
  box.innerHTML = html;
  return box;
};

describe('every surface sanitises a card body by the same rules', () => {
  const unwanted: [string, string, string][] = [
    ['a style element', 'Before\n\n<style>body { display: none }</style>\n\nAfter', 'style'],
    ['a linked style sheet', 'Before <link rel="stylesheet" href="x.css"> after', 'link'],
    ['a video', 'Before\n\n<video src="a.mp4" autoplay controls><source src="b.mp4"></video>\n\nAfter', 'video, source'],
    ['an audio element', 'Before <audio src="a.ogg" autoplay></audio> after', 'audio'],
    ['a form with its controls', 'Before\n\n<form action="https://example.com"><input name="q"><button>Go</button><textarea>t</textarea><select><option>o</option></select></form>\n\nAfter', 'form, input, button, textarea, select'],
    ['a frame', 'Before <iframe src="https://example.com"></iframe> after', 'iframe'],
    ['a script and a handler', 'Before <script>window.x=1</script><img src="attachments/a.png" onerror="window.x=2"> after', 'script, [onerror]'],
  ];
  it.each(surfaces.flatMap(([surface, render]) => unwanted.map(([what, body, selector]) => [surface, what, body, selector, render] as const)))(
    '%s drops %s',
    (surface, _what, body, selector, render) => {
      const box = parsed(render(body));
      expect(box.querySelector(selector)).toBeNull();
      // A screenplay page shows its lines as text; the others keep nothing of what they dropped.
      if (surface !== 'a screenplay page') expect(box.textContent).not.toMatch(/Go|display: none|window\.x/);
      expect(box.textContent).toContain('Before');
      expect(box.textContent).toMatch(/after/i);
    },
  );

  it('keeps what the editor writes: task items, sized text, underlines, images and links', () => {
    const box = parsed(readCardBody('- [x] done\n- [ ] open\n\n<span style="font-size: 1.5em">big</span> <u>u</u> ![a](attachments/a.png) [w](https://example.com)', true, '/p'));
    expect([...box.querySelectorAll('li[data-type="taskItem"]')].map((li) => li.getAttribute('data-checked'))).toEqual(['true', 'false']);
    expect(box.querySelector('input')).toBeNull();
    expect(box.querySelector('span[style*="font-size"]')?.textContent).toBe('big');
    expect(box.querySelector('u')?.textContent).toBe('u');
    expect(box.querySelector('img')?.getAttribute('data-attachment')).toBe('attachments/a.png');
    expect(box.querySelector('a')?.getAttribute('href')).toBe('https://example.com');
  });
});

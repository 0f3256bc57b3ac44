import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { createElement } from 'react';
import { sanitizeEditorHtml } from '../editor/bodyFormat';
import { ChatMarkdown, chatMarkdownHtml, chatMarkdownRenderer, plainChatHtml, purifyChatHtml } from './ChatMarkdown';

const anchors = (html: string) => {
  const box = document.createElement('div');
  box.innerHTML = html;
  return [...box.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]);
};

describe('chat Markdown links', () => {
  it.each([
    ['[site](https://example.org/a?b=1)', 'https://example.org/a?b=1'],
    ['[plain](http://example.org)', 'http://example.org'],
    ['[card](norvi://card/c1?line=3)', 'norvi://card/c1?line=3'],
    ['[board](norvi://board/b1)', 'norvi://board/b1'],
    ['[x](javascript:alert(1))', null],
    ['[x](data:text/html,<b>hi</b>)', null],
    ['[x](file:///etc/passwd)', null],
    ['[x](mailto:a@b.c)', null],
    ['[x](/relative/path)', null],
    ['[x](norvi-app://app/index.html)', null],
  ])('%s keeps href %s', (markdown, href) => {
    expect(anchors(chatMarkdownHtml(markdown))).toEqual([[markdown.slice(1, markdown.indexOf(']')), href]]);
  });

  it.each([
    ['<script>alert(1)</script>Hi', '<script'],
    ['<img src=x onerror=alert(1)>', '<img'],
    ['<a href="https://x.org" onclick="steal()">x</a>', 'onclick'],
    ['<iframe src="https://x.org"></iframe>', '<iframe'],
    ['<style>body{display:none}</style>', '<style'],
  ])('%s leaves no %s', (markdown, banned) => {
    expect(chatMarkdownHtml(markdown).toLowerCase()).not.toContain(banned);
  });

  it('keeps ordinary formatting', () => {
    const html = chatMarkdownHtml('# Plan\n\n- **one**\n- `two`\n\n> quote');
    for (const tag of ['<h1 dir="auto">', '<li dir="auto">', '<strong>', '<code>', '<blockquote>']) expect(html).toContain(tag);
  });

  it('does not change how card bodies keep their own links', () => {
    chatMarkdownHtml('[x](mailto:a@b.c)');
    expect(sanitizeEditorHtml('<a href="mailto:a@b.c">x</a>')).toContain('href="mailto:a@b.c"');
  });
});

describe('the direction of a reply\'s text', () => {
  it('is each block\'s own, from its text, and the sanitiser keeps it', () => {
    const box = document.createElement('div');
    box.innerHTML = chatMarkdownHtml('# כותרת\n\nשומר המגדלור (the keeper) עלה.\n\n- مرحبا\n- lamp\n\n| a |\n|---|\n| ב |\n\n> quoted');
    const blocks = [...box.querySelectorAll('h1, p, li, th, td')];
    expect(blocks.map((block) => block.getAttribute('dir'))).toEqual(blocks.map(() => 'auto'));
  });

  // The attributes that hold no address are kept with their values.
  it.each([
    ['a block\'s direction', '<p dir="auto">x</p><p dir="rtl">y</p>'],
    ['a list numbered from 3', '<ol start="3">\n<li>x</li>\n</ol>'],
    ['a column\'s alignment', '<table><tbody><tr><td align="right">1</td></tr></tbody></table>'],
    ['a link\'s title', '<a href="https://example.org" title="Later" rel="noreferrer">x</a>'],
  ])('%s stays through the sanitiser', (_, html) => {
    expect(purifyChatHtml(html)).toBe(html);
  });
});

describe('plain HTML taken without the sanitiser', () => {
  const markup = (markdown: string) => chatMarkdownRenderer.markup(chatMarkdownRenderer.lex(markdown, Object.create(null)));

  it.each([
    'Words, "quoted" and \'single\', 1 < 2 > 0 & more.',
    'Some **bold\ntext** and *em* and `code <b>` and ~~gone~~.\n\n_under_ score',
    '# Title\n\n## Two\n\n###### Six\n\nText\n\n***\n\n> quoted\n> lines\n\n> > deeper',
    '- one\n- **two**\n\n- three, loose\n\n  still three\n\n* a\n  - nested\n    1. deep',
    '```\ncode\n\n  kept "as" it is & <so>\n```\n\n    indented code',
    'Line one\nline two  \nline three',
    'Raw tags that need nothing removed: <b>bold</b> and <em>em</em>',
    'שומר המגדלור עלה במדרגות.\n\n- مرحبا بالحارس\n- the lamp',
  ])('%j comes out as the sanitiser gives it', (markdown) => {
    const html = markup(markdown);
    expect(plainChatHtml(html)).toBe(purifyChatHtml(html));
  });

  it.each([
    ['a list numbered from 3', markup('3. three\n4. four')],
    ['a link', markup('[x](https://example.org)')],
    ['a table', markup('| a |\n|---|\n| b |')],
    ['a language-marked fence', markup('```ts\nx\n```')],
    ['raw HTML with an attribute', markup('Text <b class="x">bold</b> done')],
    ['a comment', markup('Text <!-- note --> done')],
    ['an entity of the text', markup('&copy; and &nbsp;')],
    ['a non-breaking space', 'a\u00a0b'],
    ['a block inside a paragraph', '<p>a<ul><li>b</li></ul></p>'],
    ['a paragraph inside a paragraph', '<p>a<p>b</p></p>'],
    ['an item outside a list', '<li>b</li>'],
    ['a paragraph directly in a list', '<ul><p>b</p></ul>'],
    ['misnested emphasis', '<p><strong><em>x</strong></em></p>'],
    ['an element left open', '<p>x'],
    ['a closing tag never opened', 'x</p>'],
    ['a line end after <pre>', '<pre>\nx</pre>'],
    ['a carriage return', '<p>a\rb</p>'],
    ['an element of another name', '<p>a<span>b</span></p>'],
    ['a direction on an inline element', '<p>a<em dir="auto">b</em></p>'],
  ])('%s goes through the sanitiser', (_, html) => {
    expect(plainChatHtml(html)).toBeNull();
  });
});

/** Runs the body with animation frames that come only when the test says. */
async function withFakeFrames(body: () => Promise<void>) {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
  try {
    await body();
  } finally {
    vi.useRealTimers();
  }
}

/** A chat message on screen: its view and its Markdown box. */
function drawMessage(text: string) {
  const view = render(createElement(ChatMarkdown, { text, project: null }));
  return { view, box: view.container.querySelector('.chat-markdown')! };
}

/**
 * What the box shows: its HTML, each finished part's wrapper replaced by what it holds. A wrapper
 * is a bare element with its mark only, so that it changes nothing of the layout.
 */
function drawnHtml(box: Element): string {
  const copy = box.cloneNode(true) as Element;
  for (const wrapper of copy.querySelectorAll(':scope > [data-md-chunk]')) {
    expect(wrapper.outerHTML.startsWith('<div data-md-chunk="">')).toBe(true);
    wrapper.replaceWith(...wrapper.childNodes);
  }
  return copy.innerHTML;
}

describe('a growing chat message on screen', () => {
  it('draws once per frame, and its box holds what the whole text gives at once', async () => {
    await withFakeFrames(async () => {
      const text = '# Plan\n\n- **one**\n- two\n\n```\ncode\n\nmore\n```\n\n| a | b |\n|---|---|\n| 1 | [x](https://x.org) |\n\nThe *end*.';
      const { view, box } = drawMessage(text.slice(0, 3));
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(text.slice(0, 3)));
      for (let at = 4; at <= text.length; at += 3) {
        const before = drawnHtml(box);
        const latest = text.slice(0, Math.min(at + 1, text.length));
        view.rerender(createElement(ChatMarkdown, { text: text.slice(0, at), project: null }));
        view.rerender(createElement(ChatMarkdown, { text: latest, project: null }));
        // Nothing is drawn again until the frame comes; then the latest text is.
        expect(drawnHtml(box)).toBe(before);
        act(() => vi.advanceTimersToNextFrame());
        expect(drawnHtml(box)).toBe(chatMarkdownHtml(latest));
      }
      view.unmount();
    });
  });
});

describe('a code block, a table or a list growing at the end of a message', () => {
  const SHAPES: [string, string, string][] = [
    ['a code block', 'pre', `Code:\n\n\`\`\`ts\n${Array.from({ length: 40 }, (_, n) => `let v${n} = a < ${n} && b;`).join('\n')}\n\`\`\`\n\nAfter the code.`],
    ['a table', 'table', `| n | row |\n|--:|---|\n${Array.from({ length: 40 }, (_, n) => `| ${n} | *row* ${n} |`).join('\n')}\n\nAfter the table.`],
    ['a tight list', 'ul', `${Array.from({ length: 40 }, (_, n) => `- item ${n} with [a link](https://example.org/${n})`).join('\n')}\n\nAfter the list.`],
    ['a loose list', 'ol', `${Array.from({ length: 30 }, (_, n) => `${n + 1}. item ${n} with **some** words`).join('\n\n')}\n\nAfter the list.`],
  ];

  it.each(SHAPES)('%s: draws on each frame what the whole text gives, in the element it began in', async (_, tag, text) => {
    await withFakeFrames(async () => {
      const { view, box } = drawMessage('');
      let element: Element | null = null;
      for (let at = 7; at < text.length + 7; at += 7) {
        const sofar = text.slice(0, at);
        view.rerender(createElement(ChatMarkdown, { text: sofar, project: null }));
        act(() => vi.advanceTimersToNextFrame());
        expect(drawnHtml(box), `at ${JSON.stringify(sofar.slice(-20))}`).toBe(chatMarkdownHtml(sofar));
        // Once the block has grown past its first lines, rows or items it is not drawn again.
        const now = box.querySelector(tag);
        if (element) expect(now).toBe(element);
        else if (now && now.textContent!.includes('3')) element = now;
      }
      expect(element).not.toBeNull();
      view.unmount();
    });
  });
});

describe('a long message drawn again', () => {
  it('takes the nodes of the box that just drew the same text, and draws any other text itself', () => {
    const text = Array.from({ length: 600 }, (_, n) => `Paragraph ${n} of a *long* reply.`).join('\n\n');
    const streamed = drawMessage(text);
    const first = streamed.box.firstChild;
    streamed.view.unmount();
    const { box } = drawMessage(text);
    expect(box.firstChild).toBe(first);
    expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
    expect(drawnHtml(drawMessage(`${text}!`).box)).toBe(chatMarkdownHtml(`${text}!`));
    expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
  });
});

describe('a long message whose box went away before all of it was drawn', () => {
  it('is drawn on in the box that takes its nodes, to what the whole text gives at once', async () => {
    await withFakeFrames(async () => {
      const text = Array.from({ length: 3000 }, (_, n) => `Line ${n} with *some* words${n % 5 === 4 ? '\n\n' : '\n'}`).join('') + 'The end.';
      const streamed = drawMessage(text);
      act(() => vi.advanceTimersToNextFrame());
      const first = streamed.box.firstChild;
      expect(drawnHtml(streamed.box)).not.toBe(chatMarkdownHtml(text));
      streamed.view.unmount();
      const { view, box } = drawMessage(text);
      expect(box.firstChild).toBe(first);
      for (let frames = 0; frames < 400 && drawnHtml(box) !== chatMarkdownHtml(text); frames++) act(() => vi.advanceTimersToNextFrame());
      expect(box.firstChild).toBe(first);
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
      view.unmount();
    });
  });
});

describe('a long text', () => {
  it('is drawn a frame\'s worth at a time, each frame a whole rendering of the text so far, until all of it stands', async () => {
    await withFakeFrames(async () => {
      const text = Array.from({ length: 1800 }, (_, n) => `Line ${n} with *some* words${n % 5 === 4 ? '\n\n' : '\n'}`).join('') + 'The end.';
      const { view, box } = drawMessage(`${text} (again)`);
      const drawn: string[] = [drawnHtml(box)];
      for (let frames = 0; frames < 400 && drawnHtml(box) !== chatMarkdownHtml(`${text} (again)`); frames++) {
        act(() => vi.advanceTimersToNextFrame());
        drawn.push(drawnHtml(box));
      }
      expect(drawn.length).toBeGreaterThan(2);
      expect(drawn[drawn.length - 1]).toBe(chatMarkdownHtml(`${text} (again)`));
      // Every frame before the last shows the whole rendering of the text up to a line's end.
      for (const html of drawn.slice(0, -1)) {
        const lines = [...html.matchAll(/Line (\d+) with/g)];
        const last = Number(lines[lines.length - 1][1]);
        const upTo = text.indexOf('\n', text.indexOf(`Line ${last} with`)) + 1;
        expect(html).toBe(chatMarkdownHtml(text.slice(0, upTo)));
      }
      view.unmount();
    });
  });

  it('that another text of the box does not go on from is drawn anew, a frame at a time, to what the other text gives', async () => {
    await withFakeFrames(async () => {
      const lines = (word: string) => Array.from({ length: 1800 }, (_, n) => `${word} ${n} with *some* words${n % 5 === 4 ? '\n\n' : '\n'}`).join('');
      const first = lines('Line');
      const other = `${lines('Row')}The other end.`;
      const { view, box } = drawMessage(first);
      act(() => vi.advanceTimersToNextFrame());
      view.rerender(createElement(ChatMarkdown, { text: other, project: null }));
      for (let frames = 0; frames < 400 && drawnHtml(box) !== chatMarkdownHtml(other); frames++) act(() => vi.advanceTimersToNextFrame());
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(other));
      expect(box.textContent).not.toContain('Line 0');
      view.unmount();
    });
  });
});

describe('a burst of text behind a message on screen', () => {
  const lines = (count: number, word = 'Line') =>
    Array.from({ length: count }, (_, n) => `${word} ${n} with *some* words${n % 5 === 4 ? '\n\n' : '\n'}`).join('');
  const count = (text: string, word: string) => text.split(word).length - 1;

  it('draws its end at once and the text before it above on the frames after, to what the whole text gives', async () => {
    await withFakeFrames(async () => {
      const start = 'The start.\n\n';
      const text = `${start}${lines(2000)}The end.`;
      const { view, box } = drawMessage(start);
      view.rerender(createElement(ChatMarkdown, { text, project: null }));
      act(() => vi.advanceTimersToNextFrame());
      // The end stands at once, with the start above it, long before the rest is drawn.
      expect(box.lastElementChild!.textContent).toContain('The end.');
      expect(box.textContent).toContain('The start.');
      expect(box.textContent).not.toContain('Line 1000 with');
      const frames: string[] = [];
      for (let n = 0; n < 400 && drawnHtml(box) !== chatMarkdownHtml(text); n++) {
        act(() => vi.advanceTimersToNextFrame());
        frames.push(box.textContent!);
        // The end stays the box's last, and no text of the reply is drawn twice.
        expect(box.lastElementChild!.textContent).toContain('The end.');
        expect(count(box.textContent!, 'The end.')).toBe(1);
        for (const line of [1, 1000, 1999]) expect(count(box.textContent!, `Line ${line} with`)).toBeLessThanOrEqual(1);
      }
      expect(frames.length).toBeGreaterThan(2);
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
      view.unmount();
    });
  });

  it('that goes on growing while its end stands shows each new end at once, and is drawn to what the whole text gives', async () => {
    await withFakeFrames(async () => {
      let text = 'Opening.\n\n';
      const { view, box } = drawMessage(text);
      for (const [step, size] of [1500, 40, 300, 1500, 2].entries()) {
        text += `${lines(size, `Step${step}`)}\nStep ${step} ends here.\n\n`;
        view.rerender(createElement(ChatMarkdown, { text, project: null }));
        act(() => vi.advanceTimersToNextFrame());
        expect(box.lastElementChild!.textContent).toContain(`Step ${step} ends here.`);
        expect(count(box.textContent!, `Step ${step} ends here.`)).toBe(1);
      }
      for (let n = 0; n < 400 && drawnHtml(box) !== chatMarkdownHtml(text); n++) act(() => vi.advanceTimersToNextFrame());
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
      view.unmount();
    });
  });

  it('is drawn from its start where a code fence stands open before its end', async () => {
    await withFakeFrames(async () => {
      const text = `Some code:\n\n\`\`\`\n${lines(2000)}\`\`\`\n\nThe end.`;
      const { view, box } = drawMessage('Some code:\n\n');
      view.rerender(createElement(ChatMarkdown, { text, project: null }));
      act(() => vi.advanceTimersToNextFrame());
      expect(box.textContent).not.toContain('The end.');
      expect(box.textContent).not.toContain('```');
      for (let n = 0; n < 400 && drawnHtml(box) !== chatMarkdownHtml(text); n++) act(() => vi.advanceTimersToNextFrame());
      expect(drawnHtml(box)).toBe(chatMarkdownHtml(text));
      expect(box.querySelectorAll('pre')).toHaveLength(1);
      view.unmount();
    });
  });
});

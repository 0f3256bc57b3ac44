// Bodies another program wrote, through the first real edit: what the author wrote stays, and
// what the writer spells its own way still means the same.
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { escapeAttribute, FORBIDDEN_BODY_TAGS, readCardBody, TEXT_PLACES, writeCardBody } from './bodyFormat';
import { editorWith, mountedEditorWith } from './testEditors';
import { TYPED_PLACES, TYPED_TEXTS } from './typedTexts';

/** A key press as the page delivers it to the editor. */
function keyPress(editor: Editor, char: string) {
  editor.view.dom.dispatchEvent(new KeyboardEvent('keypress', { key: char, charCode: char.charCodeAt(0), bubbles: true, cancelable: true }));
}

/** A key as the editor's keymaps see it; answers whether a keymap took it. */
function press(editor: Editor, key: string) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  return editor.view.someProp('handleKeyDown', (handle) => handle(editor.view, event)) ?? false;
}

const caretAt = (editor: Editor, at: number) => editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));

// Every body opens with this paragraph, where the one edit is typed.
const INTRO = 'Intro.';
const EDITED = 'Intro.X';

/** The body read into the editor, one letter typed at the end of its first paragraph, written back. */
function afterOneEdit(body: string, breaks: boolean): string {
  const editor = mountedEditorWith(readCardBody(body, breaks, null));
  caretAt(editor, 1 + INTRO.length);
  keyPress(editor, 'X');
  return writeCardBody(editor.getHTML(), breaks);
}

/** What the editor holds for a body: two bodies that read into the same document mean the same. */
const meaning = (body: string, breaks: boolean) => editorWith(readCardBody(body, breaks, null)).getHTML();

describe('a body another program wrote, after the first edit', () => {
  // [construct, the rest of the body after the first paragraph, lines breaking as breaks,
  //  what the writer writes for it (absent: the text as written)]
  const kept: [string, string, boolean, string?][] = [
    ['a comment as a block of its own', '<!-- note to self -->\n\nMore.', true],
    ['a comment within a line', 'Some <!-- hidden --> words.', true],
    ['a comment of several lines', '<!--\nline a\n\nline b\n-->\n\nMore.', true],
    ['an empty comment', 'A<!---->B and <!-->', true],
    ['a comment in a list item', '*   one <!-- todo -->\n*   two', true],
    ['a comment of several lines in a quote', '> <!--\n> a\n> -->\n> said', true],
    ['a comment holding what reads as Markdown', '<!-- ==mark== [[Anna]] <callout> **b** # h -->', true],
    ['a comment with a project reading lines as Markdown', 'Some <!-- hidden --> words.', false],
    ['a comment in code stays the code', '```\n<!-- in code -->\n```', true],
    ['a comment never closed stays text', '<!-- open\n\nMore.', true],
    ['a footnote marker with a name', 'Said[^note] and[^my_note].', true],
    ['an inline footnote', 'Said^[the note] so.', true],
    ['a frame', '<iframe src="https://example.org/embed" width="560" allowfullscreen></iframe>\n\nMore.', true],
    ['a video with its sources', '<video controls poster="still.jpg">\n<source src="clip.mp4" type="video/mp4">\nNo video.\n</video>', true],
    ['a sound within a line', 'Hear <audio src="sea.mp3" controls></audio> this.', true],
    ['a form with its controls', '<form action="https://example.org/go"><input name="q"><button>Go</button></form>', true],
    ['a details block', '<details><summary>More</summary>Hidden</details>', true],
    ['a div holding what reads as Markdown', '<div class="note">\nA *b* ==c== [[Anna]]\n</div>', true],
    ['a span of a class, keys and an abbreviation', 'A <span class="smallcaps">word</span>, <kbd>Ctrl</kbd>+<kbd>S</kbd>, <abbr title="as soon as possible">ASAP</abbr>.', true],
    ['a span of a colour', 'A <span style="color: red">red</span> word.', true],
    ['an anchor without an address', '<a name="top"></a>Top.', true],
    ['a script across a blank line', '<script>\nlet a = `x`;\n\nalert(a);\n</script>\n\nMore.', true],
    ['a style sheet', '<style>\np { color: red; }\n</style>', true],
    ['an element nested in its own kind', '<div><div>in</div> out</div>', true],
    ['a comment inside raw HTML', '<div><!-- c --></div>', true],
    ['raw HTML in a list item', '*   <kbd>A</kbd> key\n*   two', true],
    ['raw HTML of several lines in a quote', '> <div>\n> a\n> </div>\n> said', true],
    ['raw HTML in code stays the code', 'Type `<kbd>x</kbd>` here.\n\n```\n<div>\n```', true],
    ['highlights and wiki links in code stay the code', 'Test `a == b && c == d` and `[[ -f x ]]`.\n\n```\nif [[ -f x ]] && [[ $a == "b" ]]; then\n  echo ==x== [[Anna|A]]\nfi\n```', true],
    ['highlights and wiki links in code in a quote', '> ```\n> ==x [[y]] z==\n> ```', true],
    ['a highlight holding a wiki link in code', 'Write `==see [[Anna]]==` for ==see== [[Anna]].', true],
    ['a title line, a callout and a caption in code', '```\n# A {.title}\n<callout>\nx\n</callout>\n<caption>c</caption>\n```\n\nUse `<caption>x</caption>` or `<aside>`.', true],
    ['footnotes and typed comments in code', '```\n[todo: x] [^1] ^[n] [@k]\n```', true],
    ['code in a list item', '*   one\n\n    ```\n    <callout>==x==</callout>\n    ```', true],
    ['an element never closed, the rest read', '<div>\nOpen\n\nMore.', true],
    ['an end tag alone', '</div>\n\nMore.', true],
    ['raw HTML with a project reading lines as Markdown', 'A <kbd>Ctrl</kbd> key.', false],
    ['the raw lines of an element across a blank line', '<div class="x">\n  a_b_c *x* &copy;\n\nMore.\n</div>', true],
    ['a preformatted block of a class across blank lines', '<pre class="poem">\nline\n\n  indented *x*\n</pre>', true],
    // Marks around what the document holds as a link, and a wiki link where a "|" is escaped.
    ['a highlight holding wiki links', '==see [[Anna]]==, ==[[Anna|the girl]]== and **now [[Bob]]**', true],
    ['a link holding a wiki link', 'A [see [[Anna]] now](https://example.org).', true],
    ['marks around code', '**a `x` b** and ==`y` c==', true],
    ['a wiki link with a label in a table cell', '| a |\n| --- |\n| [[Anna|the girl]] |', true],
    // Elements the reader reads, carrying what the document does not hold.
    ['a paragraph aligned', '<p align="center">Centered</p>', true],
    ['a heading with an id', '<h2 id="part-one">Part one</h2>', true],
    ['a link opening elsewhere', 'See <a href="https://example.org" target="_blank">it</a>.', true],
    ['a link whose address is not kept', 'A <a href="javascript:go()">link</a>.', true],
    ['a picture of a class', '<img src="https://example.org/a.png" alt="A" width="200" class="wide">', true],
    ['a picture of a width in percent', '<img src="https://example.org/a.png" width="50%">', true],
    ['a span of a size the editor has no step for', 'A <span style="font-size: 13px">small</span> word.', true],
    ['a span of a size and a class', 'A <span style="font-size: 2em" class="big">big</span> word.', true],
    ['a table whose cells are aligned', '<table><tr><td align="right">1</td><td>2</td></tr></table>', true],
    ['a table whose cell spans two columns', '<table><tr><td colspan="2">1</td></tr></table>', true],
    ['a break of a class', 'A<br class="x">b', true],
    ['a callout of a class', '<callout class="wide">\nA note\n</callout>', true],
    ['a caption with an id', '<caption label="table" id="t1">Cap</caption>', true],
    // Comments in the places whose text is written as it stands.
    ['a comment in a title line', '# A title <!-- draft --> {.title}', true],
    ['a comment in a wiki link\'s text', 'See [[Anna|the <!-- c --> girl]].', true],
    ['a comment in a wiki link\'s target', 'See [[<!-- c -->Anna]].', true],
    ['a comment in a caption', '<caption label="figure">A <!-- c --> map</caption>', true],
    // Markdown's marks in the places whose text is taken as it stands.
    ['Markdown in a wiki link\'s text and target', 'See [[Anna|**the** _girl_ `x`]], [[*Bob*]] and [[C|a [b](c) d]].', true],
    ['Markdown in a title line and a caption', '# The `end` *now* {.title}\n\n<caption label="figure">A `map` ~~here~~</caption>', true],
    // What reads as text written unescaped stays so.
    ['angle brackets and ampersands of prose', 'x < y > z, AT&T & co, a&b;c', true],
  ];
  it.each(kept)('%s is kept', (_name, rest, breaks) => {
    expect(afterOneEdit(`${INTRO}\n\n${rest}`, breaks)).toBe(`${EDITED}\n\n${rest}`);
  });

  const respelled: [string, string, boolean, string][] = [
    ['raw HTML around Markdown of its own', '<details>\n<summary>More</summary>\n\nHidden *text*\n\n</details>', true,
      '<details>\n<summary>More</summary>\n\nHidden _text_\n\n</details>'],
    ['an element across a blank line, lines ending in CR LF', '<div>\r\nOpen\r\n\r\nMore.\r\n</div>', true, '<div>\nOpen\n\nMore.\n</div>'],
    ['a break of two trailing spaces', 'Line one  \nLine two', true, 'Line one\nLine two'],
    ['indented code holding what reads as highlights', '    a == b || c == d', true, '```\na == b || c == d\n```'],
    ['a break of a backslash', 'Line one\\\nLine two', true, 'Line one\nLine two'],
    ['a break of two trailing spaces, lines read as Markdown', 'Line one  \nLine two', false, 'Line one\\\nLine two'],
    ['a break of a backslash, lines read as Markdown', 'A **b**\\\nc', false, 'A **b**\\\nc'],
    ['an element across a blank line, lines read as Markdown', '<details>\n<summary>More</summary>\nHidden *x*\n\nText.\n</details>', false,
      '<details>\n<summary>More</summary>\nHidden *x*\n\nText. </details>'],
    ['a comment breaking into a paragraph, lines read as Markdown', 'Text\n<!-- c -->\nMore', false, 'Text <!-- c --> More'],
    ['a fence of tildes', '~~~\ncode\n~~~', true, '```\ncode\n```'],
    ['bullets of "-"', '- one\n- two', true, '*   one\n*   two'],
    ['bullets of "+"', '+ one\n+ two', true, '*   one\n*   two'],
    ['numbers with ")"', '1) one\n2) two', true, '1.  one\n2.  two'],
    ['a heading underlined', 'Title\n=====', true, '# Title'],
    ['emphasis of "*" and "__"', 'A *soft* and __strong__ word.', true, 'A _soft_ and **strong** word.'],
    ['strike-through of "~~"', 'A ~~gone~~ word.', true, 'A <s>gone</s> word.'],
    ['a link by reference', 'See [site][s].\n\n[s]: https://example.com', true, 'See [site](https://example.com).'],
    ['an address in angle brackets', 'Go <https://example.com> now.', true, 'Go [https://example.com](https://example.com) now.'],
    ['a rule of dashes', '---', true, '* * *'],
    ['a table with its columns aligned', '| a | b | c |\n| :-: | --: | :-- |\n| 1 | 2 | 3 |', true,
      '| a | b | c |\n| :---: | ---: | :--- |\n| 1 | 2 | 3 |'],
    ['a sized picture with a title', '<img src="https://example.org/a.png" width="200" alt="A" title="The map">', true,
      '<img src="https://example.org/a.png" width="200" alt="A" title="The map">'],
    ['a link with a title', 'See <a href="https://example.org" title="The site">it</a>.', true, 'See [it](https://example.org "The site").'],
    ['character references', '&copy; 2020 &mdash; AT&amp;T &#169;', true, '© 2020 — AT&T ©'],
    ['a reference written as one', 'Type &amp;lt; here.', true, 'Type \\&lt; here.'],
  ];
  it.each(respelled)('%s is spelled the writer\'s way and means the same', (_name, rest, breaks, written) => {
    const saved = afterOneEdit(`${INTRO}\n\n${rest}`, breaks);
    expect(saved).toBe(`${EDITED}\n\n${written}`);
    expect(meaning(saved, breaks)).toBe(meaning(`${EDITED}\n\n${rest}`, breaks));
  });
});

describe('text typed that reads as markup', () => {
  const places = ['paragraph', ...Object.keys(TEXT_PLACES)].map((place) => {
    const inPlace = TYPED_PLACES[place as keyof typeof TYPED_PLACES];
    if (!inPlace) throw new Error(`no case for the place ${place}`);
    return [place, inPlace] as const;
  });
  it.each(places)('reads back as typed in a %s', (_place, inPlace) => {
    for (const text of TYPED_TEXTS) {
      const typed = editorWith(`<p>${INTRO}</p>${inPlace(escapeAttribute(text))}`);
      const saved = writeCardBody(typed.getHTML());
      expect(editorWith(readCardBody(saved, true, null)).getJSON(), `${text} saved as ${saved}`).toEqual(typed.getJSON());
    }
  });
});

describe('raw HTML kept as written', () => {
  // The elements a kept piece could bring into the page, were it read as HTML.
  const ACTIVE = [...FORBIDDEN_BODY_TAGS, 'script', 'details', 'summary', 'div', 'kbd', 'abbr', '[src]', '[style]', '[class="smallcaps"]'].join(',');
  const cases: [string, string][] = [
    ['a frame', '<iframe src="https://example.org/embed"></iframe>'],
    ['a video', '<video src="clip.mp4" autoplay></video>'],
    ['a script', '<script>alert(1)</script>'],
    ['a picture inside a div', '<div><img src="https://example.org/a.png"></div>'],
    ['a style sheet', '<style>body { display: none }</style>'],
    ['a form', '<form><input autofocus onfocus="alert(1)"></form>'],
    ['a details block', '<details open><summary>More</summary>Hidden</details>'],
    ['keys and a span of a class', '<kbd>K</kbd> <span class="smallcaps">w</span> <abbr title="t">A</abbr>'],
  ];
  it.each(cases)('%s is shown as its text, none of its elements in the page', (_name, html) => {
    const read = readCardBody(`${INTRO}\n\n${html}`, true, null);
    const parsed = document.createElement('template');
    parsed.innerHTML = read;
    expect(parsed.content.querySelector(ACTIVE)).toBeNull();
    const editor = mountedEditorWith(read);
    expect(editor.view.dom.querySelector(ACTIVE)).toBeNull();
    // Each case is its pieces side by side.
    const shown = [...editor.view.dom.querySelectorAll('.kept-source')].map((element) => element.textContent);
    expect(shown.join(' ')).toBe(html);
  });
});

describe('a comment in the editor', () => {
  const BODY = 'Before <!-- note --> after.';
  // The comment stands right after "Before " in the paragraph.
  const AFTER_COMMENT = 1 + 'Before '.length + 1;

  it('shows its text as it is and takes no typing inside it', () => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    const shown = editor.view.dom.querySelector('.kept-source') as HTMLElement;
    expect(shown.textContent).toBe('<!-- note -->');
    expect(shown.contentEditable).toBe('false');
  });

  it('is typed around, the letters on each side of it', () => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    caretAt(editor, AFTER_COMMENT - 1);
    keyPress(editor, 'a');
    caretAt(editor, AFTER_COMMENT + 1);
    keyPress(editor, 'b');
    expect(writeCardBody(editor.getHTML())).toBe('Before a<!-- note -->b after.');
  });

  it.each([
    ['Backspace', AFTER_COMMENT],
    ['Delete', AFTER_COMMENT - 1],
  ])('goes as a whole with %s and comes back with undo', (key, at) => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    caretAt(editor, at);
    expect(press(editor, key)).toBe(true);
    expect(writeCardBody(editor.getHTML())).toBe('Before after.');
    editor.commands.undo();
    expect(writeCardBody(editor.getHTML())).toBe(BODY);
  });

  it('is copied and pasted with its text', () => {
    const source = mountedEditorWith(readCardBody(BODY, true, null));
    const slice = source.state.doc.slice(2, AFTER_COMMENT + 2);
    const { dom } = source.view.serializeForClipboard(slice);
    const target = mountedEditorWith('<p>Here: </p>');
    caretAt(target, 7);
    // The page's paste, through the editor's paste handlers (the test page has no clipboard events).
    target.view.pasteHTML(dom.innerHTML, new Event('paste') as ClipboardEvent);
    expect(writeCardBody(target.getHTML())).toMatch(/^Here:\s+efore <!-- note --> a$/);
  });
});

describe('constructs inside each other, after the first edit', () => {
  const schema = editorWith('').schema;
  // Each mark of the editor as the body spells it around a text (null: it holds no other mark).
  const AROUND: Record<string, ((text: string) => string) | null> = {
    link: (text) => `[${text}](https://example.org)`,
    textStyle: (text) => `<span style="font-size: 2em">${text}</span>`,
    bold: (text) => `**${text}**`,
    code: null,
    italic: (text) => `_${text}_`,
    strike: (text) => `~~${text}~~`,
    underline: (text) => `<u>${text}</u>`,
    highlight: (text) => `==${text}==`,
    subscript: (text) => `<sub>${text}</sub>`,
    superscript: (text) => `<sup>${text}</sup>`,
  };
  // What stands inside them: each mark and each inline node of the editor, and the constructs the
  // body spells with them (a wiki link is a link, a comment and raw HTML are kept pieces, a
  // footnote marker is text).
  const INSIDE: Record<string, string[]> = {
    link: ['[site](https://example.org)', '[[Anna]]', '[[Anna|the girl]]'],
    textStyle: ['<span style="font-size: 2em">big</span>'],
    bold: ['**bold**'],
    code: ['`a == b`'],
    italic: ['_soft_'],
    strike: ['~~gone~~'],
    underline: ['<u>under</u>'],
    highlight: ['==marked=='],
    subscript: ['<sub>2</sub>'],
    superscript: ['<sup>2</sup>'],
    text: ['Said[^1] and^[a note]'],
    // A break ends the line of a heading or a table row: it is not crossed here.
    hardBreak: [],
    image: ['![A](https://example.org/a.png)'],
    keptSource: ['<!-- c -->', '<kbd>K</kbd>'],
  };
  // Each node that holds text or blocks, as the body spells it around a line.
  const HOLDING: Record<string, ((line: string) => string)[]> = {
    paragraph: [(line) => line],
    heading: [(line) => `## ${line}`, (line) => `# ${line} {.title}`],
    codeBlock: [(line) => `\`\`\`\n${line}\n\`\`\``],
    caption: [(line) => `<caption label="figure">${line}</caption>`],
    blockquote: [(line) => `> ${line}`],
    listItem: [(line) => `*   ${line}`, (line) => `1.  ${line}`],
    taskItem: [(line) => `- [ ] ${line}`],
    callout: [(line) => `<callout>\n${line}\n</callout>`],
    aside: [(line) => `<aside>\n${line}\n</aside>`],
    tableHeader: [(line) => `| ${line} |\n| --- |\n| b |`],
    tableCell: [(line) => `| a |\n| --- |\n| ${line} |`],
  };
  const named = <T,>(table: Record<string, T>, name: string, what: string) => {
    if (!(name in table)) throw new Error(`no case for the ${what} ${name}`);
    return table[name];
  };
  const marks = Object.keys(schema.marks).map((name) => [name, named(AROUND, name, 'mark')] as const);
  const inside = [
    ...Object.keys(schema.marks).flatMap((name) => named(INSIDE, name, 'mark').map((text) => [name, text] as const)),
    ...Object.entries(schema.nodes)
      .filter(([, type]) => type.isInline)
      .flatMap(([name]) => named(INSIDE, name, 'inline node').map((text) => [name, text] as const)),
  ];
  // A highlight's text holds no "=" (but in code).
  const HOLDS_EQUALS = /^[^`]*=/;
  // One line per mark around the others, each at the start, within and as the whole of the mark's text.
  const lines = [
    inside.map(([, text]) => text).join(', '),
    ...marks.flatMap(([outer, around]) =>
      around === null
        ? []
        : [inside.filter(([name, text]) => name !== outer && !(outer === 'highlight' && HOLDS_EQUALS.test(text))).map(([, text]) => `${around(`${text} b`)}, ${around(`a ${text} b`)}, ${around(text)}`).join('; ')],
    ),
  ];
  const holders = Object.entries(schema.nodes)
    .filter(([name, type]) => name !== 'doc' && (type.isTextblock || (!type.isLeaf && type.contentMatch.matchType(schema.nodes.paragraph) !== null)))
    .flatMap(([name]) => named(HOLDING, name, 'node').map((around, i) => [`${name} ${i + 1}`, around] as const));

  it.each(holders)('in a %s, each is kept or means the same', (_holder, around) => {
    for (const line of lines) {
      const rest = around(line);
      const saved = afterOneEdit(`${INTRO}\n\n${rest}`, true);
      if (saved !== `${EDITED}\n\n${rest}`) expect(meaning(saved, true), `${rest}\nsaved as\n${saved}`).toBe(meaning(`${EDITED}\n\n${rest}`, true));
    }
  });
});

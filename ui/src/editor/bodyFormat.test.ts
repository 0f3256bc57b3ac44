import { describe, expect, it } from 'vitest';
import {
  FORBIDDEN_BODY_TAGS,
  UNCLOSED_TAKES_THE_REST,
  joinCardNotes,
  nextNoteId,
  parseCardNotes,
  readCardBody,
  readScreenplayBody,
  sanitizeEditorHtml,
  writeCardBody,
  writeScreenplayBody,
} from './bodyFormat';
import { stepFontSize } from './extensions';
import { editorWith } from './testEditors';
import { cleanPastedHtml } from './paste';

function throughEditor(html: string, screenplay = false): string {
  return editorWith(html, screenplay).getHTML();
}

const proseRoundTrip = (body: string, breaks = true) => writeCardBody(throughEditor(readCardBody(body, breaks, null)));
const screenplayRoundTrip = (body: string) => writeScreenplayBody(throughEditor(readScreenplayBody(body), true));

describe('prose bodies', () => {
  // Each body is written exactly as the writer writes it, so reading it into the editor and
  // writing it back gives the same text.
  const bodies: [string, string][] = [
    ['paragraphs', 'First paragraph.\n\nSecond one.'],
    ['headings', '# One\n\n## Two\n\n###### Six'],
    ['bold, italic, code', 'Some **bold**, _italic_ and `code`.'],
    ['code block', '```js\nconst a = 1;\n```'],
    ['block quote', '> Quoted words.'],
    ['bullet list', '*   one\n*   two'],
    ['numbered list', '1.  one\n2.  two'],
    ['list item of two paragraphs and a nested list', '*   one\n\n    more\n*   two\n\n    *   inner'],
    ['horizontal rule', 'Above\n\n* * *\n\nBelow'],
    ['link', 'See [the site](https://example.com).'],
    ['title heading', '# The Beginning {.title}\n\nText.'],
    ['highlight', 'A ==marked== word.'],
    ['underline, sup, sub, strike', '<u>under</u> x<sup>2</sup> H<sub>2</sub>O <s>gone</s>'],
    ['font size', 'A <span style="font-size: 1.5em">big</span> word.'],
    ['wiki link', 'Meet [[Anna]] and [[Bob Smith|Bob]].'],
    ['callout', '<callout>\nCareful **now**.\n</callout>'],
    ['empty callout', '<callout></callout>'],
    ['aside', '<aside>\nAn aside.\n</aside>'],
    ['caption', '![Map](attachments/map.png)\n\n<caption label="figure">The island</caption>'],
    ['sized image', '<img src="attachments/map.png" width="320" alt="Map">'],
    ['image with a title', '![Map](attachments/map.png "The map")'],
    // Addresses the page does not load: kept as written, the picture not shown.
    ['picture of a file on another machine', 'See ![pic](file:///Users/anna/Pictures/map.png).'],
    ['sized picture of a file on another machine', '<img src="file:///C:/Users/Anna/map.png" width="320" alt="Map">'],
    ['picture of a scheme of its own', '![x](javascript:void)'],
    ['table', '| Name | Age |\n| --- | --- |\n| Ann | 30 |\n| Bo \\| Cy | 4 |'],
    ['table cell with a break', '| A |\n| --- |\n| one<br>two |'],
    ['task list', '- [x] Done\n- [ ] To do'],
    ['empty paragraph', 'One\n\n&nbsp;\n\nTwo'],
    ['hard line break', 'Line one\nLine two'],
    ['footnote and reference markers', 'Said so[^1] and cited[@ref].'],
    ['typed wiki link text with underscores', 'Go to [[my_card]] now.'],
    ['typed comments keep their brackets', 'Fix [todo: the date] and [Note : later \\*] then words.'],
  ];
  it.each(bodies)('%s read into the editor and written back are unchanged', (_name, body) => {
    expect(proseRoundTrip(body)).toBe(body);
  });

  it('shows no picture whose address it does not load', () => {
    const html = throughEditor(readCardBody('![pic](file:///Users/anna/Pictures/map.png)', true, null));
    expect(html).toContain('data-reference="file:///Users/anna/Pictures/map.png"');
    expect(html).not.toMatch(/src=/);
  });

  it('writes the editor forms of the constructs in their stored text', () => {
    const cases: [string, string][] = [
      ['<h1 class="title">  Chapter  </h1>', '# Chapter {.title}'],
      ['<p><a href="wiki:Anna%20Lee">Anna Lee</a></p>', '[[Anna Lee]]'],
      ['<p><a href="wiki:%E0%A4%A">x</a></p>', '[[%E0%A4%A|x]]'],
      ['<p><span style="font-size: 13px">odd</span> size</p>', 'odd size'],
      ['<p><img src="attachments/a.png" width="0" alt="a"></p>', '![a](attachments/a.png)'],
      ['<p><img src="attachments/my map.png" alt="m"></p>', '![m](<attachments/my map.png>)'],
      ['<p>a</p><p></p><p>b</p>', 'a\n\n&nbsp;\n\nb'],
      ['<p></p>', ''],
      ['<p><br></p>', ''],
      ['<p></p><p></p>', '&nbsp;\n\n&nbsp;'],
      ['<table><tbody><tr><td><p>x</p><p>y</p></td><td>z</td></tr><tr><td>1</td></tr></tbody></table>', '| x<br>y | z |\n| --- | --- |\n| 1 |  |'],
      ['<table></table>', ''],
      ['<p class="caption" data-label="">lonely</p>', '<caption label="figure">lonely</caption>'],
      ['<p>Plain [[Link]] and [^2] typed</p>', 'Plain [[Link]] and [^2] typed'],
    ];
    for (const [html, text] of cases) expect(writeCardBody(html), html).toBe(text);
  });

  it('reads the forms the writer does not produce the way the editor shows them', () => {
    const cases: [string, RegExp][] = [
      ['a ==x=y== b', /^<p>a ==x=y== b<\/p>\n?$/],
      ['[[  Anna  | ]]', /<a href="wiki:Anna">Anna<\/a>/],
      ['[[ | label]]', /\[\[ \| label\]\]/],
      ['<CALLOUT>\nhi\n</callout>', /^<div class="callout"><p>hi<\/p>\n?<\/div>$/],
      ['<callout>never closed', /&lt;callout&gt;never closed/],
      ["<caption label=''>x</caption>", /data-label="figure"/],
      ['# Plain heading', /^<h1>Plain heading<\/h1>/],
      // A picture or a link with what the document does not hold is kept as written, as text.
      ['<img src="x" onerror="alert(1)">', /^(?!.*<img).*data-kept-source/],
      ['[x](javascript:alert(1))', /^(?!.*javascript)/],
      // Kept as written, as text: no element of them reaches the page.
      ['Before <script>alert(1)</script> after', /^(?!.*<script).*Before/],
      ['<iframe src="https://example.org"></iframe>\n\nKept', /^(?!.*<iframe).*Kept/s],
      ['<a href="https://example.org" onclick="alert(1)" target="_blank">x</a>', /^(?!.*<a ).*data-kept-source/],
    ];
    for (const [body, pattern] of cases) expect(readCardBody(body, true, null), body).toMatch(pattern);
  });

  it('writes a mark the author put over part of a wiki link\'s text over the whole link', () => {
    // "See the girl." with a link to Anna over "the girl": each case marks part of the link's text.
    const BODY = 'See [[Anna|the girl]].';
    const GIRL = { from: 1 + 'See the '.length, to: 1 + 'See the girl'.length };
    const cases: [string, (editor: ReturnType<typeof editorWith>) => void, string][] = [
      ['bold over the link\'s last word', (editor) => editor.chain().setTextSelection(GIRL).toggleBold().run(), 'See **[[Anna|the girl]]**.'],
      ['italics from before the link into it', (editor) => editor.chain().setTextSelection({ from: 1, to: GIRL.from }).toggleItalic().run(), '_See [[Anna|the girl]]_.'],
      ['a highlight and a strike-through over parts of it', (editor) =>
        editor.chain().setTextSelection(GIRL).toggleHighlight().setTextSelection({ from: GIRL.from - 4, to: GIRL.from - 1 }).toggleStrike().run(),
        'See <s>==[[Anna|the girl]]==</s>.'],
    ];
    for (const [name, mark, written] of cases) {
      const editor = editorWith(readCardBody(BODY, true, null));
      mark(editor);
      const saved = writeCardBody(editor.getHTML());
      expect(saved, name).toBe(written);
      // Read back, the link keeps its target and its text, and the mark covers all of it.
      expect(writeCardBody(editorWith(readCardBody(saved, true, null)).getHTML()), name).toBe(written);
    }
  });

  it('reads single line breaks as breaks only with hard line breaks', () => {
    expect(readCardBody('one\ntwo', true, null)).toContain('<br>');
    expect(readCardBody('one\ntwo', false, null)).not.toContain('<br>');
  });

  it('keeps an attachment path through the address the page loads it from', () => {
    const html = readCardBody('![Map](attachments/map.png)', true, '/home/me/Novel');
    expect(html).toContain('data-attachment="attachments/map.png"');
    expect(writeCardBody(html.replace('src="attachments/map.png"', 'src="norvi-app://app/__project/home/me/Novel/attachments/map.png"'))).toBe(
      '![Map](attachments/map.png)',
    );
  });
});

describe('screenplay bodies', () => {
  const bodies: [string, string][] = [
    ['scene, action, dialogue', 'INT. KITCHEN - NIGHT\nAnna pours tea.\nANNA\n(quietly)\nIt is late.\nCUT TO:'],
    ['forced elements', '.THE ROOF\n@McCoy\n>Later that day\n!EXT standing alone'],
    ['blank lines', 'Action one.\n\nAction two.'],
    ['wiki link in dialogue', 'BOB\nAsk [[Anna]] about [[the key|it]].'],
  ];
  it.each(bodies)('%s read into the editor and written back are unchanged', (_name, body) => {
    expect(screenplayRoundTrip(body)).toBe(body);
  });

  it('classifies each line after the one before it', () => {
    const html = readScreenplayBody('She waits.\nJOHN\n(beat)\nHello.\nFADE OUT.');
    const elements = [...html.matchAll(/data-screenplay-element="([a-z-]+)"/g)].map((m) => m[1]);
    expect(elements).toEqual(['action', 'character', 'parenthetical', 'dialogue', 'transition']);
  });

  it('writes the prefix that keeps a line its element', () => {
    const line = (element: string, text: string) => `<p data-screenplay-element="${element}">${text}</p>`;
    expect(writeScreenplayBody(line('scene-heading', 'The roof'))).toBe('.The roof');
    expect(writeScreenplayBody(line('action', 'EXT alone'))).toBe('!EXT alone');
    expect(writeScreenplayBody(line('character', 'Anna'))).toBe('@Anna');
    expect(writeScreenplayBody(line('transition', 'Later'))).toBe('>Later');
    expect(writeScreenplayBody(line('scene-heading', 'INT. HALL'))).toBe('INT. HALL');
  });

  it('reads an empty body as one empty action line', () => {
    expect(readScreenplayBody('')).toBe('<p data-screenplay-element="action" class="sp-action"></p>');
  });
});

describe('the notes block', () => {
  it('parses the definitions at the end and joins them back', () => {
    const body = 'Text[^1] and[^2].\n\n[^1]: First.\n[^2]: Second.';
    const parsed = parseCardNotes(body);
    expect(parsed.body).toBe('Text[^1] and[^2].');
    expect(parsed.notes.map((n) => [n.id, n.kind, n.text])).toEqual([
      ['1', 'footnote', 'First.'],
      ['2', 'footnote', 'Second.'],
    ]);
    expect(joinCardNotes(parsed.body, parsed.notes)).toBe(body);
    expect(nextNoteId(parsed.notes, 'footnote')).toBe('3');
  });

  it('numbers references ref, ref2, ref3', () => {
    expect(nextNoteId([], 'reference')).toBe('ref');
    expect(nextNoteId([{ id: 'ref', kind: 'reference', text: '' }], 'reference')).toBe('ref2');
  });
});

describe('font sizes', () => {
  it('steps from the current size and stops at the ends', () => {
    expect(stepFontSize(null, 1)).toBe('1.125em');
    expect(stepFontSize('2em', 1)).toBe('2em');
    expect(stepFontSize('0.75em', -1)).toBe('0.75em');
    expect(stepFontSize('13px', 1)).toBe('0.875em');
  });
});

describe('pasted HTML', () => {
  it('cleans office HTML and keeps web HTML as it is', () => {
    const office =
      '<html xmlns:o="urn:schemas-microsoft-com:office:office"><body>' +
      '<p class="MsoQuote" style="color: red; font-family: Calibri; font-size: 11pt; text-align: center">Quoted</p>' +
      '<p class="MsoNormal" style="margin-left: 0.5in; mso-line-height-rule: exactly">Indented</p>' +
      '<p class="MsoNormal">&nbsp;</p><script>alert(1)</script></body></html>';
    const cleaned = cleanPastedHtml(office);
    expect(cleaned).toContain('<blockquote><p class="MsoQuote" style="text-align: center">Quoted</p></blockquote>');
    expect(cleaned).toContain('<blockquote><p class="MsoNormal" style="margin-left: 0.5in">Indented</p></blockquote>');
    expect(cleaned).toContain('<p class="MsoNormal"><br></p>');
    expect(cleaned).not.toContain('script');
    const web = '<p style="color: red; font-size: 20px">Styled</p>';
    expect(cleanPastedHtml(web)).toBe(web);
  });

  it('drops text alignment from documents of the online word processor', () => {
    const docs = '<b id="docs-internal-guid-1"><p style="text-align: right; color: blue; line-height: 1.4">Hi</p></b>';
    expect(cleanPastedHtml(docs)).toContain('<p style="line-height: 1.4">Hi</p>');
  });

  it('writes a pasted empty office paragraph as an empty paragraph', () => {
    const html = throughEditor(cleanPastedHtml('<p class="MsoNormal">A</p><p class="MsoNormal">&nbsp;</p><p class="MsoNormal">B</p>'));
    expect(writeCardBody(html)).toBe('A\n\n&nbsp;\n\nB');
  });
});

describe('an element written into a body and never closed', () => {
  // Every element a body may not keep, and every one that takes in what follows it: left open in
  // a card file (another program's, or by hand), none may take the rest of the card with it,
  // through the editor and the next save.
  const names = [...new Set([...UNCLOSED_TAKES_THE_REST, ...FORBIDDEN_BODY_TAGS])];
  it.each(names)('<%s> keeps the rest of the card', (name) => {
    for (const written of [name, name.toUpperCase()]) {
      const saved = proseRoundTrip(`Before <${written}> inside\n\nNext paragraph.`);
      expect(saved).toContain('Before');
      expect(saved).toContain('inside');
      expect(saved).toContain('Next paragraph.');
    }
  });

  // (A body keeps such an element as written; HTML pasted in is read.)
  it.each(UNCLOSED_TAKES_THE_REST.filter((name) => name !== 'plaintext'))('<%s> closed further on is still read as an element', (name) => {
    const html = sanitizeEditorHtml(`<p>Before <${name}>held</${name}> after.</p><p>Next paragraph.</p>`);
    expect(html).not.toContain(`&lt;${name}`);
    expect(html).toContain('after.');
    expect(html).toContain('Next paragraph.');
  });
});

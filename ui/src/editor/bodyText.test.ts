import { describe, expect, it } from 'vitest';
import { readCardBody, writeCardBody } from './bodyFormat';
import { bodyPlainText } from '../kit/bodyText';

describe('the text of a body without its Markdown', () => {
  it.each([
    ['emphasis runs', 'The _storm_ broke the *lantern* at **dawn**.', 'The storm broke the lantern at dawn.'],
    ['emphasis across words', '_Morning came, the storm spent its lantern_', 'Morning came, the storm spent its lantern'],
    ['headings, the title heading and rules', '# Part One {.title}\n\n## Dawn\n\n---\n\nText', 'Part One\n\nDawn\n\n\n\nText'],
    ['bullets, numbers and tasks', '-   first\n1.  second\n- [x] done\n  * nested', 'first\nsecond\ndone\nnested'],
    ['quotes and quoted lists', '> spoken\n> - listed', 'spoken\nlisted'],
    ['highlights and inline HTML', 'a ==bright== <u>under</u> <span style="font-size: 1.5em">big</span><br>', 'a bright under big'],
    ['callouts and captions', '<callout>\nMind it\n</callout>\n\n<caption label="figure">The bay</caption>', '\nMind it\n\n\nThe bay'],
    ['links, wiki links and images', 'See [the map](x.md), [[Anna]] and [[Anna Bell|Anna]] ![bay](attachments/bay.png)', 'See the map, Anna and Anna  '],
    ['footnote and reference markers', 'A claim[^1] and a source[@smith].', 'A claim and a source.'],
    ['code is not prose', 'Run `npm ci` now\n\n```\nconst x = 1;\n```', 'Run   now\n\n '],
    ['entities and escapes keep their characters', 'Tom &amp; Jerry&nbsp;&#8212; 2 \\* 3 \\_not\\_ \\[x\\]', 'Tom & Jerry \u2014 2 * 3 _not_ [x]'],
    ['table pipes and delimiter rows', '| Name | Age |\n| --- | --- |\n| Anna | 30 |', ' Name   Age \n\n Anna   30 '],
  ])('%s', (_, markdown, text) => {
    expect(bodyPlainText(markdown)).toBe(text);
  });

  it('leaves no marker of what the editor writes for a formatted page', () => {
    const html =
      '<h2>Night</h2><p><em>Rain</em> on the <strong>roof</strong>, <mark>bright</mark> and <u>loud</u>.</p>' +
      '<ul><li><p>one</p></li><li><p>two</p></li></ul><blockquote><p>said she</p></blockquote><p></p><p>end</p>';
    const text = bodyPlainText(writeCardBody(html));
    expect(text.split('\n').map((line) => line.trim()).filter(Boolean)).toEqual(['Night', 'Rain on the roof, bright and loud.', 'one', 'two', 'said she', 'end']);
    expect(text).not.toMatch(/[*_=#<>&\\]/);
    // The page the editor shows of the same body holds the same words.
    const page = document.createElement('div');
    page.innerHTML = readCardBody(writeCardBody(html), false);
    expect(text.replace(/\s+/g, ' ').trim()).toBe(page.textContent!.replace(/\s+/g, ' ').trim());
  });
});

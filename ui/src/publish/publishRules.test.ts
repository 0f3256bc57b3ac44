import { describe, expect, it } from 'vitest';
import type { BoardRecord } from '../native/records';
import {
  buildPublishOptions,
  splitPublishedPath,
  fieldsSummary,
  fitScale,
  initialChoices,
  previewScale,
  publishPath,
  resolveAttachmentImageSources,
  stepZoomIndex,
  zoomLabel,
} from './publishRules';

const column = (id: string, name: string) => ({ id, name, placements: [] });

function boardWith(publish: Record<string, unknown>, extra: Partial<BoardRecord> = {}): BoardRecord {
  return {
    id: 'b1',
    name: 'Story',
    columns: [column('c1', 'Front Matter'), column('c2', 'One'), column('c3', 'Two')],
    settings: { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [], ...publish } },
    ...extra,
  } as BoardRecord;
}

// Acts and chapters: the columns under two named levels are chapters, "Loose" lies outside every named section.
const sectioned = boardWith(
  {},
  {
    columns: [column('c1', 'Front Matter'), column('c2', 'One'), column('c3', 'Loose')],
    sections: {
      id: 'root',
      name: '',
      children: {
        type: 'sections',
        items: [
          { id: 's1', name: 'Act I', children: { type: 'sections', items: [{ id: 's2', name: 'Book', children: { type: 'columns', columnIds: ['c2'] } }] } },
          { id: 's3', name: '', children: { type: 'columns', columnIds: ['c1', 'c3'] } },
        ],
      },
    },
  },
);

describe('the choices a publish dialog opens with', () => {
  it('takes the dialog defaults when the board has no stored choices', () => {
    expect(initialChoices(boardWith({}))).toEqual({
      format: 'docx',
      themeId: 'manuscript',
      fontSize: '',
      columns: ['c1', 'c2', 'c3'],
      fields: [],
      placeholder: '[Empty card]',
      notePlacement: 'card',
      paragraphIndent: false,
      roles: { c1: 'front', c2: 'none', c3: 'none' },
      figureToc: false,
      tableToc: false,
      imageToc: false,
      associatedImages: false,
      associatedImagesInToc: false,
    });
  });

  it('starts from the stored defaults, with later roles for a column winning', () => {
    const choices = initialChoices(
      boardWith({
        columns: ['c3', 'c1'],
        includeFields: ['pov'],
        themeId: 'noir',
        themeFontSizePt: 14,
        emptyBodyPlaceholder: 'TBD',
        notePlacement: 'board',
        paragraphIndent: true,
        structureRoleByColumn: [
          { columnId: 'c2', role: 'part' },
          { columnId: 'c2', role: 'chapter' },
        ],
        includeTableToc: true,
        includeAssociatedImages: false,
        includeAssociatedImagesInToc: true,
      }, { role: 'story' }),
    );
    expect(choices).toMatchObject({
      columns: ['c3', 'c1'],
      fields: ['pov'],
      themeId: 'noir',
      fontSize: '14',
      placeholder: 'TBD',
      notePlacement: 'board',
      paragraphIndent: true,
      roles: { c1: 'front', c2: 'chapter', c3: 'none' },
      tableToc: true,
      associatedImages: false,
      associatedImagesInToc: true,
    });
  });

  it.each([
    ['story', true],
    ['notes', false],
    [undefined, false],
  ])('turns associated images on by default exactly for story boards (%s)', (role, on) => {
    expect(initialChoices(boardWith({}, { role })).associatedImages).toBe(on);
  });

  it('suggests roles from the named section depth', () => {
    expect(initialChoices(sectioned).roles).toEqual({ c1: 'front', c2: 'chapter', c3: 'none' });
  });
});

describe('the options a publish sends', () => {
  const board = boardWith({});
  const base = initialChoices(board);

  it('sends every choice, one role per board column in board order, and no theme values beyond the size', () => {
    const options = buildPublishOptions(
      { ...base, columns: ['c3', 'c1'], fields: ['pov', 'place'], roles: { c2: 'chapter', gone: 'part' }, fontSize: '14', figureToc: true },
      board,
    );
    expect(options).toEqual({
      columns: ['c3', 'c1'],
      includeFields: ['pov', 'place'],
      emptyBodyPlaceholder: '[Empty card]',
      notePlacement: 'card',
      paragraphIndent: false,
      themeId: 'manuscript',
      themeFontSizePt: 14,
      structureRoleByColumn: [
        { columnId: 'c1', role: 'none' },
        { columnId: 'c2', role: 'chapter' },
        { columnId: 'c3', role: 'none' },
      ],
      includeFigureToc: true,
      includeTableToc: false,
      includeImageToc: false,
      includeAssociatedImages: false,
      includeAssociatedImagesInToc: false,
    });
  });

  it.each([
    ['', undefined],
    ['   ', undefined],
    ['abc', undefined],
    ['14', 14],
    [' 12.5 ', 12.5],
  ])('sends the font size %j as %j', (text, size) => {
    const options = buildPublishOptions({ ...base, fontSize: text }, board);
    expect(options.themeFontSizePt).toBe(size);
    expect('themeFontSizePt' in options).toBe(size !== undefined);
  });

  it.each([
    ['   ', undefined],
    [' [TBD] ', '[TBD]'],
    ['', undefined],
  ])('sends the placeholder %j as %j', (text, sent) => {
    const options = buildPublishOptions({ ...base, placeholder: text }, board);
    expect(options.emptyBodyPlaceholder).toBe(sent);
    expect('emptyBodyPlaceholder' in options).toBe(sent !== undefined);
  });

  it('drops stored custom style and theme values: the options replace the defaults whole', () => {
    const stored = boardWith({ customCss: 'p{}', themeFontFamily: 'Serif', themeLineSpacing: 3, themeMargin: '2in' });
    const options: object = buildPublishOptions(initialChoices(stored), stored);
    for (const key of ['customCss', 'themeFontFamily', 'themeLineSpacing', 'themeMargin']) expect(key in options).toBe(false);
  });
});

describe('the save path of a publish', () => {
  it.each([
    ['C:\\Books\\Novel', 'epub', 'C:\\Books\\Novel.epub'],
    ['C:\\Books\\Novel.EPUB', 'epub', 'C:\\Books\\Novel.EPUB'],
    ['/home/a/Story.html', 'html', '/home/a/Story.html'],
    ['/home/a/Story.html', 'pdf', '/home/a/Story.html.pdf'],
    ['/home/a.docx/Story', 'docx', '/home/a.docx/Story.docx'],
    ['/home/a/Story.docx/', 'docx', '/home/a/Story.docx/'],
  ] as const)('%s as %s is written to %s', (path, format, written) => {
    expect(publishPath(path, format)).toBe(written);
  });
});

describe('the preview frame’s scale', () => {
  it.each([
    [{ width: 406, height: 860 }, { width: 390, height: 844 }, 1],
    [{ width: 211, height: 2000 }, { width: 390, height: 844 }, 0.5],
    [{ width: 2000, height: 438 }, { width: 820, height: 1180 }, 422 / 1180],
    [{ width: 10, height: 10 }, { width: 390, height: 844 }, 1 / 844],
    [{ width: 0, height: 500 }, { width: 390, height: 844 }, 1],
  ])('fits stage %o around device %o at %f', (stage, device, scale) => {
    expect(fitScale(stage, device)).toBeCloseTo(scale, 6);
  });

  it('zooms in steps from the fitted scale, labelled Fit at the fitted step', () => {
    const labels = [0, 1, 2, 3, 4, 5].map(zoomLabel);
    expect(labels).toEqual(['50%', '75%', 'Fit', '125%', '150%', '200%']);
    expect(stepZoomIndex(stepZoomIndex(2, 1), 1)).toBe(4);
    expect(stepZoomIndex(0, -1)).toBe(0);
    expect(stepZoomIndex(5, 1)).toBe(5);
    expect(previewScale(0.5, 4)).toBe(0.75);
    expect(previewScale(0.01, 0)).toBe(0.05);
  });
});

describe('the fields summary', () => {
  const catalog = [
    { key: 'pov', label: 'Point of view' },
    { key: 'place', label: 'Place' },
  ];
  it.each([
    [[], 'No extra fields'],
    [['pov'], 'Point of view'],
    [['gone'], '1 field'],
    [['pov', 'place'], '2 extra fields'],
  ])('reads %j as %s', (keys, text) => {
    expect(fieldsSummary(keys, catalog)).toBe(text);
  });
});

describe('attachment images of the preview', () => {
  const url = (path: string) => `asset:${path}`;
  it.each([
    ['<img src="attachments/a.png" alt="x">', '<img data-attachment="attachments/a.png" src="asset:/p/attachments/a.png" alt="x">'],
    ['<IMG alt="" src="../attachments/b%20c.JPG?x=1">', '<img data-attachment="attachments/b c.JPG" alt="" src="asset:/p/attachments/b c.JPG">'],
    ['<img src="C:\\proj\\Attachments\\d.gif">', '<img data-attachment="attachments/d.gif" src="asset:/p/attachments/d.gif">'],
    ['<img src="x.png" data-attachment="attachments/e.webp">', '<img src="asset:/p/attachments/e.webp" data-attachment="attachments/e.webp">'],
    ['<img src="data:image/png;base64,AAAA">', '<img src="data:image/png;base64,AAAA">'],
    ['<img src="attachments/notes.txt">', '<img src="attachments/notes.txt">'],
    ['<img alt="no source">', '<img alt="no source">'],
  ])('rewrites %s', (html, rewritten) => {
    expect(resolveAttachmentImageSources(html, '/p/', url)).toBe(rewritten);
  });

  it('keeps the relative path outside the desktop shell, and the rest of the page as it was', () => {
    const page = '<p>a &amp; b</p><img src=\'attachments/a.png\'><p>end</p>';
    expect(resolveAttachmentImageSources(page, '/p', undefined)).toBe(
      '<p>a &amp; b</p><img data-attachment="attachments/a.png" src="attachments/a.png"><p>end</p>',
    );
  });

  it('joins a folder written with backslashes with a backslash', () => {
    expect(resolveAttachmentImageSources('<img src="attachments/a.png">', 'C:\\proj', url)).toBe(
      '<img data-attachment="attachments/a.png" src="asset:C:\\proj\\attachments/a.png">',
    );
  });
});

describe('where a published file went', () => {
  it.each([
    ['/home/ann/Books/Saga.epub', { file: 'Saga.epub', folder: '/home/ann/Books' }],
    ['C:\\Users\\Ann\\Saga.docx', { file: 'Saga.docx', folder: 'C:\\Users\\Ann' }],
    ['/Saga.pdf', { file: 'Saga.pdf', folder: '/' }],
    ['Saga.html', { file: 'Saga.html', folder: '' }],
  ])('%s', (path, expected) => {
    expect(splitPublishedPath(path)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';
import type { Project } from '../../native/types';
import {
  type AnalysisFinding,
  findingCardBody,
  findingCardFields,
  fingerprintsOnBoard,
  issuesBoardName,
  issuesBoardsOf,
  normalizeFinding,
} from './findings';

const finding = (over: Partial<AnalysisFinding> = {}): AnalysisFinding => ({
  title: 'T', issueType: 'Continuity', severity: 'Medium', fingerprint: 'f', body: 'Body', evidence: [], ...over,
});

describe('analysis findings', () => {
  it.each([
    ['continuity', 'Continuity'],
    [' Continuity ', 'Continuity'],
    ['continuity error', 'Other'],
    ['Naming/location', 'Naming'],
    ['POV shift', 'POV/Tense'],
    ['verb tense', 'POV/Tense'],
    ['plot hole', 'Plot hole'],
    ['Prose pattern', 'Prose pattern'],
    ['style', 'Other'],
    [undefined, 'Other'],
  ])('issue type %s reads as %s', (issueType, expected) => {
    expect(normalizeFinding({ title: 'x', issueType })?.issueType).toBe(expected);
  });

  it.each([
    ['CRITICAL', 'Critical'],
    ['high', 'High'],
    [' low ', 'Low'],
    ['urgent', 'Medium'],
    [undefined, 'Medium'],
  ])('severity %s reads as %s', (severity, expected) => {
    expect(normalizeFinding({ title: 'x', severity })?.severity).toBe(expected);
  });

  it('reads snake_case keys, falls back on the title for the fingerprint and drops untitled findings', () => {
    expect(
      normalizeFinding({
        title: '  Lamp  ',
        issue_type: 'other',
        issue_type_other: ' dialogue tags ',
        fingerprint: '  ',
        body: 7,
        evidence: [{ card_id: 'c1', wiki_link: '[[A]]' }, null],
      }),
    ).toEqual({
      title: 'Lamp',
      issueType: 'Other',
      issueTypeOther: 'dialogue tags',
      severity: 'Medium',
      fingerprint: 'finding-Lamp',
      body: '7',
      evidence: [{ cardId: 'c1', wikiLink: '[[A]]' }, {}],
    });
    expect(normalizeFinding({ title: 'Lamp' })?.fingerprint).toBe('finding-Lamp');
    expect(normalizeFinding({ title: ' ' })).toBeNull();
    expect(normalizeFinding('x')).toBeNull();
    expect(normalizeFinding({ title: 'x', issueType: 'continuity', issueTypeOther: 'y' })?.issueTypeOther).toBeUndefined();
  });

  it.each([
    ['no evidence', [], '  Body  ', 'Body\n'],
    ['a card id only', [{ cardId: 'c1' }], 'Body', 'Body\n'],
    ['a title and an excerpt', [{ title: 'Chapter 3', excerpt: 'It rained.' }], 'Body', 'Body\n\n## Evidence\n\n- [[Chapter 3]] — "It rained."\n'],
    ['a wiki link over the title', [{ title: 'Chapter 3', wikiLink: '[[Ch 3|Three]]' }], 'Body', 'Body\n\n## Evidence\n\n- [[Ch 3|Three]]\n'],
    ['an excerpt only', [{ excerpt: 'Dawn.' }, { title: 'B' }], 'Body', 'Body\n\n## Evidence\n\n- "Dawn."\n- [[B]]\n'],
  ])('the card body with %s', (_name, evidence, body, expected) => {
    expect(findingCardBody(finding({ evidence, body }))).toBe(expected);
  });

  it('the card fields carry the detail only for type Other', () => {
    expect(findingCardFields(finding({ issueType: 'Other', issueTypeOther: 'dialogue tags', severity: 'High' }))).toEqual({
      issuetype: 'Other', severity: 'High', analysisfingerprint: 'f', issuetypeother: 'dialogue tags',
    });
    expect(findingCardFields(finding({ issueTypeOther: 'dialogue tags' }))).toEqual({ issuetype: 'Continuity', severity: 'Medium', analysisfingerprint: 'f' });
  });

  const project = {
    name: 'P',
    boards: [
      { id: 'b1', name: 'Story', columns: [{ id: 'k1', name: 'A', placements: [{ card: 'c1' }] }] },
      { id: 'b2', name: 'Issues', columns: [{ id: 'k2', name: 'To do', placements: [{ card: 'c2' }, { card: 'c3' }] }] },
      { id: 'b3', name: 'Issues 2', columns: [{ id: 'k3', name: 'To do', placements: [{ card: 'c4' }] }] },
    ],
    cards: [
      { id: 'c1', title: 'Scene', fields: { severity: '' } },
      { id: 'c2', title: 'I1', fields: { analysisfingerprint: ' fp-1 ' } },
      { id: 'c3', title: 'I2', fields: { issuetype: ['Plot', 'hole'] } },
      { id: 'c4', title: 'I3', fields: { severity: 3 } },
    ],
  } as unknown as Project;

  it('finds the Issues boards, their fingerprints and the next free board name', () => {
    expect(issuesBoardsOf(project)).toEqual([{ id: 'b2', name: 'Issues' }, { id: 'b3', name: 'Issues 2' }]);
    expect([...fingerprintsOnBoard(project, 'b2')]).toEqual(['fp-1']);
    expect(fingerprintsOnBoard(project, 'nope').size).toBe(0);
    expect(issuesBoardName(project)).toBe('Issues 3');
    expect(issuesBoardName({ ...project, boards: [] })).toBe('Issues');
  });
});

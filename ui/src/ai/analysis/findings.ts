// The findings of a story analysis as the review screen holds them, and how they become cards
// of an Issues board: the card's body with its evidence lines, its field values, the name of a
// new Issues board and which boards already are Issues boards.
import type { Project } from '../../native/types';
import { freeBoardName } from '../jobs/boardNames';
import { isJsonObject } from '../jobs/jobItems';

export type IssueType = 'Continuity' | 'Naming' | 'POV/Tense' | 'Plot hole' | 'Prose pattern' | 'Other';
export type Severity = 'Critical' | 'High' | 'Medium' | 'Low';

export interface FindingEvidence {
  cardId?: string;
  title?: string;
  excerpt?: string;
  wikiLink?: string;
}

export interface AnalysisFinding {
  title: string;
  issueType: IssueType;
  issueTypeOther?: string;
  severity: Severity;
  fingerprint: string;
  body: string;
  evidence: FindingEvidence[];
}

export const FINDINGS_PAGE_SIZE = 20;
export const ISSUES_COLUMNS = ['To do', 'In progress', 'Fixed', "Won't fix"] as const;
export const ISSUE_FIELD_KEYS = ['issuetype', 'severity', 'analysisfingerprint'] as const;

const asText = (value: unknown): string =>
  value === undefined || value === null ? '' : typeof value === 'string' ? value : typeof value === 'object' ? JSON.stringify(value) : String(value);
const present = (value: unknown) => value !== undefined && value !== null;
const first = (record: Record<string, unknown>, ...keys: string[]) => keys.map((key) => record[key]).find(present);

function issueTypeOf(value: unknown): IssueType {
  const type = asText(value ?? 'Other').trim().toLowerCase();
  if (type === 'continuity') return 'Continuity';
  if (type.startsWith('naming')) return 'Naming';
  if (type.includes('pov') || type.includes('tense')) return 'POV/Tense';
  if (type.includes('plot')) return 'Plot hole';
  if (type.includes('prose')) return 'Prose pattern';
  return 'Other';
}

function severityOf(value: unknown): Severity {
  const severity = asText(value ?? 'Medium').trim().toLowerCase();
  return severity === 'critical' ? 'Critical' : severity === 'high' ? 'High' : severity === 'low' ? 'Low' : 'Medium';
}

function evidenceOf(value: unknown): FindingEvidence {
  const entry = isJsonObject(value) ? value : {};
  const read: FindingEvidence = {};
  const cardId = first(entry, 'cardId', 'card_id');
  const wikiLink = first(entry, 'wikiLink', 'wiki_link');
  if (present(cardId)) read.cardId = asText(cardId);
  if (present(entry.title)) read.title = asText(entry.title);
  if (present(entry.excerpt)) read.excerpt = asText(entry.excerpt);
  if (present(wikiLink)) read.wikiLink = asText(wikiLink);
  return read;
}

/** One finding of a review event in its clean form; null drops it (a finding without a title). */
export function normalizeFinding(value: unknown): AnalysisFinding | null {
  const raw = isJsonObject(value) ? value : {};
  const title = asText(raw.title).trim();
  if (!title) return null;
  const issueType = issueTypeOf(first(raw, 'issueType', 'issue_type'));
  const fingerprint = (present(raw.fingerprint) ? asText(raw.fingerprint) : `finding-${title}`).trim() || `finding-${title}`;
  const finding: AnalysisFinding = {
    title,
    issueType,
    severity: severityOf(raw.severity),
    fingerprint,
    body: asText(raw.body),
    evidence: Array.isArray(raw.evidence) ? raw.evidence.map(evidenceOf) : [],
  };
  if (issueType === 'Other') {
    const other = asText(first(raw, 'issueTypeOther', 'issue_type_other')).trim();
    if (other) finding.issueTypeOther = other;
  }
  return finding;
}

/** The findings of a review event's payload, the unreadable ones dropped. */
export const findingsOfReview = (payload: unknown): AnalysisFinding[] =>
  isJsonObject(payload) && Array.isArray(payload.findings)
    ? payload.findings.map(normalizeFinding).filter((finding): finding is AnalysisFinding => finding !== null)
    : [];

function evidenceLine(entry: FindingEvidence): string | null {
  const link = entry.wikiLink || (entry.title ? `[[${entry.title}]]` : '');
  const quoted = entry.excerpt ? `"${entry.excerpt}"` : '';
  if (link) return `- ${link}${quoted ? ` — ${quoted}` : ''}`;
  return quoted ? `- ${quoted}` : null;
}

export function findingCardBody(finding: AnalysisFinding): string {
  const lines = finding.evidence.map(evidenceLine).filter((line): line is string => line !== null);
  const body = finding.body.trim();
  return `${lines.length ? `${body}\n\n## Evidence\n\n${lines.join('\n')}` : body}\n`;
}

export function findingCardFields(finding: AnalysisFinding): Record<string, string> {
  const fields: Record<string, string> = {
    issuetype: finding.issueType,
    severity: finding.severity,
    analysisfingerprint: finding.fingerprint,
  };
  if (finding.issueType === 'Other' && finding.issueTypeOther) fields.issuetypeother = finding.issueTypeOther;
  return fields;
}

/** "Issues" when no board has that name, else "Issues " and the smallest free number from 2. */
export const issuesBoardName = (project: Project): string => freeBoardName(project, 'Issues');

/** A field value as text: lists joined by ", ", numbers and flags written out. */
export const fieldText = (value: unknown): string =>
  value === undefined || value === null ? '' : Array.isArray(value) ? value.map(String).join(', ') : String(value);

const placedCards = (project: Project, boardId: string) => {
  const board = project.boards.find((b) => b.id === boardId);
  const ids = new Set((board?.columns ?? []).flatMap((column) => (column.placements ?? []).map((p) => p.card)));
  return project.cards.filter((card) => ids.has(card.id));
};

/** The boards holding at least one placed card with an issue field value. */
export function issuesBoardsOf(project: Project): { id: string; name: string }[] {
  return project.boards
    .filter((board) => placedCards(project, board.id).some((card) => ISSUE_FIELD_KEYS.some((key) => fieldText(card.fields?.[key]) !== '')))
    .map((board) => ({ id: board.id, name: board.name }));
}

export function fingerprintsOnBoard(project: Project, boardId: string): Set<string> {
  return new Set(
    placedCards(project, boardId)
      .map((card) => fieldText(card.fields?.analysisfingerprint).trim())
      .filter((fingerprint) => fingerprint !== ''),
  );
}

/** The board the analysis reads at first: "Story", else the first board. */
export const defaultSourceBoard = (project: Project): string =>
  (project.boards.find((board) => board.name === 'Story') ?? project.boards[0])?.id ?? '';

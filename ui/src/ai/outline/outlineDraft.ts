// An outline as the outline screens check and describe it: the review event's records in their
// clean form, the check of an outline against its source board, and the texts of its items.
import type { Project } from '../../native/types';
import { isJsonObject } from '../jobs/jobItems';
import type { OutlineAssignment, OutlineGap } from './outlineItems';
import { outlineSlug, outlineStyleBeats, outlineStyleName } from './outlineStyles';

export interface OutlineDraft {
  assignments: OutlineAssignment[];
  gaps: OutlineGap[];
}

export interface OutlineReview extends OutlineDraft {
  style: string;
}

const trimmedText = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const either = (record: Record<string, unknown>, camel: string, snake: string) => record[camel] ?? record[snake];

/** A "review" payload's outline, with unusable assignments and gaps left out. */
export function readOutlineReview(payload: unknown): OutlineReview {
  const raw = isJsonObject(payload) ? payload : {};
  const assignments = (Array.isArray(raw.assignments) ? raw.assignments : []).flatMap((entry): OutlineAssignment[] => {
    if (!isJsonObject(entry)) return [];
    const sourceCardId = trimmedText(either(entry, 'sourceCardId', 'source_card_id'));
    const beatLabel = trimmedText(either(entry, 'beatLabel', 'beat_label'));
    if (!sourceCardId || !beatLabel) return [];
    const order = either(entry, 'sourceOrder', 'source_order');
    return [{ sourceCardId, beatLabel, beatId: trimmedText(either(entry, 'beatId', 'beat_id')) || outlineSlug(beatLabel), sourceOrder: typeof order === 'number' && Number.isFinite(order) ? order : 0 }];
  });
  const gaps = (Array.isArray(raw.gaps) ? raw.gaps : []).flatMap((entry): OutlineGap[] => {
    if (!isJsonObject(entry)) return [];
    const message = trimmedText(entry.message);
    if (!message) return [];
    const gap: OutlineGap = { message };
    const beatId = trimmedText(either(entry, 'beatId', 'beat_id'));
    const sourceCardId = trimmedText(either(entry, 'sourceCardId', 'source_card_id'));
    if (beatId) gap.beatId = beatId;
    if (sourceCardId) gap.sourceCardId = sourceCardId;
    return [gap];
  });
  return { style: typeof raw.style === 'string' ? raw.style : '', assignments, gaps };
}

/** The board's cards in reading order, each with its last position; placements of missing cards skipped. */
export function readingOrder(project: Project, boardId: string): Map<string, number> | null {
  const board = project.boards.find((b) => b.id === boardId);
  if (!board) return null;
  const known = new Set(project.cards.map((card) => card.id));
  const order = new Map<string, number>();
  let position = 0;
  for (const column of board.columns ?? [])
    for (const placement of column.placements ?? []) {
      if (!known.has(placement.card)) continue;
      order.set(placement.card, position);
      position += 1;
    }
  return order;
}

export type DraftCheck = { ok: true; draft: OutlineDraft } | { ok: false; message: string };

export function validateOutlineDraft(project: Project, sourceBoardId: string, style: string, draft: OutlineDraft): DraftCheck {
  const order = readingOrder(project, sourceBoardId);
  if (!order) return { ok: false, message: 'Source Story board was not found.' };
  const beats = outlineStyleBeats(style);
  const seen = new Set<string>();
  const checked: OutlineAssignment[] = [];
  for (const assignment of draft.assignments) {
    const position = order.get(assignment.sourceCardId);
    if (position === undefined) return { ok: false, message: 'Outline references a Story card that is not on the source board.' };
    if (seen.has(assignment.sourceCardId)) return { ok: false, message: 'Outline lists the same Story card more than once.' };
    if (!beats.includes(assignment.beatLabel)) return { ok: false, message: `Outline uses an unknown beat: ${assignment.beatLabel}` };
    seen.add(assignment.sourceCardId);
    checked.push({ ...assignment, sourceOrder: position });
  }
  const omitted = [...order.keys()].filter((id) => !seen.has(id));
  if (omitted.length === 1) {
    const title = project.cards.find((card) => card.id === omitted[0])?.title || 'Untitled';
    return { ok: false, message: `Outline omitted the Story card “${title}”.` };
  }
  if (omitted.length > 1) return { ok: false, message: `Outline omitted ${omitted.length} Story cards from the source board.` };
  checked.sort((a, b) => a.sourceOrder - b.sourceOrder);
  const used = new Set(checked.map((a) => a.beatLabel));
  const gaps = [...draft.gaps];
  for (const label of beats) {
    const slug = outlineSlug(label);
    if (used.has(label) || draft.gaps.some((gap) => gap.beatId === slug)) continue;
    gaps.push({ beatId: slug, message: `${label} is not supported by the current Story cards.` });
  }
  return { ok: true, draft: { assignments: checked, gaps } };
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function previewMarkdown(draft: OutlineDraft): string {
  const n = draft.assignments.length;
  const head = `Mapped all ${n} Story card${n === 1 ? '' : 's'} onto the selected outline.`;
  const tail = draft.gaps.length
    ? ['Gaps and uncertain placements:', ...draft.gaps.map((gap) => `- ${gap.message}`)].join('\n')
    : 'No unsupported beats or uncertain placements were found.';
  return `${head}\n\n${tail}`;
}

export function appliedSummary(draft: OutlineDraft, style: string, sourceName: string | undefined, targetName: string | undefined): string {
  const n = draft.assignments.length;
  const g = draft.gaps.length;
  return [
    `Mapped **${n}** Story ${plural(n, 'card', 'cards')} from **${sourceName || 'Story'}** onto **${targetName || 'Outline'}** using **${outlineStyleName(style)}**.`,
    '',
    '- Placed every source card once on the Outline board (cards remain on Story).',
    g ? `- Noted ${g} unsupported ${plural(g, 'beat or uncertain placement', 'beats or uncertain placements')} (shown below).` : '- No unsupported beats or uncertain placements were found.',
    '- Left all source card titles, bodies, and fields unchanged.',
    '',
    'Generation steps: **Map Story cards to outline beats** and **Apply outline placements**.',
    'Norvi Chat tools used: **None**. This packaged generation job calls the provider directly.',
  ].join('\n');
}

export type ProgressKind = 'running' | 'stopped' | 'failed';

export function progressMarkdown(status: ProgressKind, lines: readonly string[], error?: string): string {
  const head =
    status === 'running'
      ? 'Generate outline from Story is still working…'
      : status === 'stopped'
        ? 'Outline generation was stopped. The Outline board was left unchanged.'
        : 'Outline generation failed before a preview was ready. Progress so far is kept below.';
  const body = [head, '', ...lines.map((line) => `- ${line}`)].join('\n');
  return status === 'failed' && error ? `${body}\n\n**Error:** ${error}` : body;
}

/** The boards an outline may read: story boards, else a board named "Story", else all. */
export function storySourceBoards(project: Project): { id: string; name: string }[] {
  const pick = (boards: Project['boards']) => boards.map((board) => ({ id: board.id, name: board.name }));
  const story = project.boards.filter((board) => board.role === 'story');
  if (story.length) return pick(story);
  const named = project.boards.filter((board) => !board.role && board.name.trim().toLowerCase() === 'story');
  return pick(named.length ? named : project.boards);
}

// How a job's status lines are grouped for the job status list: a group starts at a line that
// names a new step, every other line is a detail of the group before it, and a group's heading
// may carry the position of the batch it works on.

export interface BatchPosition {
  index: number;
  total: number;
}

export interface StatusGroup {
  heading: string;
  position: BatchPosition | null;
  details: string[];
}

const GROUP_START = /^(?:processing |extracting |merging |preparing |starting |reading card batch )/i;
const POSITIONS = [/\((\d+) of (\d+)\)/i, /batch (\d+) of (\d+)/i];

/** The batch position a line names, from "(i of n)" or "batch i of n". */
export function batchPosition(line: string): BatchPosition | null {
  for (const pattern of POSITIONS) {
    const match = pattern.exec(line);
    if (match) return { index: Number(match[1]), total: Number(match[2]) };
  }
  return null;
}

export function groupStatusLines(lines: readonly string[]): StatusGroup[] {
  const groups: StatusGroup[] = [];
  for (const line of lines) {
    const current = groups[groups.length - 1];
    if (!current || GROUP_START.test(line)) groups.push({ heading: line, position: batchPosition(line), details: [] });
    else current.details.push(line);
  }
  return groups;
}

/** The position of the last group that carries one. */
export function lastPosition(groups: readonly StatusGroup[]): BatchPosition | null {
  for (let i = groups.length - 1; i >= 0; i -= 1) if (groups[i].position) return groups[i].position;
  return null;
}

/** The live status row's counter: "Batch i of n", with " · k remaining" while batches remain. */
export function liveCounter(groups: readonly StatusGroup[]): string | null {
  const position = lastPosition(groups);
  if (!position) return null;
  const remaining = position.total - position.index;
  return `Batch ${position.index} of ${position.total}${position.index < position.total ? ` · ${remaining} remaining` : ''}`;
}

/** What the hidden live region reads to screen readers. */
export function liveAnnouncement(lines: readonly string[], groups: readonly StatusGroup[]): string {
  const last = lines[lines.length - 1] ?? '';
  const position = lastPosition(groups);
  return position ? `Batch ${position.index} of ${position.total}. ${last}` : last;
}

/** The count after "Generation progress" once the job is over. */
export function finishedCount(lines: readonly string[], groups: readonly StatusGroup[]): string {
  const position = lastPosition(groups);
  if (position) return `${position.total} ${position.total === 1 ? 'batch' : 'batches'}`;
  return String(lines.length);
}

/** A group's title: its batch, else its heading. */
export const groupTitle = (group: StatusGroup): string =>
  group.position ? `Batch ${group.position.index} of ${group.position.total}` : group.heading;

// The name a job gives a board it creates: the base name while no board carries it, else the
// base followed by the smallest free number from 2.
import type { Project } from '../../native/types';

export function freeBoardName(project: Project, base: string): string {
  const names = new Set(project.boards.map((board) => board.name));
  if (!names.has(base)) return base;
  for (let n = 2; ; n += 1) if (!names.has(`${base} ${n}`)) return `${base} ${n}`;
}

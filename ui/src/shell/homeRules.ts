// The welcome screen's names of recent projects.
import type { RecentProject } from '../native/types';

export function recentProjectDisplayName(recent: RecentProject): string {
  if (recent.displayName) return recent.displayName;
  const segments = recent.path.split(/[/\\]/).filter((s) => s !== '');
  return segments[segments.length - 1] ?? recent.path;
}

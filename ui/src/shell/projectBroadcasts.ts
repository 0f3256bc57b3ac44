// What a window tells the other windows about a card of its project. Each announcement names the
// project's folder, and only the windows that show that folder act on it: another project open
// beside it may share the card's id (a copied folder keeps its ids).
import { emit, listen, type Unlisten } from '../native/bridge';
import { rootOf } from '../native/types';
import { workspaceState } from '../workspace/workspaceStore';

export interface ProjectBroadcasts {
  /** A card window's card is to open as a tab, and the window closes. */
  'card-promote-to-tab': { card: string; originBoard: string | null; originFilter: string | null };
  /** A card window now shows `card` in place of `previous`. */
  'card-window-showing': { card: string; previous: string | null };
}

export type ProjectBroadcast = keyof ProjectBroadcasts;

const NAMES: Record<ProjectBroadcast, true> = { 'card-promote-to-tab': true, 'card-window-showing': true };
/** Every announcement's name. */
export const PROJECT_BROADCASTS = Object.keys(NAMES) as ProjectBroadcast[];

/** Announces to the windows of this window's project; nothing while no project is open. */
export async function announceToProject<N extends ProjectBroadcast>(name: N, payload: ProjectBroadcasts[N]): Promise<void> {
  const root = rootOf(workspaceState());
  if (root === null) return;
  await emit(name, { ...payload, root });
}

/** Follows the announcements of the windows of this window's project; those of another are left. */
export function followProject<N extends ProjectBroadcast>(name: N, handler: (payload: ProjectBroadcasts[N]) => void): Promise<Unlisten> {
  return listen<ProjectBroadcasts[N] & { root?: unknown }>(name, (event) => {
    const root = rootOf(workspaceState());
    if (root === null || !event.payload || event.payload.root !== root) return;
    handler(event.payload);
  });
}

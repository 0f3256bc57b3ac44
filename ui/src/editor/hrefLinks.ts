// What a click on a card body's link to an address (not a card) does: the window's root says,
// as the documentation it opens belongs above the editor. Without one the click is not followed.
import { createContext } from 'react';

/** What a link follower needs of the backend. */
export interface HrefLinkBackend {
  openOrFocusDocumentationWindow: () => Promise<unknown>;
}

/** Follows a clicked link with the editor's backend; answers whether it did. */
export type HrefLinkFollower = (backend: HrefLinkBackend, href: string) => boolean;

export const HrefLinkContext = createContext<HrefLinkFollower>(() => false);

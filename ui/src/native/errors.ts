// The text of a failure as the page shows it: a native command rejects with the native message
// itself, a failure of the page's own code carries it in an Error.

/** The message of a failure: an Error's message, anything else (a native message) as text. */
export const messageOf = (failure: unknown): string => (failure instanceof Error ? failure.message : String(failure));

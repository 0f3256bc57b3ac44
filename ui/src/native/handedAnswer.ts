// Large answers come from the host as {"ok":true,"fetch":"<address>"} (with the "cards" member
// of a state answer that kept its cards, heldCards.ts): the page reads the answer's bytes from
// that address of the app scheme, once, instead of receiving them through the web channel's text.

const HANDED = '{"ok":true,"fetch":"';

export interface HandedAnswer {
  address: string;
  /** The envelope, for its other members. */
  envelope: { cards?: unknown };
}

/** A handed answer's address and envelope, or null for an answer that came whole. */
export function handedAnswerOf(text: string): HandedAnswer | null {
  if (!text.startsWith(HANDED) || text.length > 4096) return null;
  try {
    const envelope = JSON.parse(text) as { fetch?: unknown; cards?: unknown };
    return typeof envelope.fetch === 'string' ? { address: envelope.fetch, envelope } : null;
  } catch {
    return null;
  }
}

/** Reads the answer's JSON text at the address (XHR: fetch() does not reach the app scheme). */
export function readHandedAnswer(address: string, command: string): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', address);
    request.responseType = 'text';
    const failed = () => reject(`The answer of ${command} could not be read from the native side`);
    request.onload = () => {
      if (request.status < 200 || request.status >= 300) return failed();
      try {
        resolve(JSON.parse(request.responseText));
      } catch {
        reject(`Malformed answer from the native side to ${command}`);
      }
    };
    request.onerror = failed;
    request.send();
  });
}

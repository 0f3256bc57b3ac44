// The page's CSS.escape, which the views use to name an element by an id in a selector: the web
// engine the pages run in has it, jsdom has not. The escaping of an identifier as the CSS object
// model serializes one.
const escapeIdentifier = (value: string): string => {
  const text = String(value);
  const first = text.charCodeAt(0);
  let escaped = '';
  for (let at = 0; at < text.length; at += 1) {
    const code = text.charCodeAt(at);
    const digit = code >= 0x30 && code <= 0x39;
    if (code === 0) escaped += '\uFFFD';
    else if ((code >= 0x01 && code <= 0x1f) || code === 0x7f || (at === 0 && digit) || (at === 1 && digit && first === 0x2d)) escaped += `\\${code.toString(16)} `;
    else if (at === 0 && text.length === 1 && code === 0x2d) escaped += `\\${text[at]}`;
    else if (code >= 0x80 || code === 0x2d || code === 0x5f || digit || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a)) escaped += text[at];
    else escaped += `\\${text[at]}`;
  }
  return escaped;
};

if (!globalThis.CSS?.escape) Object.assign(globalThis, { CSS: { ...globalThis.CSS, escape: escapeIdentifier } });

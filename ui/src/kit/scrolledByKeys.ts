// A box that scrolls what it shows and holds nothing the keys can reach of its own (a diff, a
// conversation's transcript): the window's web engine gives such a box no Tab stop, so that the
// wheel scrolls it and the keys cannot. Each such box takes these props: it is a Tab stop, which
// shows the focus ring, and once it has the focus the arrow, page, Home and End keys scroll it.
export const SCROLLED_BY_KEYS = { tabIndex: 0, 'data-scrolled-by-keys': '' } as const;

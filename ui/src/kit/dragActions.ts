// Every drag the page answers, by name: what it does, and the way the keyboard does the same
// through the same command. A drag source or drop target names its action (`dragAction`), so
// that a drag of the page without a row here, and so without a keyboard path, fails its test.

export interface DragActionRow {
  /** What the drag does. */
  does: string;
  /** How the keyboard does the same: the menu rows, keys or controls, as the author finds them. */
  keys: string;
}

export const DRAG_ACTIONS = {
  'board-order': {
    does: 'a board entry of the sidebar dropped on another goes before it in the project’s order of boards',
    keys: 'the entry’s menu (Shift+F10 or its actions button): Move Up, Move Down',
  },
  'card-to-board': {
    does: 'a card (its tile, its list row or its tab) dropped on another board’s entry, tab or view goes to that board',
    keys: 'the card’s menu: Move to Board › board › column',
  },
  'card-in-board': {
    does: 'a card dropped in a column of its own board goes there, at the place it was dropped',
    keys: 'on the kanban board Ctrl+Shift+arrows; the card’s menu: Re-Order › Move up, down, top, bottom, and Move to Column › column',
  },
  'tab-to-window': {
    does: 'a tab dropped outside its strip, where no view takes it, opens in a window of its own',
    keys: 'the tab’s menu: Open in Pop-up (a card), Open Document in New Window (the continuous document), Open Board in New Window (the board)',
  },
  'timeline-order': {
    does: 'a timeline entry (a card or a label) dropped between two others goes there',
    keys: 'the entry’s move buttons; or Space on its handle, the arrows, and Space again',
  },
  'files-into-editor': {
    does: 'files dropped in a card’s body are put in at the place dropped (images shown, other files attached)',
    keys: 'Ctrl+V of the same files at the caret',
  },
  'image-in-text': {
    does: 'an image of a card’s body dragged to another place of the text moves there',
    keys: 'the image selected, Ctrl+X, then Ctrl+V at the new place',
  },
  'card-image-file': {
    does: 'an image file dropped on the associated image dialog becomes the card’s image',
    keys: 'the dialog’s file chooser (Tab to it, Space), or Ctrl+V of the image',
  },
  'ai-panel-width': {
    does: 'the AI panel’s edge dragged sideways sets the panel’s width',
    keys: 'the edge (Resize the AI panel) focused: Left and Right',
  },
  'overview-scroll': {
    does: 'the continuous document’s board overview pressed or dragged along scrolls the document there',
    keys: 'the overview’s bars, a list the arrows walk; PageUp and PageDown in the document',
  },
} as const satisfies Record<string, DragActionRow>;

export type DragActionName = keyof typeof DRAG_ACTIONS;

/** The mark of a drag source or drop target: the actions it serves, as `data-drag-action`. */
export const dragAction = (...names: DragActionName[]) => ({ 'data-drag-action': names.join(' ') });

/**
 * Draggable, for what is dragged without an element of the page's own to mark (a node of the
 * editor's schema): it names its action all the same.
 */
export const draggableFor = (_action: DragActionName) => true as const;

// A card's links to other cards: a card made of the selected text and linked from it, the menu of
// a clicked card link (a tracked card's mention selected in the References panel), and the
// opening of a linked card once the card is saved.
import type { Editor } from '@tiptap/core';
import { type MutableRefObject, useCallback, useState } from 'react';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';
import { WIKI_PREFIX } from './bodyFormat';
import type { CardEditorProps } from './cardEditorTypes';
import { selectedText } from './clipboard';
import { selectMention } from './commentsHub';
import type { useCardMentions } from './mentionMarks';
import { isTrackable } from './mentions';
import type { CardText } from './useCardText';
import { cardTitled, type LinkMenuState, placeLink } from './WikiLinkPicker';
import { titleFromSelection } from './wikiLinks';

export function useCardLinks(
  live: MutableRefObject<CardEditorProps>,
  editor: Editor | null,
  text: Pick<CardText, 'saves' | 'rawLive' | 'rawSelection' | 'rawArea' | 'setRawText' | 'saveNow'>,
  mentions: Pick<ReturnType<typeof useCardMentions>, 'mentions'>,
) {
  const { backend } = live.current;
  const { saves, rawLive, rawSelection, rawArea, setRawText, saveNow } = text;
  const [linkMenu, setLinkMenu] = useState<LinkMenuState | null>(null);
  const closeLinkMenu = useCallback(() => setLinkMenu(null), []);

  /** The title the selection gives a new card (the remembered selection in the Markdown view). */
  const selectionTitle = useCallback(() => {
    if (rawLive.current.raw) {
      const { start, end } = rawSelection.current;
      return titleFromSelection(saves.current().body.slice(start, end));
    }
    return editor ? titleFromSelection(selectedText(editor)) : null;
  }, [editor, saves]);

  /** Makes a card of the selected text on a board and links the selection to it. */
  const createFromSelection = useCallback(
    async (boardId: string) => {
      const title = selectionTitle();
      const column = live.current.project.boards.find((board) => board.id === boardId)?.columns?.[0];
      if (!title || !column) return;
      const rawRange = rawLive.current.raw ? { ...rawSelection.current } : null;
      const richRange = editor ? { from: editor.state.selection.from, to: editor.state.selection.to } : null;
      live.current.onError(null);
      try {
        setWorkspace(await backend.createCard(boardId, column.id, title));
      } catch (failure) {
        live.current.onError(messageOf(failure));
        return;
      }
      if (rawRange) {
        const text = saves.current().body;
        const link = `[[${title}]]`;
        setRawText(text.slice(0, rawRange.start) + link + text.slice(rawRange.end), true);
        const after = rawRange.start + link.length;
        rawSelection.current = { start: after, end: after };
        requestAnimationFrame(() => rawArea.current?.setSelectionRange(after, after));
      } else if (editor && richRange && !editor.isDestroyed) {
        placeLink(editor, richRange, title, `${WIKI_PREFIX}${encodeURIComponent(title)}`);
      }
    },
    [editor, backend, saves, selectionTitle, setRawText],
  );


  // A clicked card link puts the caret there and shows its menu: open the card or edit the link.
  const showLinkMenu = useCallback(
    (link: { title: string; label: string; position: number; top: number; left: number; bottom: number }) => {
      editor?.commands.setTextSelection(link.position);
      // A link to a tracked card opens the References panel on that card's mention.
      const { project: shown } = live.current;
      const target = cardTitled(shown, link.title);
      if (target && isTrackable(shown, target.id)) {
        const ofTarget = mentions.mentions.filter((mention) => mention.trackableCard === target.id);
        const chosen = ofTarget.find((mention) => mention.term.toLowerCase() === link.label.toLowerCase()) ?? ofTarget[0];
        if (chosen) selectMention(chosen);
      }
      setLinkMenu({ title: link.title, label: link.label, position: link.position, anchor: { top: link.top, left: link.left, bottom: link.bottom } });
    },
    [editor, mentions.mentions],
  );
  const openCard = useCallback(
    (cardId: string) => {
      void saveNow()
        .then(() => live.current.onNavigateCard(cardId))
        .catch((failure) => live.current.onError(messageOf(failure)));
    },
    [saveNow],
  );

  return { selectionTitle, createFromSelection, linkMenu, setLinkMenu, closeLinkMenu, showLinkMenu, openCard };
}

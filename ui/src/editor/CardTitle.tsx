// A card's title box: the input, the lines under its misspelt words and its context menu; Enter
// leaves it for the card's body, Escape puts the saved title back.
import type { KeyboardEvent } from 'react';
import type { Card } from '../native/types';
import { TitleContextMenu, TitleSpellingLines, type useTitleSpelling } from './TitleSpelling';
import type { CardText } from './useCardText';

// The title's type, shared by the title box and the lines drawn under its words.
const TITLE_TEXT = 'text-[1.75rem] font-semibold leading-tight';
// The title in the continuous document's header: the size of the other cards' header titles.
const CONTINUOUS_TITLE_TEXT = 'text-[15px] font-semibold leading-snug';

export function CardTitle({
  card,
  text,
  continuous,
  spelling: titleSpelling,
  onSynonyms,
  onLeave,
}: {
  card: Card;
  text: Pick<CardText, 'titleText' | 'setTitleText' | 'titleInput' | 'saves' | 'saveNow'>;
  continuous: boolean;
  spelling: ReturnType<typeof useTitleSpelling>;
  onSynonyms: (target: { word: string; start: number; end: number }) => void;
  /** Takes the focus on from the title (to the body) when Enter leaves it. */
  onLeave: () => void;
}) {
  const { titleText, setTitleText, titleInput, saves, saveNow } = text;
  const onTitleKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      // The body takes the focus (the title saves as it loses it); it is not left on nothing.
      onLeave();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      setTitleText(card.title);
      saves.typeTitle(card.title);
    }
  };

  const titleClass = continuous ? CONTINUOUS_TITLE_TEXT : TITLE_TEXT;
  return (
    <>
      <TitleSpellingLines title={titleText} issues={titleSpelling.issues} input={titleInput} className={titleClass} />
      <TitleContextMenu
        input={titleInput}
        issues={titleSpelling.issues}
        onIgnoreOccurrence={titleSpelling.ignoreOccurrence}
        onReplaceTitle={(title) => {
          setTitleText(title);
          saves.typeTitle(title);
        }}
        onSynonyms={onSynonyms}
      >
        <input
          ref={titleInput}
          aria-label="Card title"
          value={titleText}
          placeholder="Untitled"
          spellCheck={false}
          onChange={(event) => {
            setTitleText(event.target.value);
            saves.typeTitle(event.target.value);
          }}
          onFocus={() => saves.setTitleFocused(true)}
          onBlur={() => {
            saves.setTitleFocused(false);
            void saveNow().catch(() => {});
          }}
          onKeyDown={onTitleKey}
          className={`relative w-full bg-transparent text-ink outline-none placeholder:text-ink-faint ${continuous ? '' : 'mb-6 '}${titleClass}`}
          style={{ fontFamily: 'var(--editor-font-family, serif)' }}
        />
      </TitleContextMenu>
    </>
  );
}

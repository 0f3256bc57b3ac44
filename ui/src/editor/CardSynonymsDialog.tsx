// "Synonyms…" for a word of a card: the chosen synonym takes the word's place in the body (through
// the spelling marks, which know its range) or in the title.
import { SynonymsDialog } from '../aids/SynonymsDialog';
import type { SynonymsTarget } from './cardEditorTypes';
import type { useCardSpelling } from './useCardSpelling';
import type { CardText } from './useCardText';

export function CardSynonymsDialog({
  target,
  onClose,
  spelling,
  text,
}: {
  target: SynonymsTarget;
  onClose: () => void;
  spelling: Pick<ReturnType<typeof useCardSpelling>, 'replaceWord'>;
  text: Pick<CardText, 'titleText' | 'setTitleText' | 'titleInput' | 'saves'>;
}) {
  const { titleText, setTitleText, titleInput, saves } = text;
  const synonymsFor = target;
  return (
    <SynonymsDialog
      word={synonymsFor.word}
      onClose={onClose}
      onPick={(synonym) => {
        onClose();
        if (synonymsFor.place === 'body') spelling.replaceWord(synonymsFor, synonym);
        else {
          const title = titleInput.current?.value ?? titleText;
          const replaced = title.slice(0, synonymsFor.start) + synonym + title.slice(synonymsFor.end);
          setTitleText(replaced);
          saves.typeTitle(replaced);
        }
      }}
    />
  );
}

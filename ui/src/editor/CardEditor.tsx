// The card surface: one card's title and body, saved as the author writes. It is shown in a
// tab of a workspace and in a card window; the host hears of its saves, splits, links and
// errors through the callbacks.
import type { Editor } from '@tiptap/core';
import { returnFocusWhenSettled } from '../kit/focusReturn';
import { closeOnEscape } from '../kit/sideFocus';
import { useContext, useMemo, useRef, useState } from 'react';
import { effectiveCategories, isStoryBoard } from '../grammar/categories';
import { useGrammarState } from '../grammar/grammarStore';
import { ContextMenuDivider, ContextMenuRow } from '../kit/ContextMenu';
import { chromeShown, useDistractionFree } from '../kit/distractionFree';
import { AppearsInPanel } from './AppearsInPanel';
import { BodyEditor, pageDisplayOf } from './BodyEditor';
import { parseCardNotes } from './bodyFormat';
import { CardBars } from './CardBars';
import { CardSynonymsDialog } from './CardSynonymsDialog';
import { cardNavigation, CardHeaderButtons } from './CardEditorToolbar';
import { CardTitle } from './CardTitle';
import type { CardEditorProps, SynonymsTarget } from './cardEditorTypes';
import { commentShortcutsOn, commentsHubState, noteDraft } from './commentsHub';
import { CommentTypePickerPanel, useCommentTypePicker } from './CommentTypePicker';
import { EditorContextMenu } from './EditorContextMenu';
import { ExpansionPickerPanel, useExpansionPicker } from './ExpansionPicker';
import { FieldsPanel } from './FieldsPanel';
import { fittingFieldKeys } from './fieldValues';
import type { FindMode } from './FindBar';
import { HrefLinkContext } from './hrefLinks';
import { ImageDialog } from './ImageDialog';
import { useCardMentions } from './mentionMarks';
import { isTrackable } from './mentions';
import { rawText } from './rawHistory';
import { SpellingMenuItems } from './SpellingMenuItems';
import { useWindowExpansions } from './textExpansions';
import { useTitleSpelling } from './TitleSpelling';
import { useCardComments } from './useCardComments';
import { useCardFiles } from './useCardFiles';
import { useCardFind } from './useCardFind';
import { useCardLinks } from './useCardLinks';
import { useCardNotes } from './useCardNotes';
import { useCardSession } from './useCardSession';
import { useCardSpelling } from './useCardSpelling';
import { useCardText } from './useCardText';
import { useGrammarMarks } from './useGrammarMarks';
import { cardTitled, useWikiPicker, WikiLinkMenu, WikiLinkPicker } from './WikiLinkPicker';

export { warmBodyReader } from './bodyFormat';
export { bodyEditorWarmUps } from './BodyEditor';

export type { CardEditorHost, CardEditorProps, EditorSession, SplitMode } from './cardEditorTypes';

export function CardEditor(props: CardEditorProps) {
  const { backend, project, projectRoot, card } = props;
  const followHrefLink = useContext(HrefLinkContext);
  const screenplay = card.formatting === 'screenplay';
  const { lineBreaks, paragraphIndent, pageWidth } = project;
  const display = useMemo(() => pageDisplayOf({ lineBreaks, paragraphIndent, pageWidth }), [lineBreaks, paragraphIndent, pageWidth]);
  const live = useRef(props);
  live.current = props;
  const allowances = useDistractionFree();
  const distraction = { distractionFree: props.distractionFree === true, allowed: allowances.allowed };

  const [editor, setEditor] = useState<Editor | null>(null);
  const [findMode, setFindMode] = useState<FindMode | null>(null);
  const [captionOpen, setCaptionOpen] = useState(false);
  const [linkBarOpen, setLinkBarOpen] = useState(false);
  const text = useCardText(props, live, editor);
  const { titleText, body, bodyNonce, localTyping, raw, rawHistory, rawArea, titleInput, rawSelection, saves, saveNow, setRawText, toggleMarkdownView } =
    text;

  const comments = useCardComments({
    backend,
    editor,
    cardId: card.id,
    projectShortcuts: project.commentShortcuts,
    raw,
    rawArea,
    bodyVersion: bodyNonce,
    body: () => saves.current().body,
    flushedBody: async () => {
      await saves.draftFlush();
      return saves.current().body;
    },
    setRawText: (text) => setRawText(text, true),
    onError: (message) => live.current.onError(message),
  });

  const mentions = useCardMentions({
    backend,
    editor,
    project,
    cardId: card.id,
    body: () => ({ text: saves.current().body, edited: saves.current().body !== saves.sentBody() || saves.isBodyPending() }),
    bodyVersion: `${bodyNonce}|${body === null}`,
    hidden: !chromeShown(distraction, 'mentions', true),
    onError: (message) => live.current.onError(message),
  });

  const picker = useWikiPicker({
    backend,
    editor,
    raw,
    rawArea,
    project,
    cardId: card.id,
    board: props.board,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    onError: (message) => live.current.onError(message),
  });
  const typePicker = useCommentTypePicker({
    editor,
    raw,
    rawArea,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    enabled: () => commentShortcutsOn(live.current.project.commentShortcuts, commentsHubState().shortcutsPreference),
    onLink: picker.insertCardLink,
  });
  const windowExpansions = useWindowExpansions();
  const expansionPicker = useExpansionPicker({
    editor,
    raw,
    rawArea,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    expansions: props.textExpansions ?? windowExpansions,
  });
  const [synonymsFor, setSynonymsFor] = useState<SynonymsTarget | null>(null);
  const [appearsInOpen, setAppearsInOpen] = useState(false);
  const [fieldsOpen, setFieldsOpen] = useState(false);
  const page = useRef<HTMLElement>(null);
  // A panel of the card closed with Escape gives the focus to the toggle that shows it.
  const closePanelToToggle = (label: string, setOpen: (open: boolean) => void) => {
    setOpen(false);
    returnFocusWhenSettled(() => [...(page.current?.querySelectorAll<HTMLElement>('button[aria-pressed]') ?? [])].find((toggle) => toggle.textContent === label) ?? null);
  };
  // The panel shows the values being edited; a change draws the surface again.
  const [, setFieldsDrawn] = useState(0);
  const appearsInAvailable = isTrackable(project, card.id);
  const panels = useRef({ appearsInOpen, appearsInAvailable, fieldsOpen });
  panels.current = { appearsInOpen, appearsInAvailable, fieldsOpen };

  const spelling = useCardSpelling({ editor, raw, saves, titleInput });
  const titleSpelling = useTitleSpelling(titleText);
  const grammarState = useGrammarState();
  const grammarActivity = useGrammarMarks(editor, {
    backend,
    active: !raw && grammarState.enabled && isStoryBoard(props.board),
    state: grammarState,
    screenplayDialogue: project.screenplayMode === true && effectiveCategories(grammarState).dialogue,
  });

  const { noteBar, setNoteBar, writeNote, openNote } = useCardNotes(editor, text);
  const links = useCardLinks(live, editor, text, mentions);
  const { selectionTitle, createFromSelection, linkMenu, setLinkMenu, closeLinkMenu, showLinkMenu, openCard } = links;
  const files = useCardFiles(live, editor, display, text);
  const { insertFiles, imageOpen, setImageOpen, changeImage } = files;

  const { session, onKeyDown } = useCardSession({
    live,
    editor,
    text,
    comments,
    links,
    notes: { openNote },
    files,
    spelling,
    grammarActivity,
    panels,
    setFindMode,
    setCaptionOpen,
    setLinkBarOpen,
    setFieldsOpen,
    setAppearsInOpen,
    picker,
    typePicker,
    expansionPicker,
  });

  const findTarget = useCardFind(live, editor, text);

  // In distraction-free mode the bar above the page shows only when the author lets it in.
  const toolbarShown = chromeShown(distraction, 'toolbar', props.showEditorToolbar !== false);
  const headerShown = chromeShown(distraction, 'toolbar', true);
  const createBoards = useMemo(() => {
    const withRole = (role: string) => project.boards.filter((board) => board.role === role && (board.columns?.length ?? 0) > 0);
    return { notes: withRole('notes'), tasks: withRole('tasks') };
  }, [project.boards]);
  const shownBody = body === null ? null : screenplay ? body : parseCardNotes(body).body;

  const continuous = props.surface === 'continuous' ? props.continuous : undefined;
  const navigation = cardNavigation(props, continuous);
  const titleBox = (
    <CardTitle
      card={card}
      text={text}
      continuous={!!continuous}
      spelling={titleSpelling}
      onSynonyms={(target) => setSynonymsFor({ place: 'title', word: target.word, start: target.start, end: target.end })}
      onLeave={() => session.focusBody('start')}
    />
  );
  const headerButtons = (
    <CardHeaderButtons
      editor={editor}
      raw={raw}
      screenplay={screenplay}
      toolbarShown={toolbarShown}
      navigation={navigation}
      navigating={continuous?.navigating}
      canGoBack={props.canGoBack}
      onBack={props.onBack}
      onCaption={() => setCaptionOpen(true)}
      onInsertCardLink={picker.insertCardLink}
      fieldsOpen={fieldsOpen}
      onToggleFields={() => setFieldsOpen((open) => !open)}
      appearsInAvailable={appearsInAvailable}
      appearsInOpen={appearsInOpen}
      onToggleAppearsIn={() => setAppearsInOpen((open) => !open)}
      onToggleMarkdownView={() => void toggleMarkdownView()}
      onSplit={() => void session.splitCard('stay')}
      onOpenAsTab={props.onOpenAsTab}
      onClose={props.onClose}
    />
  );
  const bars = (
    <CardBars
      editor={editor}
      raw={raw}
      rawArea={rawArea}
      captionOpen={captionOpen}
      onCloseCaption={() => setCaptionOpen(false)}
      linkBarOpen={linkBarOpen}
      onCloseLinkBar={() => setLinkBarOpen(false)}
      noteBar={noteBar}
      onWriteNote={writeNote}
      onCloseNote={() => setNoteBar(null)}
      findMode={findMode}
      findTarget={findTarget}
      onCloseFind={() => setFindMode(null)}
    />
  );
  return (
    <section
      ref={page}
      aria-label={`${continuous ? 'Continuous' : 'Card'}: ${titleText.trim() || 'Untitled'}`}
      data-workspace-view="card"
      data-card-editor={card.id}
      data-distraction-free={distraction.distractionFree || undefined}
      className={`${continuous ? 'flex flex-col' : 'card-editor-scroll flex h-full min-h-0 flex-col'}${chromeShown(distraction, 'links', true) ? '' : ' editor-quiet-links'}${
        chromeShown(distraction, 'comments', true) ? '' : ' editor-quiet-comments'
      }`}
    >
      {continuous ? (
        <div data-continuous-header className="sticky top-0 z-10 flex flex-col gap-0.5 border-b border-line/50 bg-surface px-10 py-1.5">
          {continuous.columnLine}
          <div className="flex min-h-9 flex-wrap items-center gap-1">
            <div className="relative min-w-[12rem] flex-[3]">{titleBox}</div>
            {headerShown && headerButtons}
          </div>
          {bars}
        </div>
      ) : (
        <>
          {headerShown && <header className="flex shrink-0 flex-wrap items-center gap-1 border-b border-line/60 px-3 py-1.5">{headerButtons}</header>}
          {bars}
        </>
      )}
      {imageOpen && (
        <ImageDialog
          card={project.cards.find((c) => c.id === card.id)}
          onChoose={(fileName, bytes) => void changeImage(() => backend.setCardImage(card.id, fileName, bytes))}
          onClear={() => void changeImage(() => backend.clearCardImage(card.id))}
          onClose={() => setImageOpen(false)}
        />
      )}
      <WikiLinkPicker picker={picker} />
      <CommentTypePickerPanel picker={typePicker} />
      {!picker.state && !typePicker.state && <ExpansionPickerPanel picker={expansionPicker} />}
      {synonymsFor && <CardSynonymsDialog target={synonymsFor} onClose={() => setSynonymsFor(null)} spelling={spelling} text={text} />}
      {linkMenu && (
        <WikiLinkMenu
          menu={linkMenu}
          canOpen={!!cardTitled(project, linkMenu.title)}
          onClose={closeLinkMenu}
          onOpen={() => {
            setLinkMenu(null);
            const target = cardTitled(project, linkMenu.title);
            if (target) openCard(target.id);
          }}
          onEdit={() => {
            setLinkMenu(null);
            picker.editLink(linkMenu.position, linkMenu.title, linkMenu.label, linkMenu.anchor);
          }}
        />
      )}
      <div className={continuous ? 'flex' : 'flex min-h-0 flex-1'}>
        <div data-editor-tab-scroll className={continuous ? 'min-w-0 flex-1 px-10 py-6' : 'min-h-0 min-w-0 flex-1 overflow-y-auto px-8 pt-8'}>
          {!continuous && <div className={`editor-page-${display.pageWidth} relative mx-auto`}>{titleBox}</div>}
          {shownBody === null ? (
            <p className="editor-body editor-page-wide text-ink-faint" aria-busy="true">
              Loading…
            </p>
          ) : raw ? (
            <textarea
              ref={rawArea}
              aria-label="Card body (Markdown)"
              value={rawText(rawHistory)}
              // In the continuous document the text area grows with its lines.
              rows={continuous ? rawText(rawHistory).split('\n').length + 2 : undefined}
              spellCheck={false}
              autoFocus
              onChange={(event) => {
                setRawText(event.target.value, true);
                picker.followRaw(true);
                typePicker.followRaw(true);
                expansionPicker.followRaw(true);
              }}
              onSelect={(event) => {
                const area = event.currentTarget;
                rawSelection.current = { start: area.selectionStart, end: area.selectionEnd };
                if (document.activeElement !== area) return;
                picker.followRaw();
                typePicker.followRaw(false);
                expansionPicker.followRaw(false);
              }}
              onKeyDown={(event) => {
                if (onKeyDown(event.nativeEvent)) event.preventDefault();
              }}
              className={`editor-page-${display.pageWidth} mx-auto block w-full resize-none bg-transparent font-mono ${continuous ? 'min-h-[6rem]' : 'min-h-[60vh] pb-[40vh]'} text-[0.95rem] leading-relaxed text-ink outline-none`}
            />
          ) : (
            <EditorContextMenu
              editor={editor}
              canSplit={() => session.canSplitCard()}
              onSplit={() => void session.splitCard('stay')}
              onCaption={screenplay ? undefined : () => setCaptionOpen(true)}
              canAddComment={comments.canAddComment}
              onAddComment={() => void comments.addComment()}
              leading={
                <>
                  <SpellingMenuItems menu={spelling.menu} {...spelling.menuActions} />
                  {spelling.word && (
                    <>
                      <ContextMenuRow onSelect={() => spelling.word && setSynonymsFor({ place: 'body', ...spelling.word })}>Synonyms…</ContextMenuRow>
                      <ContextMenuDivider />
                    </>
                  )}
                </>
              }
              mentionAt={(target) => mentions.mentionByKey(target.closest('.reference-mention-mark')?.getAttribute('data-mention-key'))}
              onDismissMention={(mention) => void mentions.dismiss(mention)}
              createBoards={createBoards}
              canCreateFromSelection={() => selectionTitle() !== null}
              onCreateFromSelection={(boardId) => void createFromSelection(boardId)}
            >
              <BodyEditor
                cardId={card.id}
                body={shownBody}
                bodySyncNonce={bodyNonce}
                screenplay={screenplay}
                industryTypography={project.industryScreenplayTypography === true}
                display={display}
                projectRoot={projectRoot}
                // A match to select takes the focus instead.
                autofocus={props.focusMatch?.card === card.id || props.bodyLineFocus?.card === card.id ? false : continuous ? (continuous.autofocus ?? false) : props.autofocus !== false}
                flow={!!continuous}
                onMarkdownChange={(text) => {
                  localTyping.current = true;
                  saves.onMarkdownChange(text);
                  noteDraft(card.id, text);
                  mentions.schedule();
                }}
                onCommentMarkClick={comments.onMarkClick}
                onMentionClick={mentions.onMentionClick}
                onBodySyncPendingChange={(pending) => saves.onBodySyncPendingChange(pending)}
                onLivePlainText={(text) => saves.onLivePlainText(text)}
                onRegisterBodyFlush={(flush) => saves.registerBodyFlush(flush)}
                onEditor={setEditor}
                onWikiLinkClick={showLinkMenu}
                onHrefLinkClick={({ href }) => followHrefLink(backend, href)}
                onKeyDown={onKeyDown}
                onContextMenu={spelling.onContextMenu}
                onFiles={(files) => void insertFiles(files)}
              />
            </EditorContextMenu>
          )}
        </div>
        {fieldsOpen && (
          <div className="contents" onKeyDown={(event) => closeOnEscape(event, () => closePanelToToggle('Fields', setFieldsOpen))}>
          <FieldsPanel
            fields={project.fields ?? []}
            fitting={fittingFieldKeys(project.boards, card.id, card.fields ?? {})}
            values={saves.current().fields}
            onChange={(values) => {
              saves.setFields(values);
              setFieldsDrawn((n) => n + 1);
            }}
            onCommit={() => void saveNow().catch(() => {})}
          />
          </div>
        )}
        {appearsInOpen && appearsInAvailable && (
          <div className="contents" onKeyDown={(event) => closeOnEscape(event, () => closePanelToToggle('Appears in', setAppearsInOpen))}>
            <AppearsInPanel backend={backend} project={project} cardId={card.id} onOpenCard={openCard} />
          </div>
        )}
      </div>
    </section>
  );
}

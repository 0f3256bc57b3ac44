// The window's own title bar (the windows are frameless): the drag region, the title, the
// Help menu's "Report an Issue" and the window's minimise, maximise and close buttons.
import { CircleHelp, Minus, Settings, Square, X } from 'lucide-react';
import { useState } from 'react';
import { shellOp } from './bridge';
import { Button } from '../kit/Button';
import { WithTooltip } from '../kit/Tooltip';

const windowOp = (name: string) => () => void shellOp(`plugin:window|${name}`).catch(() => {});

const interactive = 'button, input, textarea, a, .titlebar-no-drag, .titlebar-controls';

export function TitleBar({
  title,
  onOpenSettings,
  onReportIssue,
  onNewTutorialProject,
  onCloseProject,
}: {
  title: string;
  projectOpen: boolean;
  onOpenSettings: () => void;
  onReportIssue: () => void;
  onNewTutorialProject: () => void;
  onCloseProject?: () => void;
}) {
  const [helpOpen, setHelpOpen] = useState(false);
  return (
    <header
      data-norvi-drag-region
      className="relative z-20 flex h-10 shrink-0 items-center gap-2 border-b border-line pl-3"
      style={{ backgroundImage: 'var(--chrome-gradient)' }}
      onMouseDown={(event) => {
        if (event.button !== 0 || (event.target as Element).closest(interactive)) return;
        if (event.detail === 2) windowOp('internal_toggle_maximize')();
        else windowOp('start_dragging')();
      }}
    >
      <span className="min-w-0 truncate text-[13px] font-medium text-ink">{title}</span>
      <div className="titlebar-no-drag ml-auto flex items-center gap-1">
        {onCloseProject && (
          <Button type="button" variant="ghost" size="sm" onClick={onCloseProject}>
            Close Project
          </Button>
        )}
        <WithTooltip text="Application Settings">
          <Button type="button" variant="ghost" size="icon" aria-label="Application Settings" onClick={onOpenSettings}>
            <Settings />
          </Button>
        </WithTooltip>
        <div className="relative">
          <Button
            type="button"
            variant="ghost"
            size="icon"
            aria-label="Help"
            aria-haspopup="menu"
            aria-expanded={helpOpen}
            onClick={() => setHelpOpen((open) => !open)}
            onBlur={() => setTimeout(() => setHelpOpen(false), 150)}
          >
            <CircleHelp />
          </Button>
          {helpOpen && (
            <div role="menu" aria-label="Help" className="absolute right-0 top-9 z-50 min-w-40 rounded-sm border border-line bg-raised p-1 text-ink shadow-lg">
              {(
                [
                  ['New Tutorial Project', onNewTutorialProject],
                  ['Report an Issue', onReportIssue],
                ] as const
              ).map(([label, run]) => (
                <button
                  key={label}
                  type="button"
                  role="menuitem"
                  className="flex w-full rounded-sm px-2 py-1.5 text-left text-sm hover:bg-hover"
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => {
                    setHelpOpen(false);
                    run();
                  }}
                >
                  {label}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      <div className="titlebar-controls flex h-full items-stretch">
        <button type="button" aria-label="Minimize" className="flex w-11 items-center justify-center text-ink-muted hover:bg-hover" onClick={windowOp('minimize')}>
          <Minus className="size-4" />
        </button>
        <button type="button" aria-label="Maximize" className="flex w-11 items-center justify-center text-ink-muted hover:bg-hover" onClick={windowOp('toggle_maximize')}>
          <Square className="size-3.5" />
        </button>
        <button type="button" aria-label="Close" className="flex w-11 items-center justify-center text-ink-muted hover:bg-red-700 hover:text-white" onClick={windowOp('close')}>
          <X className="size-4" />
        </button>
      </div>
    </header>
  );
}

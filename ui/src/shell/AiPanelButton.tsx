// The title bar's AI panel button, drawn while the window offers the panel.
import { Sparkles } from 'lucide-react';
import { Button } from '../kit/Button';
import { WithTooltip } from '../kit/Tooltip';
import { actionRow, runAction } from './actions';
import type { ActionContext } from './actionContext';

export function AiPanelButton({ context }: { context: ActionContext }) {
  return (
    <WithTooltip text="AI panel">
      <Button type="button" variant="ghost" size="icon" aria-label="AI panel" aria-pressed={actionRow('ai-panel').checked?.(context)} onClick={() => runAction('ai-panel', context)}>
        <Sparkles />
      </Button>
    </WithTooltip>
  );
}

// The title bar's AI panel button, drawn while the window offers the panel.
import { Sparkles } from 'lucide-react';
import { Button } from '../kit/Button';
import { WithTooltip } from '../kit/Tooltip';

export function AiPanelButton({ open, onToggle }: { open: boolean | undefined; onToggle: () => void }) {
  return (
    <WithTooltip text="AI panel">
      <Button type="button" variant="ghost" size="icon" aria-label="AI panel" aria-pressed={open} onClick={onToggle}>
        <Sparkles />
      </Button>
    </WithTooltip>
  );
}

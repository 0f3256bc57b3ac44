// Tooltips come in groups: within one (a toolbar's buttons), the tooltip of the next trigger
// the pointer reaches shows at once after the one before. A tooltip outside any group (a lone
// button's, a dialog's) is a group of its own.
import * as Tooltip from '@radix-ui/react-tooltip';
import { type ComponentProps, createContext, type ReactNode, useContext } from 'react';
import { mergeClassNames } from './classNames';

const InGroup = createContext(false);

/** The tooltips drawn within share their delays. */
export const TooltipProvider = ({ children }: { children: ReactNode }) => (
  <Tooltip.Provider delayDuration={300}>
    <InGroup.Provider value>{children}</InGroup.Provider>
  </Tooltip.Provider>
);
export const TooltipRoot = Tooltip.Root;
export const TooltipTrigger = Tooltip.Trigger;

export function TooltipBubble({ className, sideOffset = 6, ...props }: ComponentProps<typeof Tooltip.Content>) {
  return (
    <Tooltip.Portal>
      <Tooltip.Content
        sideOffset={sideOffset}
        className={mergeClassNames(
          'z-50 max-w-64 rounded-sm border border-line bg-raised px-2 py-1 text-[12px] text-ink-muted shadow-lg',
          className,
        )}
        {...props}
      />
    </Tooltip.Portal>
  );
}

/** A trigger with its tooltip text. */
export function WithTooltip({ text, children }: { text: string; children: ReactNode }) {
  const tooltip = (
    <TooltipRoot>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipBubble>{text}</TooltipBubble>
    </TooltipRoot>
  );
  return useContext(InGroup) ? tooltip : <TooltipProvider>{tooltip}</TooltipProvider>;
}

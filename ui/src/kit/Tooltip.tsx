import * as Tooltip from '@radix-ui/react-tooltip';
import type { ComponentProps, ReactNode } from 'react';
import { mergeClassNames } from './classNames';

export const TooltipProvider = ({ children }: { children: ReactNode }) => (
  <Tooltip.Provider delayDuration={300}>{children}</Tooltip.Provider>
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
  return (
    <TooltipRoot>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipBubble>{text}</TooltipBubble>
    </TooltipRoot>
  );
}

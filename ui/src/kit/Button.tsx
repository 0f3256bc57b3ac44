import { Slot } from '@radix-ui/react-slot';
import { cva, type VariantProps } from 'class-variance-authority';
import type { ButtonHTMLAttributes, Ref } from 'react';
import { withClassNames } from './classNames';

/** The buttons' variants and sizes, each a class list of its own. */
export const buttonVariants = {
  variant: {
    ghost: 'text-ink-muted hover:bg-hover hover:text-ink',
    outline: 'border border-line text-ink hover:bg-hover',
    secondary: 'bg-hover text-ink hover:bg-line/40',
    accent: 'bg-accent/15 text-accent hover:bg-accent/25',
    primary: 'bg-accent text-black hover:opacity-90',
    destructive: 'bg-red-800/90 text-white hover:bg-red-700',
  },
  size: {
    sm: 'h-7 px-2.5 text-[12px] [&_svg]:size-3.5',
    md: 'h-9 px-3.5 text-sm [&_svg]:size-4',
    icon: 'size-8 [&_svg]:size-4',
  },
};

export const buttonStyles = cva(
  'inline-flex items-center justify-center gap-1.5 rounded-lg whitespace-nowrap font-medium transition-colors disabled:pointer-events-none disabled:opacity-40 aria-disabled:cursor-default aria-disabled:opacity-40 [&_svg]:shrink-0',
  { variants: buttonVariants, defaultVariants: { variant: 'ghost', size: 'sm' } },
);

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement>, VariantProps<typeof buttonStyles> {
  asChild?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ variant, size, asChild = false, className, ...props }: ButtonProps) {
  const Element = asChild ? Slot : 'button';
  return <Element className={withClassNames(buttonStyles({ variant, size }), className)} {...props} />;
}

import * as Menu from '@radix-ui/react-context-menu';
import type { ComponentProps, MouseEvent } from 'react';
import { mergeClassNames } from './classNames';
import { type FocusPlace, returnFocusWhenSettled, useOpener } from './focusReturn';

export const ContextMenuRoot = Menu.Root;
export const ContextMenuTrigger = Menu.Trigger;
export const ContextMenuSubmenu = Menu.Sub;

const surface =
  'z-50 max-h-[var(--radix-context-menu-content-available-height,100vh)] overflow-y-auto overscroll-contain rounded-sm border border-line bg-raised p-1 text-ink shadow-lg';
const row =
  'flex cursor-default items-center rounded-sm px-2 py-1.5 outline-none select-none data-[disabled]:pointer-events-none data-[disabled]:opacity-40 data-[highlighted]:bg-hover data-[highlighted]:text-ink';

export interface ContextMenuPanelProps extends Omit<ComponentProps<typeof Menu.Content>, 'onCloseAutoFocus'> {
  /**
   * Where the focus goes back as the menu closes, given the element that held it as the menu
   * opened (by default that element, while it is shown).
   */
  focusBack?: (opener: HTMLElement | null) => FocusPlace | null;
}

/**
 * A menu's panel. As it closes, once the action picked has been drawn (and any dialog it opened
 * has closed), a focus that was lost goes back to the element that held it as the menu opened
 * (a menu's trigger is often no control: a board's entry, a column, a tab, an editor's page),
 * else to the view's resting place; an action that gave the focus elsewhere keeps it so. Radix
 * would focus the trigger at once, which takes no focus, or scroll the board to it.
 */
export function ContextMenuPanel(props: ContextMenuPanelProps) {
  return (
    <Menu.Portal>
      <OpenPanel {...props} />
    </Menu.Portal>
  );
}

/** The panel while the menu is open: drawn as it opens, before its first row takes the focus. */
function OpenPanel({ className, focusBack, ...props }: ContextMenuPanelProps) {
  const opener = useOpener();
  return (
    <Menu.Content
      collisionPadding={8}
      className={mergeClassNames(surface, 'min-w-40', className)}
      {...props}
      onCloseAutoFocus={(event) => {
        event.preventDefault();
        returnFocusWhenSettled(() => (focusBack ? focusBack(opener) : opener?.isConnected ? opener : null));
      }}
    />
  );
}

export function ContextMenuRow({ className, inset, ...props }: ComponentProps<typeof Menu.Item> & { inset?: boolean }) {
  return <Menu.Item className={mergeClassNames(row, inset && 'pl-7', className)} {...props} />;
}

export function ContextMenuSubmenuRow({
  className,
  inset,
  children,
  ...props
}: ComponentProps<typeof Menu.SubTrigger> & { inset?: boolean }) {
  return (
    <Menu.SubTrigger className={mergeClassNames(row, 'data-[state=open]:bg-hover', inset && 'pl-7', className)} {...props}>
      {children}
      <span aria-hidden className="ml-auto pl-4 text-ink-faint">
        ›
      </span>
    </Menu.SubTrigger>
  );
}

export function ContextMenuSubmenuPanel({ className, ...props }: ComponentProps<typeof Menu.SubContent>) {
  return <Menu.SubContent collisionPadding={8} className={mergeClassNames(surface, 'min-w-36', className)} {...props} />;
}

export function ContextMenuDivider({ className, ...props }: ComponentProps<typeof Menu.Separator>) {
  return <Menu.Separator className={mergeClassNames('-mx-1 my-1 h-px bg-line', className)} {...props} />;
}

/**
 * For a menu that is not modal, given the press outside it that closes it: as with a modal
 * menu, that press only closes the menu; the click it makes does not reach what lies under the
 * pointer (a card tile would open). A press that makes no click leaves later clicks alone.
 */
export function closeOnlyOnPressOutside() {
  const swallow = (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  const stop = () => {
    window.removeEventListener('click', swallow, true);
    window.removeEventListener('pointercancel', stop, true);
    window.removeEventListener('pointerdown', stop, true);
  };
  window.addEventListener('click', swallow, { capture: true, once: true });
  // The click, when there is one, follows the release in the same task; a press given up (a
  // drag began) or a new press ends the wait.
  window.addEventListener('pointerup', () => setTimeout(stop), { capture: true, once: true });
  window.addEventListener('pointercancel', stop, true);
  window.addEventListener('pointerdown', stop, true);
}

/** Opens the context menu around an element at the element's lower-left corner. */
export function openContextMenuAt(element: Element) {
  const box = element.getBoundingClientRect();
  element.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, clientX: box.left, clientY: box.bottom }));
}

/** Opens the context menu around a button at the button's lower-left corner, as a click's menu. */
export function openContextMenuAtButton(event: MouseEvent<HTMLButtonElement>) {
  openContextMenuAt(event.currentTarget);
}

/** Whether a key asks for the context menu of the focused element: the menu key or Shift+F10. */
export const isContextMenuKey = (event: { key: string; shiftKey: boolean; ctrlKey: boolean; altKey: boolean; metaKey: boolean }) =>
  !event.ctrlKey && !event.altKey && !event.metaKey && (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey));

export function ContextMenuCheckRow({ className, ...props }: ComponentProps<typeof Menu.CheckboxItem>) {
  return <Menu.CheckboxItem className={mergeClassNames(row, 'pl-7 relative', className)} {...props} />;
}

export const ContextMenuCheckMark = Menu.ItemIndicator;

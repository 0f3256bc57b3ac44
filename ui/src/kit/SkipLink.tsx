// A way past the window's chrome for the keyboard: the first Tab stop of the window, shown only
// while it has the focus; Enter takes the focus to the view's resting place (a board's Tab stop).
import { focusRestingPlace } from './focusReturn';

export function SkipLink({ label }: { label: string }) {
  return (
    <a
      href="#"
      data-skip-link
      onClick={(e) => {
        e.preventDefault();
        focusRestingPlace();
      }}
      className="fixed left-3 top-2 z-[60] -translate-y-[200%] rounded-lg border border-line bg-raised px-3 py-1.5 text-sm font-medium text-ink shadow-lg outline-none ring-2 ring-accent focus:translate-y-0"
    >
      {label}
    </a>
  );
}

import { useCallback, useEffect, useRef } from "react";

/**
 * Keeps keyboard focus when the row that held it leaves or moves because its list was read
 * again: `landOn(selector)` before the write names where focus goes, and once `list` has changed
 * and focus has fallen to the page, the element the selector finds takes it. `cancel()` after a
 * failed write, whose row stays where it was.
 */
export function useFocusLanding(list: unknown) {
  const landing = useRef<string | null>(null);
  useEffect(() => {
    const selector = landing.current;
    if (!selector) return;
    const active = document.activeElement;
    if (active && active !== document.body) return;
    const element = document.querySelector<HTMLElement>(selector);
    if (!element) return;
    landing.current = null;
    element.focus();
  }, [list]);
  const landOn = useCallback((selector: string) => {
    landing.current = selector;
  }, []);
  const cancel = useCallback(() => {
    landing.current = null;
  }, []);
  return { landOn, cancel };
}

import { cloneElement, useEffect, useRef, useState, type ReactElement } from "react";

interface Size {
  width: number;
  height: number;
}

/**
 * Fills its parent and draws the chart at the parent's size. Only a resize, reported by a
 * ResizeObserver, measures again: a change of data forces no layout of the page.
 */
export function MeasuredChart({ children }: { children: ReactElement<Partial<Size>> }) {
  const box = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size | null>(null);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver(([entry]) => {
      if (!entry) return;
      const { width, height } = entry.contentRect;
      setSize((old) => (old && old.width === width && old.height === height ? old : { width, height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <div ref={box} className="size-full">
      {size && size.width > 0 && size.height > 0 && cloneElement(children, size)}
    </div>
  );
}

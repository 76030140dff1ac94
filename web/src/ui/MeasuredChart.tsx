import { cloneElement, useEffect, useRef, useState, type ReactElement } from "react";

interface Size {
  width: number;
  height: number;
}

/**
 * Fills its parent and draws the chart at the parent's size. The library's responsive container
 * reads its box on every render, which forces a layout of the whole page each time the data
 * changes; here only a resize, reported by a ResizeObserver, measures again.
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

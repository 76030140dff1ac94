import { cloneElement, useEffect, useRef, useState, type ReactElement } from "react";

interface Size {
  width: number;
  height: number;
}

interface MeasuredChartProps {
  children: ReactElement<Partial<Size>>;
  /**
   * The chart's height when its caller works it out from the data. A resize of the box is only
   * reported after the frame is drawn, so a height that follows the data is taken from here, and
   * the chart is drawn at its new height in the same frame as its new data.
   */
  height?: number;
}

/**
 * Fills its parent and draws the chart at the parent's size. The library's responsive container
 * reads its box on every render, which forces a layout of the whole page each time the data
 * changes; here only a resize, reported by a ResizeObserver, measures again.
 */
export function MeasuredChart({ children, height }: MeasuredChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const isHeightGiven = height !== undefined;
  const [measured, setMeasured] = useState<Size | null>(null);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver(([entry]) => {
      if (!entry) return;
      const { width, height: boxHeight } = entry.contentRect;
      setMeasured((old) =>
        old && old.width === width && (isHeightGiven || old.height === boxHeight) ? old : { width, height: boxHeight },
      );
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [isHeightGiven]);
  const size = measured && { width: measured.width, height: height ?? measured.height };
  return (
    <div ref={box} className="size-full">
      {size && size.width > 0 && size.height > 0 && cloneElement(children, size)}
    </div>
  );
}

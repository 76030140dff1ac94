import { useEffect, useRef } from "react";
import { barHeights } from "./meter";

// The tallest bar; the others are scaled down from it.
const BAR_HEIGHT = 64;
// About 15 pictures a second: a meter moves smoothly enough, and the page has time for the rest.
const DRAW_EVERY_MS = 66;

/**
 * The input level as bars, scaled straight on the page and not through a render: a render of
 * the panel, and a relayout of the bars, each display frame kept WebKit's main thread so busy
 * that the clock and "Finish" came late. Screen readers hear the state, not the level.
 */
export function LevelMeter({ readLevel }: { readLevel: () => number }) {
  const meter = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let shown = -1;
    let frame = 0;
    let drawnAt = -Infinity;
    const draw = (now: number) => {
      frame = requestAnimationFrame(draw);
      if (now - drawnAt < DRAW_EVERY_MS) return;
      drawnAt = now;
      const level = readLevel();
      const bars = meter.current?.children;
      if (level !== shown && bars) {
        shown = level;
        barHeights(level).forEach((height, bar) => {
          (bars[bar] as HTMLElement | undefined)?.style.setProperty("transform", `scaleY(${height / BAR_HEIGHT})`);
        });
      }
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [readLevel]);

  return (
    <div ref={meter} className="flex h-20 items-center justify-center gap-1" aria-hidden data-meter>
      {barHeights(0).map((height, bar) => (
        <span
          key={bar}
          className="w-1.5 rounded-full bg-red-500"
          style={{ height: `${BAR_HEIGHT}px`, transform: `scaleY(${height / BAR_HEIGHT})` }}
        />
      ))}
    </div>
  );
}

import { barHeights } from "./meter";

/** The input level as bars; screen readers hear the state, not every frame of the level. */
export function LevelMeter({ level }: { level: number }) {
  return (
    <div className="flex h-20 items-center justify-center gap-1" aria-hidden data-meter>
      {barHeights(level).map((height, bar) => (
        <span
          key={bar}
          className="w-1.5 rounded-full bg-red-500 transition-[height] duration-100 ease-out"
          style={{ height: `${height}px` }}
        />
      ))}
    </div>
  );
}

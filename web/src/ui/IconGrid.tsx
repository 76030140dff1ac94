import { cn, FOCUS_RING } from "./cn";
import type { IconChoice } from "./icons";

interface IconGridProps {
  /** The group's accessible name. */
  label: string;
  choices: IconChoice[];
  chosen: string;
  /** The colour the icons are drawn in; the text colour when absent. */
  tint?: string;
  columns: number;
  onChoose: (name: string) => void;
}

/** A named group of icon buttons, one pressed: the icon picker of categories and wallets. */
export function IconGrid({ label, choices, chosen, tint, columns, onChoose }: IconGridProps) {
  return (
    <div
      role="group"
      aria-label={label}
      className="grid gap-1.5"
      style={{ gridTemplateColumns: `repeat(${columns}, 2.5rem)` }}
    >
      {choices.map(({ name, Icon }) => {
        const isChosen = name === chosen;
        return (
          <button
            key={name}
            type="button"
            aria-label={name}
            aria-pressed={isChosen}
            data-icon={name}
            onClick={() => onChoose(name)}
            className={cn(
              "flex size-10 items-center justify-center rounded-md border hover:bg-zinc-100 dark:hover:bg-zinc-800",
              isChosen ? "border-zinc-900 bg-zinc-100 dark:border-zinc-100 dark:bg-zinc-800" : "border-transparent",
              FOCUS_RING,
            )}
          >
            <Icon className="size-5" style={tint ? { color: tint } : undefined} />
          </button>
        );
      })}
    </div>
  );
}

import { Check } from "lucide-react";
import { cn, FOCUS_RING } from "./cn";

interface ColorSwatchesProps {
  /** The group's accessible name. */
  label: string;
  /** Colours as "#RRGGBB", in the order shown. */
  colors: readonly string[];
  chosen: string;
  onChoose: (hex: string) => void;
}

/** A named group of round colour buttons, one pressed and checked. */
export function ColorSwatches({ label, colors, chosen, onChoose }: ColorSwatchesProps) {
  return (
    <div role="group" aria-label={label} className="grid w-fit grid-cols-8 gap-2">
      {colors.map((hex) => {
        const isChosen = hex === chosen;
        return (
          <button
            key={hex}
            type="button"
            aria-label={hex}
            aria-pressed={isChosen}
            data-color={hex}
            onClick={() => onChoose(hex)}
            className={cn("flex size-7 items-center justify-center rounded-full", FOCUS_RING)}
            style={{ backgroundColor: hex }}
          >
            {isChosen && <Check className="size-4 text-white" strokeWidth={3} />}
          </button>
        );
      })}
    </div>
  );
}

import { Tooltip as TooltipPrimitive } from "radix-ui";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "./cn";

export const TooltipProvider = TooltipPrimitive.Provider;

export function TooltipContent({
  className,
  sideOffset = 6,
  ...rest
}: ComponentProps<typeof TooltipPrimitive.Content>) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Content
        sideOffset={sideOffset}
        className={cn(
          "z-50 rounded-md bg-zinc-900 px-2.5 py-1 text-xs text-white shadow dark:bg-zinc-100 dark:text-zinc-900",
          className,
        )}
        {...rest}
      />
    </TooltipPrimitive.Portal>
  );
}

interface TipProps {
  label: ReactNode;
  side?: ComponentProps<typeof TooltipPrimitive.Content>["side"];
  /** Keeps the trigger but shows no tooltip. */
  isHidden?: boolean;
  children: ReactNode;
}

/** Wraps one focusable element with a tooltip shown on hover and keyboard focus. */
export function Tooltip({ label, side = "top", isHidden, children }: TipProps) {
  return (
    <TooltipPrimitive.Root>
      <TooltipPrimitive.Trigger asChild>{children}</TooltipPrimitive.Trigger>
      {!isHidden && <TooltipContent side={side}>{label}</TooltipContent>}
    </TooltipPrimitive.Root>
  );
}

import { forwardRef, type InputHTMLAttributes } from "react";
import { cn, FOCUS_RING } from "./cn";

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function Input(
  { className, ...rest },
  ref,
) {
  return (
    <input
      ref={ref}
      className={cn(
        "h-9 w-full min-w-0 rounded-md border border-zinc-200 bg-transparent px-3 text-sm placeholder:text-zinc-400 disabled:opacity-50 dark:border-zinc-800 dark:placeholder:text-zinc-500",
        FOCUS_RING,
        className,
      )}
      {...rest}
    />
  );
});

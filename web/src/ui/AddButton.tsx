import { Plus } from "lucide-react";
import type { ButtonProps } from "./Button";
import { Button } from "./Button";

/** A header's add button: the sign and its label, only the sign on narrow windows. */
export function AddButton({ label, ...rest }: ButtonProps & { label: string }) {
  return (
    <Button className="ms-auto" {...rest}>
      <Plus aria-hidden />
      <span className="max-sm:sr-only">{label}</span>
    </Button>
  );
}

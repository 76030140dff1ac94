import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./Select";

export interface Choice {
  value: string;
  label: string;
}

/**
 * A pick among plain choices. A held value that is not among them is offered too, so that it
 * is written back unchanged unless another is picked; with `isUnknownUnshown` it is kept but
 * not offered, and the pick shows its label.
 */
export function ChoiceSelect({
  id,
  label,
  value,
  choices,
  onChange,
  isUnknownUnshown = false,
}: {
  id: string;
  label: string;
  value: string;
  choices: readonly Choice[];
  onChange: (value: string) => void;
  isUnknownUnshown?: boolean;
}) {
  const held = choices.some((choice) => choice.value === value);
  const isOffered = held || value === "" || isUnknownUnshown;
  const shown = isOffered ? choices : [...choices, { value, label: value }];
  return (
    <Select value={held || !isUnknownUnshown ? value : ""} onValueChange={onChange}>
      <SelectTrigger id={id} aria-label={label}>
        <SelectValue placeholder={label} />
      </SelectTrigger>
      <SelectContent>
        {shown.map((choice) => (
          <SelectItem key={choice.value} value={choice.value}>
            {choice.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

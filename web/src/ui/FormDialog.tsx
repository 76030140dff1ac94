import { useState, type FormEvent, type ReactNode } from "react";
import { Button } from "./Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./Dialog";

export interface FormDialogTexts {
  title: string;
  description: string;
  cancel: string;
  save: string;
  saving: string;
  saveError: string;
  close: string;
}

/**
 * An add or edit dialog: its fields, Cancel and Save. Save runs once at a time and is enabled
 * only when `canSave`; a failed save keeps the dialog open and shows the error line, which the
 * caller keeps so that it outlives a closing until the next attempt.
 */
export function FormDialog({
  isOpen,
  onClose,
  texts,
  name,
  canSave,
  save,
  hasFailed,
  onFailedChange,
  children,
}: {
  isOpen: boolean;
  onClose: () => void;
  texts: FormDialogTexts;
  name: string;
  canSave: boolean;
  /** Resolves to whether the write succeeded. */
  save: () => Promise<boolean>;
  hasFailed: boolean;
  onFailedChange: (hasFailed: boolean) => void;
  children: ReactNode;
}) {
  const [isSaving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave || isSaving) return;
    setSaving(true);
    onFailedChange(false);
    const isDone = await save();
    setSaving(false);
    if (isDone) onClose();
    else onFailedChange(true);
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent closeLabel={texts.close} data-dialog={name}>
        <DialogHeader>
          <DialogTitle>{texts.title}</DialogTitle>
          <DialogDescription>{texts.description}</DialogDescription>
        </DialogHeader>
        <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-4">
          {children}
          {hasFailed && (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {texts.saveError}
            </p>
          )}
          <DialogFooter>
            <Button variant="outline" onClick={onClose}>
              {texts.cancel}
            </Button>
            <Button type="submit" disabled={!canSave || isSaving}>
              {isSaving ? texts.saving : texts.save}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

import { ArrowDown, ArrowUp, Lock, Pencil, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Category, Wallet } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { useControlLabels } from "../../shell/labels";
import { SettingsCard } from "./SettingsCard";
import { Button } from "../../ui/Button";
import { cn, USER_TEXT } from "../../ui/cn";
import { SymbolIcon } from "../../ui/SymbolIcon";
import { Tooltip } from "../../ui/Tooltip";
import { RowDialog } from "./RowDialog";
import { displayOrder, moveUpdates, nextSortOrder } from "./ordering";
import { deleteRow, sendMove, type ListKind } from "./writes";

type Row = Category | Wallet;

function RowTile({ kind, row }: { kind: ListKind; row: Row }) {
  if (kind === "categories") {
    return (
      <span
        className="flex size-9 shrink-0 items-center justify-center rounded-lg"
        style={{ backgroundColor: `${row.color_hex}20` }}
      >
        <SymbolIcon name={row.icon} className="size-4" style={{ color: row.color_hex }} />
      </span>
    );
  }
  return (
    <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-zinc-100 dark:bg-zinc-800">
      <SymbolIcon name={row.icon} className="size-4 text-zinc-500 dark:text-zinc-400" />
    </span>
  );
}

interface RowListTabProps {
  kind: ListKind;
  userId: string;
  rows: Row[];
}

/** Categories or wallets: the ordered list with moves, edits and deletes, and the add button. */
export function RowListTab({ kind, userId, rows }: RowListTabProps) {
  const t = useTranslations(`account.settings.${kind}`);
  const tCommon = useTranslations("account.expenses");
  const labels = useControlLabels();
  const target = useWriteTarget();
  const [dialog, setDialog] = useState<{ row: Row | null; openCount: number; isOpen: boolean }>({
    row: null,
    openCount: 0,
    isOpen: false,
  });
  const displayed = displayOrder(rows);

  const open = (row: Row | null) => setDialog((d) => ({ row, openCount: d.openCount + 1, isOpen: true }));
  const move = (index: number, step: -1 | 1) =>
    void sendMove(target, kind, userId, moveUpdates(displayed, index, step));

  return (
    <SettingsCard title={t("title")} description={t("description")}>
      {displayed.length === 0 ? (
        <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("empty")}</p>
      ) : (
        <ul className="flex flex-col gap-2" data-list={kind}>
          {displayed.map((row, index) => (
            <li
              key={row.id}
              data-row-id={row.id}
              data-enabled={row.is_enabled}
              className={cn(
                "flex items-center gap-3 rounded-lg border border-zinc-200 p-2 dark:border-zinc-800",
                !row.is_enabled && "opacity-50",
              )}
            >
              <RowTile kind={kind} row={row} />
              <span className="min-w-0 flex-1">
                <span className={cn(USER_TEXT, "block text-sm font-medium")} data-field="name">
                  {row.name}
                </span>
                {"monthly_goal" in row && row.monthly_goal !== null && (
                  <span className="block text-xs text-zinc-500 dark:text-zinc-400" data-field="goal">
                    {t("goalLabel")}: {String(row.monthly_goal)}
                  </span>
                )}
              </span>
              <span className="flex shrink-0 items-center">
                {row.is_protected ? (
                  <Tooltip label={labels.protectedRow}>
                    <span
                      // Focusable so that keyboard users reach the tooltip that says why it is locked.
                      // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex
                      tabIndex={0}
                      aria-label={labels.protectedRow}
                      className="flex size-8 items-center justify-center text-zinc-400 outline-none focus-visible:ring-2 focus-visible:ring-zinc-900 rounded-md dark:focus-visible:ring-zinc-200"
                    >
                      <Lock className="size-4" />
                    </span>
                  </Tooltip>
                ) : (
                  <>
                    <Button
                      variant="ghost"
                      size="icon-sm"
                      aria-label={`${labels.moveUp} ${row.name}`}
                      disabled={index === 0}
                      onClick={() => move(index, -1)}
                    >
                      <ArrowUp />
                    </Button>
                    <Button
                      variant="ghost"
                      size="icon-sm"
                      aria-label={`${labels.moveDown} ${row.name}`}
                      disabled={index === displayed.length - 1}
                      onClick={() => move(index, 1)}
                    >
                      <ArrowDown />
                    </Button>
                  </>
                )}
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`${tCommon("edit")} ${row.name}`}
                  onClick={() => open(row)}
                >
                  <Pencil />
                </Button>
                {!row.is_protected && (
                  <Button
                    variant="destructive"
                    size="icon-sm"
                    aria-label={`${tCommon("delete")} ${row.name}`}
                    onClick={() => void deleteRow(target, kind, userId, row.id)}
                  >
                    <Trash2 />
                  </Button>
                )}
              </span>
            </li>
          ))}
        </ul>
      )}
      <div>
        <Button variant="outline" onClick={() => open(null)}>
          <Plus />
          {t("add")}
        </Button>
      </div>
      <RowDialog
        key={dialog.openCount}
        kind={kind}
        userId={userId}
        row={dialog.row}
        nextSortOrder={nextSortOrder(displayed)}
        isOpen={dialog.isOpen}
        onOpenChange={(isOpen) => setDialog((d) => ({ ...d, isOpen }))}
      />
    </SettingsCard>
  );
}

import { Plus } from "lucide-react";
import { useTranslations } from "../../i18n/I18nProvider";
import { Button } from "../../ui/Button";

/**
 * The place of the voice panel at the top of Home. Until the panel stands here, its
 * manual-entry action is offered on its own.
 */
export function VoicePanelSlot({ onManualEntry }: { onManualEntry: () => void }) {
  const t = useTranslations("account.voiceExpense");
  return (
    <section data-slot="voice-panel" className="flex justify-end">
      <Button variant="outline" onClick={onManualEntry}>
        <Plus aria-hidden />
        {t("manualEntry")}
      </Button>
    </section>
  );
}

import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function DebtsView() {
  const t = useTranslations("account.debts");
  return <SimplePage title={t("title")} />;
}

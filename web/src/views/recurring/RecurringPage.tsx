import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function RecurringView() {
  const t = useTranslations("account.recurring");
  return <SimplePage title={t("title")} />;
}

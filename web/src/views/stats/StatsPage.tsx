import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function StatsView() {
  const t = useTranslations("account.dashboard");
  return <SimplePage title={t("title")} />;
}

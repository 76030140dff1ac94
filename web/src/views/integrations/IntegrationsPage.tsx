import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function IntegrationsView() {
  const t = useTranslations("account.integrations");
  return <SimplePage title={t("title")} />;
}

import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function SettingsView() {
  const t = useTranslations("account.settings");
  return <SimplePage title={t("title")} />;
}

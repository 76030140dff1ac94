import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function PrivacyPage() {
  const t = useTranslations("privacy");
  return <SimplePage title={t("title")} />;
}

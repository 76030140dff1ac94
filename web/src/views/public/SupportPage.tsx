import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function SupportPage() {
  const t = useTranslations("support");
  return <SimplePage title={t("title")} />;
}

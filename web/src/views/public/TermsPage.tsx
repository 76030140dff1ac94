import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function TermsPage() {
  const t = useTranslations("terms");
  return <SimplePage title={t("title")} />;
}

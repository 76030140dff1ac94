import { useTranslations } from "../../i18n/I18nProvider";
import { SimplePage } from "../../ui/SimplePage";

export default function HomeView() {
  const t = useTranslations("account.expenses");
  return <SimplePage title={t("title")} />;
}

import type { ComponentType } from "react";
import { I18nProvider } from "../i18n/I18nProvider";
import type { PageData } from "./pageData";
import { RouterProvider, type ViewState } from "../router/router";
import { LocaleLayout } from "./LocaleLayout";
import { RecordRequestListener } from "./RecordRequestListener";
import { VoicePanelProvider } from "../shell/voicePanel";
import { loadVoicePanel, viewOf } from "./views";

interface AppProps {
  data: PageData;
  initial: ViewState;
}

export function App({ data, initial }: AppProps) {
  if (!data.locale || !data.messages) {
    const View: ComponentType = initial.View;
    return <View />;
  }
  return (
    <I18nProvider locale={data.locale} messages={data.messages}>
      <VoicePanelProvider load={loadVoicePanel}>
        <RouterProvider initial={initial} loadView={viewOf}>
          {(view) => (
            <>
              <RecordRequestListener />
              <LocaleLayout>
                <view.View />
              </LocaleLayout>
            </>
          )}
        </RouterProvider>
      </VoicePanelProvider>
    </I18nProvider>
  );
}

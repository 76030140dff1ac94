import { memo, useEffect, useState, type ComponentType } from "react";
import { useVoicePanelLoader, type VoicePanelProps } from "../../shell/voicePanel";

/**
 * The voice panel at the top of Home. It is fetched once Home is on screen, so the pre-rendered
 * page and the first paint never wait for it. A change of Home's range leaves it as it is.
 */
export const VoicePanelSlot = memo(function VoicePanelSlot(props: VoicePanelProps) {
  const load = useVoicePanelLoader();
  const [Panel, setPanel] = useState<ComponentType<VoicePanelProps> | null>(null);
  useEffect(() => {
    let isShown = true;
    void load?.().then((module) => {
      if (isShown) setPanel(() => module.default);
    });
    return () => {
      isShown = false;
    };
  }, [load]);
  return (
    <section data-slot="voice-panel">
      {Panel ? <Panel {...props} /> : <div className="min-h-64 rounded-xl border border-dashed" aria-hidden />}
    </section>
  );
});

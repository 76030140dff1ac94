import { useEffect, useState } from "react";
import { useTranslations } from "../../i18n/I18nProvider";

const HINTS = ["hint", "hintTransport", "hintDining", "hintBills"] as const;
const HINT_MS = 6000;

/**
 * The example sentence under the record button, the next one every six seconds. The panel
 * keeps the index, so that the cycle resumes where it paused.
 */
export function RotatingHint({ index, onNext }: { index: number; onNext: () => void }) {
  const t = useTranslations("account.voiceExpense");
  const [next] = useState(() => onNext);
  useEffect(() => {
    const timer = setInterval(next, HINT_MS);
    return () => clearInterval(timer);
  }, [next]);
  return (
    <p className="min-h-10 overflow-hidden text-center text-sm text-zinc-500 dark:text-zinc-400">
      <span key={index} className="inline-block motion-safe:animate-voice-hint">
        {t(HINTS[index % HINTS.length]!)}
      </span>
    </p>
  );
}

export const HINT_COUNT = HINTS.length;

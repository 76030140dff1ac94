import { Check, Loader2, Mic, Pencil, Square } from "lucide-react";
import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createClient } from "../../backend/client";
import { useWriteTarget } from "../../backend/useQuery";
import { BUILD_SETTINGS } from "../../config";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { onRecordingWish, takeRecordingWish } from "../../lib/recordRequests";
import { randomUuid } from "../../lib/uuid";
import type { VoicePanelProps } from "../../shell/voicePanel";
import { Badge } from "../../ui/Badge";
import { Button } from "../../ui/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui/Card";
import { cn, FOCUS_RING } from "../../ui/cn";
import { Tooltip, TooltipProvider } from "../../ui/Tooltip";
import { appendCorrection, carryIds } from "./correction";
import { offeredCurrencies } from "./currencies";
import { LevelMeter } from "./LevelMeter";
import { processRecording } from "./deferred";
import { clockText } from "./review";
import { ReviewItemCard } from "./ReviewItemCard";
import { HINT_COUNT, RotatingHint } from "./RotatingHint";
import { NO_ROWS, reviewProblem, type RowIds } from "./save";
import type { VoicePanelState, VoiceRecordingMode, VoiceReviewItem } from "./types";
import { MAX_SECONDS, MIN_RECORDING_MS, useVoiceRecording, type Recording } from "./useVoiceRecording";
import type { ServiceError } from "./serviceErrors";
import { CANCEL_KEYS, RECORD_KEYS, shortcutAction } from "./shortcuts";
import { saveReview } from "./writes";

type ErrorKey =
  | "unsupported"
  | "permission"
  | "recording"
  | "tooShort"
  | "processing"
  | "noExpense"
  | "auth"
  | "rates"
  | "invalid"
  | "noDate"
  | "saving";
/** A catalog message of the panel, a coded refusal of the backend, or a text that came from elsewhere as it is. */
type PanelError = { key: ErrorKey } | ServiceError | { text: string };

function Spinner() {
  return <Loader2 className="size-10 animate-spin text-zinc-400 motion-reduce:animate-none" aria-hidden />;
}

export default function VoiceExpenseRecorder(props: VoicePanelProps) {
  const { categories, wallets, settings, currencies, onManualEntry } = props;
  const t = useTranslations("account.voiceExpense");
  const locale = useLocale();
  const target = useWriteTarget();
  const offered = useMemo(() => offeredCurrencies(settings, currencies), [settings, currencies]);

  const [state, setState] = useState<VoicePanelState>("ready");
  const [mode, setMode] = useState<VoiceRecordingMode>("initial");
  const [transcript, setTranscript] = useState("");
  const [items, setItems] = useState<VoiceReviewItem[]>([]);
  const [error, setError] = useState<PanelError | null>(null);
  const [savedCount, setSavedCount] = useState(0);
  const [hintIndex, setHintIndex] = useState(0);
  // From the press on a record button until the recorder runs or fails: nothing else may start.
  const [isStarting, setStarting] = useState(false);
  // Rows earlier failed saves of this review may have written.
  const written = useRef<RowIds>(NO_ROWS);
  // A recording the server could not hear yet (getting ready, busy), kept to be sent again.
  const [unheard, setUnheard] = useState<Recording | null>(null);

  // The processing that ends a recording reads what stands at that moment, not at its start.
  const latest = useRef({ props, offered, items, transcript, locale });
  useLayoutEffect(() => {
    latest.current = { props, offered, items, transcript, locale };
  });

  const processRecorded = useCallback(
    async (recording: Recording) => {
      const back: VoicePanelState = recording.mode === "correction" ? "review" : "ready";
      if (recording.durationMs < MIN_RECORDING_MS) {
        setError({ key: "tooShort" });
        setState(back);
        return;
      }
      setState("processing");
      setError(null);
      setUnheard(null);
      const now = latest.current;
      const isCorrection = recording.mode === "correction";
      const outcome = await processRecording({
        client: createClient(),
        baseUrl: BUILD_SETTINGS.backendUrl,
        publishableKey: BUILD_SETTINGS.publishableKey,
        recording: recording.blob,
        format: recording.format,
        settings: now.props.settings,
        categories: now.props.categories,
        wallets: now.props.wallets,
        offered: now.offered,
        locale: now.locale,
        correction: isCorrection ? { transcript: now.transcript, items: now.items } : undefined,
        now: new Date(),
        newId: randomUuid,
      });
      if (outcome.failure) {
        setError(outcome.failure);
        if ("canRetry" in outcome.failure && outcome.failure.canRetry) setUnheard(recording);
        setState(back);
        return;
      }
      if (isCorrection) {
        const under = latest.current;
        setItems(carryIds(under.items, outcome.items));
        setTranscript(appendCorrection(under.transcript, t("correctionLabel"), outcome.transcript));
      } else {
        setItems(outcome.items);
        setTranscript(outcome.transcript);
      }
      setState("review");
    },
    [t],
  );

  const recording = useVoiceRecording((done) => void processRecorded(done));

  const startRecording = async (next: VoiceRecordingMode) => {
    if (isStarting) return;
    setError(null);
    setUnheard(null);
    setStarting(true);
    const failure = await recording.start(next);
    setStarting(false);
    if (failure) {
      setError({ key: failure });
      return;
    }
    setMode(next);
    setState("recording");
  };

  const cancelRecording = () => {
    recording.discard();
    setState(mode === "correction" ? "review" : "ready");
  };

  const onShortcut = useEffectEvent((event: KeyboardEvent) => {
    const action = shortcutAction(event, state);
    if (!action) return;
    event.preventDefault();
    if (action === "start") void startRecording("initial");
    else if (action === "stop") recording.requestStop();
    else cancelRecording();
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => onShortcut(event);
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  // A recording asked for from outside (the launcher, the command line) starts only from a
  // panel at rest: a recording, a review or a save under way stays as it is.
  const meetWish = useEffectEvent(() => {
    if (takeRecordingWish() && state === "ready" && !isStarting) void startRecording("initial");
  });
  useEffect(() => {
    // The wish made before the panel showed (the usual case: Home was opened for it).
    // eslint-disable-next-line react-hooks/set-state-in-effect
    meetWish();
    return onRecordingWish(() => meetWish());
  }, []);

  const save = async () => {
    if (items.length === 0 || isStarting) return;
    const problem = reviewProblem(items);
    if (problem) {
      setError({ key: problem });
      return;
    }
    setState("saving");
    setError(null);
    const outcome = await saveReview(target, {
      items,
      transcript,
      written: written.current,
      now: () => new Date(),
    });
    written.current = outcome.written;
    const failure = outcome.failure;
    if (failure) {
      setError({ key: failure });
      setState("review");
      return;
    }
    setSavedCount(items.length);
    setState("saved");
  };

  const reset = () => {
    recording.discard();
    written.current = NO_ROWS;
    setState("ready");
    setMode("initial");
    setTranscript("");
    setItems([]);
    setError(null);
    setUnheard(null);
    setSavedCount(0);
  };

  // Whatever way the panel leaves recording, the microphone is let go.
  const { discard } = recording;
  const wasRecording = useRef(false);
  useEffect(() => {
    if (state === "recording") wasRecording.current = true;
    else if (wasRecording.current) {
      wasRecording.current = false;
      discard();
    }
  }, [state, discard]);

  // Marks when a review is on screen, for the benchmark of the way from "Finish" to here.
  useEffect(() => {
    if (state === "review") performance.mark("voice:review");
  }, [state]);

  // Focus follows the panel when the control that held it goes away with the old state.
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const active = document.activeElement;
    const isLost = !active || active === document.body || !active.isConnected;
    if (!isLost && !panel.current?.contains(active)) return;
    panel.current?.querySelector<HTMLElement>("[data-autofocus]")?.focus();
  }, [state]);

  const announcement = {
    ready: "",
    recording: t(mode === "correction" ? "correcting" : "listening"),
    processing: t("processing"),
    review: t("reviewDescription"),
    saving: t("saving"),
    saved: `${t("savedTitle")}. ${t("savedDescription", { count: savedCount })}`,
  }[state];

  return (
    <Card data-voice-panel data-state={state}>
      <CardHeader>
        <div className="flex flex-wrap items-center gap-2">
          <CardTitle>{t("title")}</CardTitle>
          <Badge tone="muted">{t("badge")}</Badge>
        </div>
        <CardDescription>{t(state === "review" ? "reviewDescription" : "description")}</CardDescription>
      </CardHeader>
      <CardContent>
        <div ref={panel} className="flex flex-col gap-4">
          <p role="status" aria-live="polite" className="sr-only">
            {announcement}
          </p>
          {error && (
            <div
              role="alert"
              className="rounded-md border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700 dark:border-red-900 dark:bg-red-950 dark:text-red-300"
            >
              <p>
                {"key" in error
                  ? t(`errors.${error.key}`)
                  : "serviceKey" in error
                    ? t(`serviceErrors.${error.serviceKey}`, error.args)
                    : error.text}
              </p>
              {unheard && (state === "ready" || state === "review") && (
                <Button
                  variant="outline"
                  className="mt-2"
                  data-autofocus
                  data-retry-recording
                  onClick={() => void processRecorded(unheard)}
                >
                  {t("retryRecording")}
                </Button>
              )}
            </div>
          )}
          {state === "ready" && (
            <div className="flex flex-col items-center gap-3 py-4">
              <TooltipProvider>
                <div className="flex items-center gap-4">
                  {onManualEntry && (
                    <Tooltip label={t("manualEntry")}>
                      <Button
                        variant="outline"
                        className="size-12 rounded-full"
                        aria-label={t("manualEntry")}
                        onClick={onManualEntry}
                      >
                        <Pencil aria-hidden />
                      </Button>
                    </Tooltip>
                  )}
                  <Tooltip label={t("startWithKey")}>
                    <button
                      type="button"
                      data-autofocus
                      aria-label={t("start")}
                      aria-keyshortcuts={RECORD_KEYS}
                      onClick={() => void startRecording("initial")}
                      className={cn(
                        "flex size-20 items-center justify-center rounded-full bg-red-600 text-white shadow-lg transition-colors hover:bg-red-700 [&_svg]:size-8",
                        FOCUS_RING,
                        "focus-visible:ring-offset-2",
                      )}
                    >
                      <Mic aria-hidden />
                    </button>
                  </Tooltip>
                </div>
              </TooltipProvider>
              <p className="text-sm font-medium" aria-hidden>
                {t("start")}
              </p>
              <RotatingHint index={hintIndex} onNext={() => setHintIndex((index) => (index + 1) % HINT_COUNT)} />
            </div>
          )}
          {state === "recording" && (
            <div className="flex flex-col items-center gap-3 py-4">
              <LevelMeter readLevel={recording.readLevel} />
              <p className="font-mono text-lg tabular-nums" data-clock>
                {clockText(recording.elapsed, MAX_SECONDS)}
              </p>
              <p className="text-sm text-zinc-500 dark:text-zinc-400">
                {t(mode === "correction" ? "correcting" : "listening")}
              </p>
              <TooltipProvider>
                <div className="flex gap-3">
                  <Tooltip label={t("cancelWithKey")}>
                    <Button variant="outline" aria-keyshortcuts={CANCEL_KEYS} onClick={cancelRecording}>
                      {t("cancel")}
                    </Button>
                  </Tooltip>
                  <Tooltip label={t("stopWithKey")}>
                    <Button data-autofocus aria-keyshortcuts={RECORD_KEYS} onClick={recording.requestStop}>
                      <Square aria-hidden />
                      {t("stop")}
                    </Button>
                  </Tooltip>
                </div>
              </TooltipProvider>
            </div>
          )}
          {(state === "processing" || state === "saving") && (
            <div className="flex flex-col items-center gap-2 py-8 text-center" data-autofocus tabIndex={-1}>
              <Spinner />
              <p className="font-medium">{t(state)}</p>
              <p className="text-sm text-zinc-500 dark:text-zinc-400">
                {t(state === "processing" ? "processingDescription" : "savingDescription")}
              </p>
            </div>
          )}
          {state === "review" && (
            <div className="flex flex-col gap-4">
              <section
                className="rounded-lg bg-zinc-50 p-4 dark:bg-zinc-900"
                aria-labelledby="voice-transcript"
                data-autofocus
                tabIndex={-1}
              >
                <h3 id="voice-transcript" className="mb-1 text-xs font-medium text-zinc-500 uppercase">
                  {t("transcript")}
                </h3>
                <p className="text-sm [unicode-bidi:plaintext]" data-transcript>
                  {transcript}
                </p>
              </section>
              {/* Nothing of the review may change or be saved while a correction's recorder starts. */}
              <fieldset
                disabled={isStarting}
                aria-busy={isStarting}
                className="m-0 flex min-w-0 flex-col gap-4 border-0 p-0"
                data-review-controls
              >
                <ol className="flex flex-col gap-4">
                  {items.map((item, index) => (
                    <ReviewItemCard
                      key={item.id}
                      item={item}
                      position={index + 1}
                      canRemove={items.length > 1}
                      categories={categories}
                      wallets={wallets}
                      currencyCodes={offered.map((currency) => currency.code)}
                      onChange={(changed) =>
                        setItems((list) => list.map((old) => (old.id === item.id ? changed : old)))
                      }
                      onRemove={() => setItems((list) => list.filter((old) => old.id !== item.id))}
                    />
                  ))}
                </ol>
                <div className="flex flex-wrap justify-end gap-3">
                  <Button variant="outline" onClick={() => void startRecording("correction")}>
                    <Mic aria-hidden />
                    {t("correct")}
                  </Button>
                  <Button onClick={() => void save()} disabled={items.length === 0}>
                    {t("confirm", { count: items.length })}
                  </Button>
                </div>
              </fieldset>
            </div>
          )}
          {state === "saved" && (
            <div className="flex flex-col items-center gap-2 py-6 text-center">
              <span className="flex size-12 items-center justify-center rounded-full bg-emerald-100 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300">
                <Check aria-hidden />
              </span>
              <p className="font-medium">{t("savedTitle")}</p>
              <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("savedDescription", { count: savedCount })}</p>
              <Button data-autofocus onClick={reset}>
                {t("done")}
              </Button>
            </div>
          )}
        </div>
      </CardContent>
    </Card>
  );
}

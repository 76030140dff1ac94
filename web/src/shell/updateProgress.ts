/** An update the host offers (plugin:updater|check). */
export interface UpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  /** "self" when the host replaces its own install; otherwise the system package that owns it ("deb"). */
  installKind?: string;
}

/** A package-managed install is updated by the system, never by the prompt. */
export const isManagedInstall = (offer: UpdateOffer) => offer.installKind !== undefined && offer.installKind !== "self";

/** What the host streams through the channel while it downloads a package. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface DownloadProgress {
  total: number;
  received: number;
  percent: number;
}

export const NO_PROGRESS: DownloadProgress = { total: 0, received: 0, percent: 0 };

/** The next progress after one download event; without a known length it stays at 0 until the end. */
export function advance(progress: DownloadProgress, message: DownloadEvent): DownloadProgress {
  switch (message.event) {
    case "Started":
      return { ...progress, total: message.data.contentLength ?? 0 };
    case "Progress": {
      const received = progress.received + message.data.chunkLength;
      const percent = progress.total > 0 ? Math.min(100, (received / progress.total) * 100) : progress.percent;
      return { ...progress, received, percent };
    }
    case "Finished":
      return { ...progress, percent: 100 };
    default:
      return progress;
  }
}

/** Checks every hour while the prompt is shown. */
export const CHECK_EVERY_MS = 3_600_000;

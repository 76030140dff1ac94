// Fixed at build time from the one settings file shared with the host build.
import settings from "../../config/build-settings.json";
import version from "../../VERSION?raw";

export interface BuildSettings {
  backendUrl: string;
  publishableKey: string;
  updateEndpoint: string;
  updatePublicKey: string;
  storePage: string;
  supportAddress: string;
  /** The public site, whose /api/support takes the support form from inside the desktop app. */
  siteUrl: string;
}

export const BUILD_SETTINGS: Readonly<BuildSettings> = settings;

/** The app's version, from the one VERSION file the host build reads too. */
export const APP_VERSION = version.trim();

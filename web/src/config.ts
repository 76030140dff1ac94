// Fixed at build time from the one settings file shared with the host build.
import settings from "../../config/build-settings.json";

export interface BuildSettings {
  backendUrl: string;
  publishableKey: string;
  updateEndpoint: string;
  updatePublicKey: string;
  storePage: string;
  supportAddress: string;
}

export const BUILD_SETTINGS: Readonly<BuildSettings> = settings;

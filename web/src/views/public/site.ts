// The public pages' fixed values and class names, shared by their components.
import { BUILD_SETTINGS } from "../../config";

export const SUPPORT_ADDRESS = BUILD_SETTINGS.supportAddress;
export const STORE_PAGE = BUILD_SETTINGS.storePage;

const RELEASES = `${BUILD_SETTINGS.backendUrl}/storage/v1/object/public/quibra_releases`;
export const MAC_INSTALLER = `${RELEASES}/Quibra_latest.dmg`;
export const WINDOWS_INSTALLER = `${RELEASES}/Quibra_latest.exe`;

/** The home page's sections that the navigation bar links to. */
export type Section = "how-it-works" | "features";

/** The accent colour of the product's own words; dark enough on white, light enough on black. */
export const ACCENT = "text-emerald-700 dark:text-emerald-400";

export const PAGE_WIDTH = "mx-auto w-full max-w-6xl px-4 sm:px-6";

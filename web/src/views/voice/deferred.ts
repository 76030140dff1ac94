// What only a recording needs loads with the first one: sending it, reading its answer and the
// review's form. Home's first paint does not wait for them.
import type { ProcessInput, ProcessOutcome } from "./process";
import { preloadReview } from "./ReviewItemCard";

/** Sends the recording once its code is loaded; code that cannot be fetched fails as a request would. */
export async function processRecording(input: ProcessInput): Promise<ProcessOutcome> {
  let process: typeof import("./process");
  try {
    // The review's form comes with the answer, so the review shows whole at once.
    [process] = await Promise.all([import("./process"), preloadReview()]);
  } catch {
    return { failure: { key: "processing" } };
  }
  return process.processRecording(input);
}

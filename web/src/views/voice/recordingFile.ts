// How a recording is named and typed in the processing request.

const EXTENSIONS: Record<string, string> = {
  "audio/webm": "webm",
  "audio/ogg": "ogg",
  "audio/mp4": "m4a",
  "audio/mpeg": "mp3",
};

export interface RecordingFile {
  fileName: string;
  contentType: string;
}

/**
 * The file part for a recording of the given format. A recorder that states no format is taken
 * to record WebM; a type the backend is not told about otherwise is sent as "m4a".
 */
export function recordingFile(format: string): RecordingFile {
  const contentType = format.trim() === "" ? "audio/webm" : format.trim();
  const bare = contentType.split(";")[0]!.trim().toLowerCase();
  return { fileName: `voice-expense.${EXTENSIONS[bare] ?? "m4a"}`, contentType };
}

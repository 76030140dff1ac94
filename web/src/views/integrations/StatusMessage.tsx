export type Status = { isError: boolean; text: string } | null;

/** The outcome line under a form: green for success, red (and announced at once) for an error. */
export function StatusMessage({ status }: { status: Status }) {
  if (!status) return null;
  return (
    <p
      role={status.isError ? "alert" : "status"}
      className={
        status.isError ? "text-sm text-red-600 dark:text-red-400" : "text-sm text-green-600 dark:text-green-400"
      }
    >
      {status.text}
    </p>
  );
}

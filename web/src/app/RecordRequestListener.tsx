import { useEffect, useEffectEvent } from "react";
import { isDesktopHost } from "../lib/bridge";
import { onRecordRequest, takeRecordRequest, wishRecording } from "../lib/recordRequests";
import { useRouter } from "../router/router";

const HOME = "/account";

/**
 * Leads a request to record to where it can be met: Home, whose voice panel starts recording,
 * or, without a session, the sign-in page, which says why it shows.
 */
export function RecordRequestListener() {
  const { path, navigate } = useRouter();
  const lead = useEffectEvent(async () => {
    if (!(await takeRecordRequest())) return;
    const here = path.replace(/\/+$/, "") || "/";
    // Loaded only inside the host, so public pages in a browser do not carry the client.
    const { getSession } = await import("../backend/client");
    const { session } = await getSession();
    if (!session) {
      navigate("/sign-in?reason=record", { replace: here === "/sign-in" });
      return;
    }
    wishRecording();
    // The sign-in page is on its way to Home already; it must not stay behind in the history.
    if (here !== HOME) navigate(HOME, { replace: here === "/sign-in" });
  });

  useEffect(() => {
    if (!isDesktopHost()) return;
    // A request that came with the start of the app waits in the host.
    void lead();
    return onRecordRequest(() => void lead());
  }, []);

  return null;
}

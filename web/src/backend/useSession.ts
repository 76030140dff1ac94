import { useEffect, useState } from "react";
import { createClient, getSession, type BackendClient } from "./client";
import type { Session, User } from "./session";

export interface SessionState {
  data: { user: User; session: Session } | null;
  /** True until the first answer. */
  isPending: boolean;
}

function stateOf(session: Session | null): SessionState {
  return { data: session ? { user: session.user, session } : null, isPending: false };
}

/**
 * The current session, followed through sign-in, refresh and sign-out while the view observes.
 * Views leave `client` out and get the page's shared client.
 */
export function useSession(client?: BackendClient): SessionState {
  const [state, setState] = useState<SessionState>({ data: null, isPending: true });
  useEffect(() => {
    let isActive = true;
    const auth = (client ?? createClient()).auth;
    const stop = auth.onChange((_event, session) => {
      if (isActive) setState(stateOf(session));
    });
    void (client ? auth.getSession() : getSession()).then(({ session }) => {
      if (isActive) setState((current) => (current.isPending ? stateOf(session) : current));
    });
    return () => {
      isActive = false;
      stop();
    };
  }, [client]);
  return state;
}

import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { createClient } from "./client";
import type { WriteTarget } from "./write";
import { createQueryCache, keyHash, PENDING, type EntryState, type QueryCache, type QueryDef } from "./cache";

const CacheContext = createContext<QueryCache | null>(null);

/** Owns one query cache for as long as it is mounted. */
export function QueryCacheProvider({ children }: { children: ReactNode }) {
  const [cache] = useState(createQueryCache);
  useEffect(() => () => cache.clear(), [cache]);
  return <CacheContext.Provider value={cache}>{children}</CacheContext.Provider>;
}

export function useQueryCache(): QueryCache {
  const cache = useContext(CacheContext);
  if (!cache) throw new Error("QueryCacheProvider is missing");
  return cache;
}

/** The page's client and the shell's cache, for the writes of a view. */
export function useWriteTarget(): WriteTarget {
  const cache = useQueryCache();
  return useMemo(() => ({ cache, client: createClient() }), [cache]);
}

/** Shows a cache entry: cached data at once, read again in the background when stale. */
export function useQuery<T>(def: QueryDef<T>): EntryState<T> {
  const cache = useQueryCache();
  const hash = keyHash(def.key);
  // The definition of one key is fixed by the key table; a new object for the same key is the same entry.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the key's hash stands for the definition
  const subscribe = useCallback((onChange: () => void) => cache.watch(def, onChange), [cache, hash]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- as above
  const snapshot = useCallback(() => cache.state<T>(def.key), [cache, hash]);
  return useSyncExternalStore(subscribe, snapshot, () => PENDING);
}

// Process trees and their memory, for the host benchmarks.
import fs from "node:fs";
import { once } from "node:events";

import { sleep } from "../../host/tests/desktop/support/harness.mjs";

export function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const tree = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) || []));
  }
  return tree;
}

export function pssKb(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const match = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) total += Number(match[1]);
    } catch {}
  }
  return total;
}

export async function stopTree(child) {
  const pids = processTree(child.pid).reverse();
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {}
  }
  const exited = once(child, "exit");
  const timer = setTimeout(() => pids.forEach((pid) => { try { process.kill(pid, "SIGKILL"); } catch {} }), 3000);
  await exited;
  clearTimeout(timer);
  await sleep(300);
}


export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

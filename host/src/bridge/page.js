// Runs at document start in the top frame of the views' own documents, before the page's own
// scripts: the bridge objects the views use. Requests go to the bridge's port script, which
// runs in a world of its own, through events on the window.
(() => {
  "use strict";
  const origin = %QUIBRA_ORIGIN%;
  if (location.origin !== origin || window.__QUIBRA_HOST__) return;

  const callbacks = new Map();
  let nextCallback = 1;
  const pending = new Map();
  let nextCall = 1;

  function transformCallback(fn, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once: Boolean(once) });
    return id;
  }

  function deliver(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    if (typeof entry.fn === "function") entry.fn(data);
  }

  class Channel {
    #pending = new Map();
    #next = 0;

    constructor(onmessage) {
      this.onmessage = typeof onmessage === "function" ? onmessage : () => {};
      this.id = transformCallback(({ index, message }) => {
        this.#pending.set(index, message);
        while (this.#pending.has(this.#next)) {
          const ready = this.#pending.get(this.#next);
          this.#pending.delete(this.#next);
          this.#next += 1;
          this.onmessage(ready);
        }
      });
    }

    toJSON() {
      return { __QUIBRA_CHANNEL__: this.id };
    }
  }

  window.addEventListener("quibra:answer", (event) => {
    if (typeof event.detail !== "string") return;
    const answer = JSON.parse(event.detail);
    const entry = pending.get(answer.call);
    if (!entry) return;
    pending.delete(answer.call);
    if (answer.ok) entry.resolve(answer.value);
    else entry.reject(new Error(answer.error));
  });

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const call = nextCall++;
      const detail = JSON.stringify({ call, cmd: String(cmd), args: args ?? {} });
      pending.set(call, { resolve, reject });
      window.dispatchEvent(new CustomEvent("quibra:invoke", { detail }));
    });
  }

  const host = Object.freeze({ invoke, transformCallback, Channel, __deliver: deliver });
  Object.defineProperty(window, "__QUIBRA_HOST__", { value: host, enumerable: false });
  Object.defineProperty(window, "__QUIBRA_DESKTOP__", { value: true, enumerable: false });

  // Outside links meant for a new window go to the system's default handler.
  window.addEventListener(
    "click",
    (event) => {
      let node = event.target;
      while (node && !(node instanceof HTMLAnchorElement)) node = node.parentElement;
      if (!node || !node.getAttribute("href") || node.target !== "_blank") return;
      const address = node.href;
      if (!/^(https?:\/\/|mailto:|tel:)/i.test(address)) return;
      event.preventDefault();
      invoke("plugin:shell|open", { path: address }).catch(() => {});
    },
    true,
  );
})();

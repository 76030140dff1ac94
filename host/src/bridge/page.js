// Runs at document start in the top frame, before the page's own scripts.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.quibra;
  if (!port || window.__QUIBRA_HOST__) return;
  const post = port.postMessage.bind(port);
  const nonce = "%QUIBRA_NONCE%";

  const callbacks = new Map();
  let nextCallback = 1;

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

  function invoke(cmd, args = {}) {
    let body;
    try {
      body = JSON.stringify({ cmd: String(cmd), args: args ?? {}, nonce });
    } catch (error) {
      return Promise.reject(error);
    }
    return post(body).then(
      (value) => value,
      (error) => {
        throw new Error(typeof error === "string" ? error : (error && error.message) || String(error));
      },
    );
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

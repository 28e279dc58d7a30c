// The only module that touches the native bridge (`channel`, onCallReturn/onSignalEmit
// come from the program's extension script). Calls become promises that settle within a
// time limit, so a method the native side never answers cannot hold the page up; events
// become subscriptions that can be undone.

const DEFAULT_TIMEOUT_MS = 8000;

export class BridgeTimeout extends Error {
  constructor(name, ms) {
    super(`${name} did not answer within ${ms} ms`);
    this.name = "BridgeTimeout";
    this.method = name;
  }
}

function bridgeChannel() {
  // A global lexical binding of the extension script, not a property of window.
  try {
    // eslint-disable-next-line no-undef
    return typeof channel === "object" ? channel : null;
  } catch (e) {
    return null;
  }
}

export function available() {
  return bridgeChannel() !== null;
}

// Calls a native method; resolves with the list of values it answered with.
export function call(name, args = [], { timeout = DEFAULT_TIMEOUT_MS } = {}) {
  return new Promise((resolve, reject) => {
    const ch = bridgeChannel();
    if (!ch) {
      reject(new Error(`no bridge for ${name}`));
      return;
    }
    let settled = false;
    const timer = setTimeout(() => {
      if (!settled) {
        settled = true;
        reject(new BridgeTimeout(name, timeout));
      }
    }, timeout);
    try {
      ch.call(name, (...values) => {
        if (settled) {
          return;
        }
        settled = true;
        clearTimeout(timer);
        resolve(values);
      }, args);
    } catch (error) {
      settled = true;
      clearTimeout(timer);
      reject(error);
    }
  });
}

// A command whose answer nobody waits for; a missing answer is no error.
export function send(name, args = []) {
  call(name, args).catch((error) => {
    if (!(error instanceof BridgeTimeout)) {
      console.warn(`bridge: ${name} failed: ${error.message}`);
    }
  });
}

// Whether the native side answers a harmless call at all (methods still being built
// never do). The result is remembered per name.
const probes = new Map();
export function probe(name, args = [], timeout = 2500) {
  if (!probes.has(name)) {
    probes.set(name, call(name, args, { timeout }).then(() => true, () => false));
  }
  return probes.get(name);
}

// One native registration per event; the page's listeners hang off it.
const listeners = new Map();
export function on(event, fn) {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
    const ch = bridgeChannel();
    if (ch) {
      ch.registerCall(event, (...values) => {
        for (const listener of Array.from(listeners.get(event) || [])) {
          try {
            listener(...values);
          } catch (error) {
            console.error(`bridge: listener of ${event} failed`, error);
          }
        }
      });
    }
  }
  set.add(fn);
  return () => set.delete(fn);
}

// Waits for the first event that `match` accepts.
export function once(event, match = () => true, timeout = DEFAULT_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    const off = on(event, (...values) => {
      if (match(...values)) {
        off();
        clearTimeout(timer);
        resolve(values);
      }
    });
    const timer = setTimeout(() => {
      off();
      reject(new BridgeTimeout(event, timeout));
    }, timeout);
  });
}

// A method that answers through an event: listens first, then calls, and resolves with
// the event's values once `match` accepts them.
export function request(name, args, event, match, timeout = DEFAULT_TIMEOUT_MS) {
  const answer = once(event, match, timeout);
  call(name, args, { timeout }).catch(() => {});
  return answer;
}

let nextId = 1;
export function uniqueId(prefix) {
  nextId += 1;
  return `${prefix}-${Date.now().toString(36)}-${nextId}`;
}

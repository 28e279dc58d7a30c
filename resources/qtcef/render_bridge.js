// The window functions of the native bridge. The program wraps this text: the Qt web
// channel client comes first and the two name lists are passed in, so nothing of the
// transport is visible to the page but the functions themselves.
//
//   asyncNames: one function per native method; each sends "MethodCall" and returns
//               the call's id at once (the answer comes as onCallReturn()).
//   syncNames:  the synchronous helpers, answered at once by the native host.
//
// Answers and native events come back as signals of the same web channel object, in
// the order the program sent them, and are handed to the extension's onCallReturn()
// and onSignalEmit() with the payload text.
(function (asyncNames, syncNames) {
  "use strict";
  if (location.protocol !== "vireola:" || window.top !== window) {
    return;
  }

  let nextCallId = 0;
  let endpoint = null;
  const unsent = [];

  function send(name, json, id) {
    if (endpoint) {
      endpoint.postMessage("MethodCall", name, json, id);
    } else {
      unsent.push([name, json, id]);
    }
  }

  // The channel connects asynchronously; calls made before that are sent in order once
  // it is up. The program holds answers and events back until the listeners are on.
  new QWebChannel(qt.webChannelTransport, (webChannel) => {
    endpoint = webChannel.objects.bridge;
    endpoint.callReturned.connect((callId, payload) => onCallReturn(callId, payload));
    endpoint.eventEmitted.connect((signalName, payload) => onSignalEmit(signalName, payload));
    endpoint.listen();
    for (const [name, json, id] of unsent.splice(0)) {
      endpoint.postMessage("MethodCall", name, json, id);
    }
  });

  for (const name of asyncNames) {
    window[name] = function (json) {
      if (arguments.length !== 1) {
        throw new Error("Argument count mismatch, expecting 1");
      }
      if (typeof json !== "string") {
        throw new Error("Argument 0 should be a string.");
      }
      const id = nextCallId++;
      send(name, json, id);
      return id;
    };
  }

  for (const name of syncNames) {
    window[name] = function (...args) {
      const request = new XMLHttpRequest();
      request.open("GET", `vireola://native/${name}?args=${encodeURIComponent(JSON.stringify(args))}`, false);
      request.send();
      // The answer is either the text itself, or (where the host cannot send an error
      // status with a body) a JSON object {"ok", "value" | "error"}.
      if (request.status === 200) {
        const type = request.getResponseHeader("Content-Type") || "";
        if (!type.startsWith("application/json")) {
          return request.responseText;
        }
        const answer = JSON.parse(request.responseText);
        if (answer.ok === true) {
          return String(answer.value);
        }
        throw new Error(String(answer.error));
      }
      if (request.status === 400) {
        throw new Error(request.responseText);
      }
      throw new Error(`${name}() is not available`);
    };
  }
})

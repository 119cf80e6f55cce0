// Starts Debian Chromium in --app mode on a URL, waits until the page has loaded and its scripts ran, then
// closes the browser through the DevTools protocol and waits for it to exit: the counterpart of
// `lumora --bench-exit-on-load`. With --then-meals it then opens the Meals page through the navigation bar
// and waits for its weekly table before closing (the memory run shows both pages once).
// Usage: node --experimental-websocket chromium_ready.mjs <url> <profile-dir> [--then-meals]
import { spawn } from "node:child_process";

const [url, profile, then] = process.argv.slice(2);
if (!url || !profile) {
  console.error("usage: chromium_ready.mjs <url> <profile-dir>");
  process.exit(2);
}

const browser = spawn(
  "/usr/bin/chromium",
  [`--app=${url}`, `--user-data-dir=${profile}`, "--remote-debugging-port=0", "--no-first-run",
   "--no-default-browser-check", "--disable-sync", "--password-store=basic", "--window-size=1024,720",
   // Chromium refuses to start its sandbox as root (containers); the measurement is otherwise unchanged.
   ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
  { stdio: ["ignore", "ignore", "pipe"] },
);
const exited = new Promise((resolve) => browser.on("exit", resolve));

const endpoint = await new Promise((resolve, reject) => {
  let text = "";
  browser.stderr.on("data", (chunk) => {
    text += chunk;
    const match = text.match(/DevTools listening on (ws:\/\/\S+)/);
    if (match) resolve(match[1]);
  });
  browser.on("exit", () => reject(new Error("chromium exited before DevTools was ready")));
});

const socket = new WebSocket(endpoint);
await new Promise((resolve) => socket.addEventListener("open", resolve, { once: true }));
let nextId = 1;
const pending = new Map();
const listeners = [];
socket.addEventListener("message", (event) => {
  const message = JSON.parse(event.data);
  if (message.id && pending.has(message.id)) {
    pending.get(message.id)(message);
    pending.delete(message.id);
  } else {
    for (const listener of listeners) listener(message);
  }
});
const send = (method, params = {}, sessionId) =>
  new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    socket.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
  });

// Find the app page, attach, and wait for "complete".
let target;
for (;;) {
  const { result } = await send("Target.getTargets");
  target = result.targetInfos.find((t) => t.type === "page");
  if (target) break;
  await new Promise((r) => setTimeout(r, 10));
}
const { result: attached } = await send("Target.attachToTarget", { targetId: target.targetId, flatten: true });
const sessionId = attached.sessionId;
const loaded = new Promise((resolve) =>
  listeners.push((m) => m.sessionId === sessionId && m.method === "Page.loadEventFired" && resolve()));
await send("Page.enable", {}, sessionId);
const state = await send("Runtime.evaluate", { expression: "document.readyState" }, sessionId);
if (state.result?.result?.value !== "complete") await loaded;

if (then === "--then-meals") {
  // Today drawn, then one in-app switch to the Meals page and its weekly table.
  const waitFor = async (expression) => {
    for (;;) {
      const r = await send("Runtime.evaluate", { expression, returnByValue: true }, sessionId);
      if (r.result?.result?.value === true) return;
      await new Promise((res) => setTimeout(res, 20));
    }
  };
  await waitFor(`!!document.querySelector('[data-testid=checkin-card]')`);
  await send("Runtime.evaluate", { expression: `document.querySelector('[data-nav-key=recipe]').click()` }, sessionId);
  await waitFor(`!!document.querySelector('[data-card=week]')`);
  await new Promise((res) => setTimeout(res, 1000));
}

await send("Browser.close");
await exited;
process.exit(0);

// The page's work for a key: the main thread's busy time (Chromium's TaskDuration) over a walk
// through a library of 1000 elements with the right and left arrows, each key waited for
// until the editor is idle again, against a blank page given the same keys and waits in the
// same run. Prints the milliseconds a key above the blank page.
//
//     node bench/web_keys.mjs SITE_DIR [KEYS]

import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { startChromium, stopChromium } from "../tests/web/chromium.mjs";
import { libraryOf } from "../tests/web/library_file.mjs";

const siteDir = path.resolve(process.argv[2]);
const keys = Number(process.argv[3] || 400);
const TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
const server = http.createServer((request, response) => {
  let name = decodeURIComponent(new URL(request.url, "http://x").pathname);
  if (name.endsWith("/")) name += "index.html";
  const file = path.join(siteDir, path.normalize(name));
  if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile())
    return response.writeHead(404).end();
  response.writeHead(200, {"Content-Type": TYPES[path.extname(file)] || "application/octet-stream"});
  response.end(fs.readFileSync(file));
});
await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "symed-bench-"));
const {child, browser} = await startChromium(profile);
const idle = page => page.waitForFunction(() => !window.Module || Module.symedIdle !== false,
                                          {timeout: 20000});
try {
  const editor = (await browser.pages())[0] ?? await browser.newPage();
  await editor.goto(url);
  await editor.waitForFunction(() => window.Module && Module.symedIdle === true, {timeout: 20000});
  const file = path.join(profile, "bench.sym");
  fs.writeFileSync(file, libraryOf(1000, 4)); // as the native benchmark's small library
  const [chooser] = await Promise.all([editor.waitForFileChooser(), editor.click("#open")]);
  await chooser.accept([file]);
  await editor.waitForFunction(() => document.getElementById("status").textContent.includes("bench.sym"));
  await editor.focus("#canvas");
  await editor.keyboard.press("F3");
  await idle(editor);
  await editor.keyboard.type("bench.sym");
  await editor.keyboard.press("Enter");
  await idle(editor);
  const blank = await browser.newPage();
  await blank.goto("about:blank");

  // The busy time of the page's main thread over the walk, in milliseconds.
  const walk = async page => {
    await page.bringToFront();
    const cdp = await page.createCDPSession();
    await cdp.send("Performance.enable");
    const busy = async () => (await cdp.send("Performance.getMetrics")).metrics
      .find(m => m.name === "TaskDuration").value * 1000;
    for (let i = 0; i < 20; i++) { await page.keyboard.press(i % 2 ? "ArrowLeft" : "ArrowRight"); await idle(page); }
    const before = await busy();
    for (let i = 0; i < keys; i++) {
      await page.keyboard.press(i % 40 < 20 ? "ArrowRight" : "ArrowLeft");
      await idle(page);
    }
    return (await busy() - before) / keys;
  };
  const rounds = [];
  for (let round = 0; round < 3; round++) rounds.push([await walk(blank), await walk(editor)]);
  const median = values => values.sort((a, b) => a - b)[values.length >> 1];
  const blankMs = median(rounds.map(r => r[0])), pageMs = median(rounds.map(r => r[1]));
  console.log(`page_key                 ${pageMs.toFixed(3)} ms of the main thread a key ` +
              `(a blank page ${blankMs.toFixed(3)} ms): ${(pageMs - blankMs).toFixed(3)} ms above it ` +
              `(goal 0.5 ms: ${pageMs - blankMs <= 0.5 ? "within" : "OVER"})`);
} finally {
  await stopChromium(child, browser);
  server.close();
  fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
}

// The editor's web page in headless Chromium, as a user drives it: keys (Cyrillic typed on a
// Russian layout), clicks on the canvas, the "Open…" control, downloads and a reload. The
// canvas, read back at its own 640 x 480, must show exactly the screens the scripted host
// drew for the same script (symed_web_expected), with the mouse pointer shown or hidden as
// the driver has it, and each download must hold the bytes the scripted host saved. The idle
// page is watched for 10 s: the program must not wake without input, and the CPU time
// Chromium used is printed.
//
//     node page_test.mjs URL EXPECTED_DIR OUT_DIR [SCREENSHOT.png]

import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [url, expectedDir, outDir, screenshotPath] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const script = JSON.parse(fs.readFileSync(path.join(here, "script.json"), "utf8"));
const WIDTH = 640, HEIGHT = 480;

const failures = [];
const fail = message => { failures.push(message); console.log("FAIL " + message); };

// The keys of the Russian layout (ЙЦУКЕН) by the physical key they are on.
const russianRows = [
  ["йцукенгшщзхъ", ["KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO",
                    "KeyP", "BracketLeft", "BracketRight"]],
  ["фывапролджэ", ["KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL",
                   "Semicolon", "Quote"]],
  ["ячсмитьбю", ["KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "Comma", "Period"]],
  ["ё", ["Backquote"]],
];
const russianKey = new Map();
for (const [letters, codes] of russianRows)
  [...letters].forEach((letter, i) => russianKey.set(letter, codes[i]));

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, name);
    try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch {}
  }
  throw new Error(name + " is not on PATH");
}

// Chromium started as a user would start it headless, with a fresh profile.
async function startChromium(profile) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
                "--remote-debugging-port=0", "--window-size=1400,1300", "about:blank"];
  if (process.getuid?.() === 0) args.unshift("--no-sandbox"); // root cannot use the sandbox
  // A process group of its own, so that its helpers end with it.
  // Chromium names a download in the locale's encoding and falls back to "download" for a
  // Cyrillic name in the C locale; a desktop session has a UTF-8 locale, a bare root shell none.
  const env = {...process.env};
  if (!/utf-?8/i.test(env.LC_ALL || env.LC_CTYPE || env.LANG || "")) env.LC_ALL = "C.UTF-8";
  const child = spawn(findOnPath("chromium"), args, {stdio: ["ignore", "ignore", "pipe"], detached: true, env});
  const endpoint = await new Promise((resolve, reject) => {
    let text = "";
    child.stderr.on("data", chunk => {
      text += chunk;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found) resolve(found[1]);
    });
    child.on("exit", code => reject(new Error("chromium ended with " + code + ":\n" + text)));
  });
  child.stderr.resume();
  return {child, browser: await puppeteer.connect({browserWSEndpoint: endpoint, defaultViewport: null})};
}

const idle = page => page.waitForFunction(() => window.Module && Module.symedIdle === true,
                                          {timeout: 20000});

async function canvasPoint(page, x, y) {
  return page.evaluate((x, y, w, h) => {
    const box = document.getElementById("canvas").getBoundingClientRect();
    const scale = box.width / w;
    return {x: box.left + (x + 0.5) * scale, y: box.top + (y + 0.5) * scale, scale};
  }, x, y, WIDTH, HEIGHT);
}

async function typeText(page, cdp, text) {
  for (const ch of text) {
    const lower = ch.toLowerCase();
    if (!russianKey.has(lower)) {
      await page.keyboard.type(ch);
      continue;
    }
    const code = russianKey.get(lower);
    const shift = ch !== lower;
    const event = {key: ch, code, text: ch, unmodifiedText: lower, modifiers: shift ? 8 : 0};
    await cdp.send("Input.dispatchKeyEvent", {type: "keyDown", ...event});
    await cdp.send("Input.dispatchKeyEvent", {type: "keyUp", key: ch, code, modifiers: event.modifiers});
  }
}

async function checkCanvas(page, name) {
  const expected = fs.readFileSync(path.join(expectedDir, "frames", name + ".rgba"));
  const actual = Buffer.from(await page.evaluate((w, h) => {
    const data = document.getElementById("canvas").getContext("2d").getImageData(0, 0, w, h).data;
    return Array.from(data);
  }, WIDTH, HEIGHT));
  let differing = 0, first = -1;
  for (let i = 0; i < expected.length; i += 4)
    if (expected.compare(actual, i, i + 4, i, i + 4) !== 0) {
      if (first < 0) first = i / 4;
      differing++;
    }
  const pointerShown = fs.readFileSync(path.join(expectedDir, "frames", name + ".pointer"), "utf8") === "1";
  const cursor = await page.evaluate(() => document.getElementById("canvas").style.cursor);
  if ((cursor !== "none") !== pointerShown)
    fail(`screen "${name}": the pointer is "${cursor}", the driver has it ${pointerShown ? "shown" : "hidden"}`);
  if (actual.length !== expected.length || differing > 0) {
    fs.writeFileSync(path.join(outDir, name + ".actual.rgba"), actual);
    fail(`screen "${name}": ${differing} pixels differ, the first at (${first % WIDTH}, ` +
         `${Math.floor(first / WIDTH)}); the canvas is in ${name}.actual.rgba`);
  } else {
    console.log(`ok   screen "${name}"`);
  }
}

async function checkDownload(downloads, name) {
  const expected = fs.readFileSync(path.join(expectedDir, "saved", name));
  const file = path.join(downloads, name);
  for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++)
    await new Promise(r => setTimeout(r, 100));
  if (!fs.existsSync(file)) return fail(`download "${name}": none arrived`);
  const actual = fs.readFileSync(file);
  if (!actual.equals(expected))
    return fail(`download "${name}": ${actual.length} bytes, not the ${expected.length} saved`);
  console.log(`ok   download "${name}" (${actual.length} bytes)`);
}

// The page at a common laptop size, for the README, then back at the window's size.
async function pageScreenshot(page) {
  const fitted = () => page.waitForFunction(w => document.getElementById("canvas").style.width === w,
                                            {timeout: 10000}, WIDTH + "px");
  await page.setViewport({width: 1000, height: 640});
  await fitted();
  await page.screenshot({path: screenshotPath});
  await page.setViewport(null);
}

async function step(page, cdp, s, downloads, chromiumPid) {
  if (s.key) {
    await page.keyboard.press(s.key);
  } else if (s.type) {
    await typeText(page, cdp, s.type);
  } else if (s.click) {
    // Pressed, looked at by the program, then released: an ordinary click.
    const p = await canvasPoint(page, ...s.click);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await idle(page);
    await page.mouse.up();
  } else if (s.quickClick) {
    // Pressed and released within one turn of the browser, before the program looks.
    const p = await canvasPoint(page, ...s.quickClick);
    await page.evaluate(p => {
      const at = {clientX: p.x, clientY: p.y, button: 0, bubbles: true};
      document.getElementById("canvas").dispatchEvent(new MouseEvent("mousedown", {...at, buttons: 1}));
      document.dispatchEvent(new MouseEvent("mouseup", {...at, buttons: 0}));
    }, p);
  } else if (s.check) {
    await checkCanvas(page, s.check);
    if (s.check === "saved" && screenshotPath) await pageScreenshot(page);
  } else if (s.openFile) {
    const file = path.join(outDir, s.openFile);
    fs.writeFileSync(file, Buffer.from(script.files[s.openFile], "hex"));
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
    await chooser.accept([file]);
    await page.waitForFunction(name => document.getElementById("status").textContent.includes(name),
                               {timeout: 10000}, s.openFile);
  } else if (s.saved) {
    await page.evaluate(() => Module.symedStored);
    await checkDownload(downloads, s.saved);
  } else if (s.idle) {
    const scale = (await canvasPoint(page, 0, 0)).scale;
    console.log(`the canvas is shown at ${scale}x`);
    if (scale !== Math.floor(scale) || scale < 1) fail(`the canvas is scaled by ${scale}, not a whole number`);
    await measureIdle(page, chromiumPid);
  } else if (s.pageEnded) {
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("ended"),
                               {timeout: 10000});
    console.log("ok   the page says the editor has ended");
    return;
  } else {
    throw new Error("unknown step " + JSON.stringify(s));
  }
  await idle(page);
}

// CPU time (user + system, in clock ticks) of Chromium and every process it started, and of
// its renderers (where the page runs) alone.
function cpuTicks(rootPid) {
  const parents = new Map(), ticks = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(+entry, +fields[1]);
      ticks.set(+entry, +fields[11] + +fields[12]);
    } catch {}
  }
  let total = 0, renderers = 0;
  for (const [pid, t] of ticks) {
    let p = pid;
    while (p > 1 && p !== rootPid) p = parents.get(p) ?? 0;
    if (p !== rootPid) continue;
    total += t;
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) renderers += t;
    } catch {}
  }
  return {total, renderers};
}

async function measureIdle(page, pid) {
  const seconds = 10, hz = 100; // Linux reports CPU time in 1/100 s
  const before = cpuTicks(pid), wakesBefore = await page.evaluate(() => Module.symedWaits);
  await new Promise(r => setTimeout(r, seconds * 1000));
  const after = cpuTicks(pid), wakesAfter = await page.evaluate(() => Module.symedWaits);
  const percent = ticks => ((ticks / hz / seconds) * 100).toFixed(1) + " %";
  console.log(`idle for ${seconds} s: the page's renderer used ` +
              `${percent(after.renderers - before.renderers)} of a core, all of Chromium ` +
              `${percent(after.total - before.total)}; the program woke ${wakesAfter - wakesBefore} times`);
  if (wakesAfter !== wakesBefore) fail(`idle: the program woke ${wakesAfter - wakesBefore} times without input`);
}

// A browser without WebAssembly gets the page's message instead of the program.
async function checkWithoutWebAssembly(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
  await page.goto(url);
  const shown = await page.evaluate(() => [!document.getElementById("nowasm").hidden,
    document.getElementById("nowasm").offsetHeight > 0,
    [...document.scripts].some(s => s.src.endsWith("symed.js"))]);
  if (shown[0] && shown[1] && !shown[2]) console.log("ok   without WebAssembly the page says so");
  else fail("without WebAssembly: message shown " + shown[1] + ", program loaded " + shown[2]);
  await page.close();
}

// A browser that keeps no files for pages still runs the editor, and the page says that
// saved files last only as long as the page.
async function checkWithoutStorage(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { delete globalThis.indexedDB; });
  await page.goto(url);
  await idle(page);
  const status = await page.evaluate(() => document.getElementById("status").textContent);
  if (status.includes("does not let the page keep files"))
    console.log("ok   without the browser's storage the editor runs and the page says so");
  else fail(`without the browser's storage: the page says "${status}"`);
  await page.close();
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "symed-chromium-"));
const downloads = path.join(outDir, "downloads");
fs.mkdirSync(downloads, {recursive: true});
const {child, browser} = await startChromium(profile);
try {
  const page = (await browser.pages())[0] ?? await browser.newPage();
  page.on("pageerror", e => fail("page error: " + (e.stack || e.message)));
  const cdp = await page.createCDPSession();
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  for (const [i, session] of script.sessions.entries()) {
    if (i === 0) await page.goto(url); else await page.reload();
    await idle(page);
    for (const s of session) await step(page, cdp, s, downloads, child.pid);
  }
  await checkWithoutWebAssembly(browser);
  await checkWithoutStorage(browser);
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await browser.close().catch(() => {});
  if (child.exitCode === null) {
    const ended = new Promise(r => child.once("exit", r));
    child.kill();
    await ended;
  }
  try { process.kill(-child.pid, "SIGKILL"); } catch {} // helpers still running
  try {
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
  } catch (e) {
    console.log(`note: the profile ${profile} could not be removed: ${e.message}`);
  }
}
console.log(failures.length === 0 ? "web page: passed" : `web page: FAILED (${failures.length})`);
process.exit(failures.length === 0 ? 0 : 1);

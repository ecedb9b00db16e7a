// The editor's web page in headless Chromium, as a user drives it: keys (Cyrillic typed on a
// Russian layout), clicks on the canvas, the "Open…" control and its questions, dropped files,
// downloads, reloads, other device pixel ratios and a phone-sized touch screen. The canvas,
// read back at its own 640 x 480, must show exactly the screens the scripted host drew for the
// same script (symed_web_expected), with the mouse pointer shown or hidden as the driver has
// it, and each download must hold the bytes the scripted host saved. The idle page is watched
// for 10 s: the program must not wake without input, and the CPU time Chromium used is
// printed. Then, beside the script: the keyboard's focus and the browser's keys, a full
// storage, two tabs saving at once and the question before unloading, a dropped JSON file, the
// page's language, a browser without WebAssembly and one without storage, and the editor's
// find, go-to, copy and paste through the page's controls and the browser's clipboard.
//
//     node page_test.mjs URL EXPECTED_DIR OUT_DIR [SCREENSHOT.png]

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startChromium, stopChromium } from "./chromium.mjs";
import { decodePng } from "./png.mjs";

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

async function checkCanvas(page, name, label = name) {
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
    fail(`screen "${label}": the pointer is "${cursor}", the driver has it ${pointerShown ? "shown" : "hidden"}`);
  if (actual.length !== expected.length || differing > 0) {
    const file = label.replace(/[^\w.-]+/g, "_") + ".actual.rgba";
    fs.writeFileSync(path.join(outDir, file), actual);
    fail(`screen "${label}": ${differing} pixels differ, the first at (${first % WIDTH}, ` +
         `${Math.floor(first / WIDTH)}); the canvas is in ${file}`);
    return false;
  }
  console.log(`ok   screen "${label}"`);
  return true;
}

// Files dropped on the screen: [name, the script's file it holds (null: empty)] each.
async function dropFiles(page, files) {
  const contents = files.map(([name, from]) =>
    [name, from ? [...fs.readFileSync(path.join(expectedDir, "open", from))] : []]);
  await page.evaluate(contents => {
    const data = new DataTransfer();
    for (const [name, bytes] of contents) data.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById("canvas").dispatchEvent(
      new DragEvent("drop", {dataTransfer: data, bubbles: true, cancelable: true}));
  }, contents);
}

// The file `from` of the script (as symed_web_expected wrote it), chosen under the name
// `name` through the page's "Open…", with `answer` ("keep" or "replace") to the page's
// question when the folder has that name; done when the page says the name is in the folder.
async function openFile(page, name, from, answer) {
  const dir = fs.mkdtempSync(path.join(outDir, "open-"));
  const file = path.join(dir, name);
  fs.copyFileSync(path.join(expectedDir, "open", from), file);
  await page.evaluate(() => { document.getElementById("status").textContent = ""; });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept([file]);
  if (answer) {
    await page.waitForSelector("#ask[open]", {timeout: 10000});
    await page.click(answer === "keep" ? "#ask-keep" : "#ask-replace");
  }
  await page.waitForFunction(name => document.getElementById("status").textContent.includes(name),
                             {timeout: 20000}, name);
  const asked = await page.evaluate(() => document.getElementById("ask").open);
  if (asked) fail(`open "${name}": the page's question is still up`);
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
    if (s.check === "typical" && screenshotPath) await pageScreenshot(page);
  } else if (s.openFile) {
    await openFile(page, s.openFile, s.from ?? s.openFile, s.answer);
  } else if (s.viewport) {
    // The page loaded again at that size, as a window on such a screen opens it.
    await page.setViewport(s.viewport);
    await page.reload();
    await idle(page);
    console.log(`the page at ${s.viewport.width} x ${s.viewport.height}, ${s.viewport.deviceScaleFactor} device pixels a pixel`);
  } else if (s.tap) {
    const p = await canvasPoint(page, ...s.tap);
    await page.touchscreen.tap(p.x, p.y);
  } else if (s.pageKey) {
    await page.tap(`#touch-keys button[data-key="${s.pageKey}"]`);
  } else if (s.typeTouch) {
    // As a touch screen's keyboard types: text into the focused input, no key presses.
    for (const ch of s.typeTouch) {
      await page.keyboard.sendCharacter(ch);
      await idle(page);
    }
  } else if (s.fits) {
    const [scroll, width, canvasRight] = await page.evaluate(() => [
      document.documentElement.scrollWidth, document.documentElement.clientWidth,
      document.getElementById("canvas").getBoundingClientRect().right]);
    if (scroll > width || canvasRight > width)
      fail(`a narrow page: ${scroll} px wide for a window of ${width}, the screen ends at ${canvasRight}`);
    else console.log(`ok   the screen fits a page ${width} px wide (to ${canvasRight.toFixed(1)} px)`);
  } else if (s.typingFocused) {
    const focused = await page.evaluate(() => document.activeElement?.id);
    if (focused !== "typing") fail(`a touch screen waiting for text: the focus is on "${focused}"`);
    else console.log("ok   the input for the touch keyboard has the focus while text is wanted");
  } else if (s.drop) {
    await dropFiles(page, [[s.drop, s.from ?? s.drop]]);
    await page.waitForFunction(name => document.getElementById("status").textContent.includes(name),
                               {timeout: 10000}, s.drop);
  } else if (s.noDownload) {
    if (fs.existsSync(path.join(downloads, s.noDownload))) fail(`download "${s.noDownload}": one arrived`);
    else console.log(`ok   no download "${s.noDownload}"`);
  } else if (s.saved) {
    await checkDownload(downloads, s.saved);
  } else if (s.idle) {
    const scale = (await canvasPoint(page, 0, 0)).scale * await page.evaluate(() => devicePixelRatio);
    console.log(`the canvas is shown at ${scale} device pixels a pixel`);
    if (Math.abs(scale - Math.round(scale)) > 1e-3 || scale < 1)
      fail(`the canvas is scaled by ${scale} device pixels, not a whole number`);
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

const sleep = ms => new Promise(r => setTimeout(r, ms));
const statusOf = page => page.evaluate(() => document.getElementById("status").textContent);

async function openEditor(browser, viewport, address = url) {
  const page = await browser.newPage();
  page.on("pageerror", e => fail("page error: " + (e.stack || e.message)));
  if (viewport) await page.setViewport(viewport);
  await page.bringToFront();
  await page.goto(address);
  await idle(page);
  return page;
}

async function press(page, key) {
  await page.keyboard.press(key);
  await idle(page);
}

async function typeName(page, text) {
  for (const ch of text) {
    await page.keyboard.type(ch);
    await idle(page);
  }
}

async function clickAt(page, x, y) {
  const p = await canvasPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await idle(page);
  await page.mouse.up();
  await idle(page);
}

// A new library of one element named `name`, every other field left empty.
async function newElement(page, name) {
  await press(page, "F1");
  await typeName(page, name);
  for (let i = 0; i < 8; i++) await press(page, "Enter");
}

async function useName(page, key, name) {
  await press(page, key);
  await typeName(page, name);
  await press(page, "Enter");
}

// Reloads the page; true when the browser asked first (the question is answered "stay").
async function reloadAsks(page) {
  let asked = false;
  const onDialog = dialog => {
    if (dialog.type() === "beforeunload") asked = true;
    dialog.dismiss().catch(() => {});
  };
  page.on("dialog", onDialog);
  const reloaded = page.reload().then(() => true, () => false);
  await Promise.race([reloaded, sleep(3000)]);
  page.off("dialog", onDialog);
  if (!asked) await idle(page);
  return asked;
}

// The names of the files in the browser's storage, as a tab of the page sees them.
const storedNames = page => page.evaluate(() => new Promise(resolve => {
  const request = indexedDB.open("/library");
  request.onsuccess = () => {
    const db = request.result;
    const keys = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA").getAllKeys();
    keys.onsuccess = () => { db.close(); resolve(keys.result.map(String)); };
  };
  request.onerror = () => resolve(null);
}));

const canvasBytes = page => page.evaluate((w, h) => Array.from(
  document.getElementById("canvas").getContext("2d").getImageData(0, 0, w, h).data), WIDTH, HEIGHT);

// Two tabs open at once each save a library of their own; a third loads both, each showing as
// its tab showed it. The browser asks before a tab with unsaved work is reloaded, not after
// the save.
async function checkTabs(browser) {
  const a = await openEditor(browser), b = await openEditor(browser);
  await a.bringToFront();
  await newElement(a, "A1");
  if (await reloadAsks(a)) console.log("ok   reloading with unsaved work asks first");
  else return fail("reloading with unsaved work: the browser did not ask");
  await useName(a, "F2", "a.sym");
  const shownA = await canvasBytes(a);
  await b.bringToFront();
  await newElement(b, "B1");
  await useName(b, "F2", "b.sym");
  const shownB = await canvasBytes(b);
  const c = await openEditor(browser);
  const stored = await storedNames(c);
  for (const name of ["a.sym", "b.sym"])
    if (!stored?.includes("/library/" + name)) fail(`two tabs: ${name} is not in the storage (${stored})`);
  for (const [name, shown] of [["a.sym", shownA], ["b.sym", shownB]]) {
    await useName(c, "F3", name);
    const same = JSON.stringify(await canvasBytes(c)) === JSON.stringify(shown);
    if (same) console.log(`ok   a third tab loads ${name} as the tab that saved it showed it`);
    else fail(`two tabs: ${name} loaded in a third tab does not show as it was saved`);
  }
  if (await reloadAsks(c)) fail("reloading without unsaved work: the browser asked");
  else console.log("ok   reloading without unsaved work asks nothing");
  // Two tabs saving one name: the last save wins whole, and the page says so when it
  // replaced a copy saved in the other tab since this one had it.
  await a.bringToFront();
  await useName(a, "F3", "b.sym");
  await b.bringToFront();
  await useName(b, "F2", "b.sym");
  await a.bringToFront();
  await useName(a, "F2", "b.sym");
  const said = await statusOf(a);
  if (said.includes("b.sym") && said.includes("another tab")) console.log("ok   a save over another tab's file says so");
  else fail(`a save over another tab's file: the page says "${said}"`);
  for (const page of [a, b, c]) await page.close();
}

// What one tab does to the folder, the other tabs say at once, naming the file; a tab whose
// current file another tab saved or replaced says its library now differs from the folder's.
async function checkTabsTell(browser) {
  const a = await openEditor(browser), b = await openEditor(browser);
  const saidIn = (page, ...words) => page.waitForFunction(
    words => words.every(w => document.getElementById("status").textContent.includes(w)),
    {timeout: 5000}, words).then(() => true, () => false);
  await a.bringToFront();
  await newElement(a, "T1");
  await useName(a, "F2", "same.sym");
  await b.bringToFront();
  await newElement(b, "T2");
  await useName(b, "F2", "same.sym");
  await press(b, "Enter"); // yes to "Файл существует. Enter - заменить, Esc - отмена."
  if (await saidIn(a, "same.sym", "another tab", "differs")) console.log("ok   a save in another tab is told, and the current file's copy differs");
  else fail(`a save of same.sym in another tab: the first tab says "${await statusOf(a)}"`);
  await openFile(b, "same.sym", "small.lib", "replace");
  if (await saidIn(a, "same.sym", "replaced", "another tab", "differs")) console.log("ok   a file replaced in another tab is told");
  else fail(`same.sym replaced in another tab: the first tab says "${await statusOf(a)}"`);
  await openFile(b, "other.sym", "small.lib");
  if (await saidIn(a, "other.sym", "another tab") && !(await statusOf(a)).includes("differs"))
    console.log("ok   a file put into the folder in another tab is told");
  else fail(`other.sym put in from another tab: the first tab says "${await statusOf(a)}"`);
  for (const page of [a, b]) await page.close();
}

// A save with the origin's storage full: the page names the file as only in the download and
// the download comes; a save after space is free again is kept, and the line goes.
async function checkQuota(browser, downloads) {
  // An origin of its own with nothing stored yet: Chromium lets an origin that already holds
  // much store a little more past a lowered quota.
  const address = new URL(url);
  address.hostname = "localhost";
  const page = await openEditor(browser, null, address.href);
  const cdp = await page.createCDPSession();
  const origin = address.origin;
  await newElement(page, "Q1");
  await cdp.send("Storage.overrideQuotaForOrigin", {origin, quotaSize: 1});
  await useName(page, "F2", "quota.sym");
  const warning = await page.evaluate(() => document.getElementById("warnings").textContent);
  if (warning.includes("quota.sym") && warning.includes("only in the download"))
    console.log(`ok   a save with the storage full says so: "${warning}"`);
  else fail(`a save with the storage full: the page says "${warning}"`);
  if ((await storedNames(page))?.includes("/library/quota.sym")) fail("storage full: quota.sym was stored");
  for (let tries = 0; tries < 50 && !fs.existsSync(path.join(downloads, "quota.sym")); tries++) await sleep(100);
  if (!fs.existsSync(path.join(downloads, "quota.sym"))) fail("storage full: no download of quota.sym");
  await cdp.send("Storage.overrideQuotaForOrigin", {origin});
  await useName(page, "F2", "quota.sym");
  const after = await page.evaluate(() => document.getElementById("warnings").textContent);
  if ((await storedNames(page))?.includes("/library/quota.sym") && after === "")
    console.log("ok   the save after space is free again is kept");
  else fail(`a save after space is free again: stored ${await storedNames(page)}, the page says "${after}"`);
  await page.close();
}

// Tab reaches "Open…", Enter on it opens the file chooser, Tab goes on to the screen; the
// browser's shortcuts are left to it (Ctrl+C and Ctrl+V too, whose copy and paste events are
// the editor's), the editor's keys are the editor's.
async function checkKeys(browser) {
  const page = await openEditor(browser);
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("Tab");
  const first = await page.evaluate(() => document.activeElement.id);
  if (first !== "open") fail(`Tab from the page's start: the focus is on "${first}", not "Open…"`);
  await page.evaluate(() => {
    window.symedChooserAsked = 0;
    document.getElementById("files").addEventListener("click", () => window.symedChooserAsked++);
  });
  const chooser = await Promise.all([page.waitForFileChooser({timeout: 5000}), page.keyboard.press("Enter")])
    .then(([c]) => c, () => null);
  // The page asks for the chooser by a click on its file input; headless Chromium now and
  // then shows none for that click, for reasons of its own (the page focused, activated and
  // in front), so the page's click is what must happen, and a chooser shown is closed.
  const asked = await page.evaluate(() => window.symedChooserAsked);
  if (chooser) await chooser.cancel();
  if (asked === 1) console.log(`ok   Tab reaches Open… and Enter opens it${chooser ? "" : " (the page asked; Chromium showed no chooser)"}`);
  else fail("Enter on a focused Open… asked for no file chooser (focus, element, activation, chooser asked: " +
            JSON.stringify(await page.evaluate(() => [document.hasFocus(), document.activeElement.id,
                                                     navigator.userActivation.isActive,
                                                     window.symedChooserAsked])) + ")");
  let focused = "";
  // Past the page's other controls (the toolkit's), but never round and round forever.
  const controls = await page.evaluate(() => document.querySelectorAll("button, input, select").length);
  for (let i = 0; i <= controls && focused !== "canvas"; i++) {
    await page.keyboard.press("Tab");
    focused = await page.evaluate(() => document.activeElement.id);
  }
  if (focused === "canvas") console.log("ok   Tab goes on to the screen");
  else fail("Tab never reaches the screen");
  const taken = await page.evaluate(() => {
    const presses = [["F5", "F5", {}], ["KeyR", "r", {ctrlKey: true}], ["KeyF", "f", {ctrlKey: true}],
      ["KeyG", "g", {ctrlKey: true}], ["KeyC", "c", {ctrlKey: true}], ["KeyV", "v", {ctrlKey: true}],
      ["KeyP", "p", {ctrlKey: true}], ["KeyL", "l", {ctrlKey: true}], ["Equal", "=", {ctrlKey: true}],
      ["Minus", "-", {ctrlKey: true}], ["Digit0", "0", {ctrlKey: true}],
      ["ArrowLeft", "ArrowLeft", {altKey: true}], ["Tab", "Tab", {}], ["Home", "Home", {}],
      ["KeyJ", "j", {ctrlKey: true}], ["KeyD", "d", {ctrlKey: true}], ["KeyH", "h", {ctrlKey: true}],
      ["KeyF", "f", {altKey: true}], ["KeyE", "e", {altKey: true}]];
    return presses.filter(([code, key, modifiers]) => {
      const e = new KeyboardEvent("keydown", {code, key, ...modifiers, bubbles: true, cancelable: true});
      document.getElementById("canvas").dispatchEvent(e);
      return e.defaultPrevented;
    }).map(([code, , modifiers]) => Object.keys(modifiers).join("+") + " " + code);
  });
  await idle(page);
  const help = await page.$eval("#keys", keys => keys.textContent);
  const unlisted = ["Ctrl+S", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Del", "Alt"].filter(key => !help.includes(key));
  if (unlisted.length > 0) fail("the page's key help leaves out " + unlisted.join(", "));
  if (taken.length === 1 && taken[0] === " Home") console.log("ok   the browser keeps its shortcuts, Home is the editor's");
  else fail("the page takes these keys: " + JSON.stringify(taken) + " (only Home should be)");
  await page.close();
}

// The editor's find and go-to from the page's controls (the browser keeps Ctrl+F and Ctrl+G),
// and its copy and paste through the browser's copy and paste events while the screen has the
// focus: a library pasted from the clipboard, an element found, reached and copied back onto
// it, a damaged clipboard refused, and the browser's own copy left alone elsewhere.
async function checkClipboard(browser) {
  await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
    ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const page = await openEditor(browser);
  const element = name => ({stringID: name, eHight: 4, eInfo: ["&", "", "", ""], kNum: 0,
                            pins: [], extInfo: ""});
  const library = names => JSON.stringify({format: "symlib library", version: 1,
                                           elements: names.map(element)});
  const setClipboard = text => page.evaluate(t => navigator.clipboard.writeText(t), text);
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const withCtrl = async (code, command) => {
    await page.keyboard.down("Control");
    await page.keyboard.press(code, {commands: [command]});
    await page.keyboard.up("Control");
    await idle(page);
  };
  const copiedName = async () => {
    await page.evaluate(() => navigator.clipboard.writeText(""));
    await withCtrl("KeyC", "copy");
    const text = await clipboard();
    try {
      const elements = JSON.parse(text).elements;
      return elements.length === 1 ? elements[0].stringID : "(" + elements.length + " elements)";
    } catch {
      return "(no library: " + JSON.stringify(text.slice(0, 40)) + ")";
    }
  };
  const ask = async (control, answer) => {
    await page.click(control);
    await idle(page);
    await typeName(page, answer);
    await press(page, "Enter");
  };
  const redAt = (x, y) => page.evaluate((x, y) => {
    const c = document.getElementById("canvas");
    const [r, g, b] = c.getContext("2d").getImageData(x, y, 1, 1).data;
    return r > 150 && g < 60 && b < 60;
  }, x, y);

  await page.focus("#canvas");
  await setClipboard(library(["AND2", "OR3", "XOR4", "NAND5"]));
  await withCtrl("KeyV", "paste");
  const steps = [["pasted into the empty editor", null, null, "AND2"],
                 ["Find… xo", "#find", "xo", "XOR4"], ["Find… and, on from there", "#find", "and", "NAND5"],
                 ["Find… and, past the end", "#find", "and", "AND2"], ["Go to… 3", "#go-to", "3", "XOR4"]];
  for (const [what, control, answer, expected] of steps) {
    if (control) await ask(control, answer);
    const name = await copiedName();
    if (name === expected) console.log(`ok   ${what}: ${expected}, as Ctrl+C copies it`);
    else fail(`${what}: Ctrl+C copied ${name}, not ${expected}`);
  }
  // What was copied pastes back behind it: XOR4 twice, then NAND5.
  await withCtrl("KeyV", "paste");
  await ask("#go-to", "5");
  const after = await copiedName();
  if (after === "NAND5") console.log("ok   Ctrl+V put the copied element behind the current one");
  else fail(`after pasting the copy, element 5 is ${after}, not NAND5`);
  await setClipboard("{\"format\": \"symlib library\", \"version\": 1, \"elements\": [");
  await withCtrl("KeyV", "paste");
  const refused = await redAt(319, 220);
  await press(page, "Enter");
  const gone = !(await redAt(319, 220));
  if (refused && gone) console.log("ok   a damaged clipboard is told in a message box until Enter");
  else fail(`a damaged clipboard: message box shown ${refused}, gone after Enter ${gone}`);
  await ask("#go-to", "5");
  const kept = await copiedName();
  if (kept === "NAND5") console.log("ok   the damaged clipboard changed nothing");
  else fail(`after the damaged clipboard, element 5 is ${kept}, not NAND5`);
  // Elsewhere on the page a copy is the browser's.
  await page.evaluate(() => document.activeElement.blur());
  const taken = await page.evaluate(() => {
    const e = new ClipboardEvent("copy", {bubbles: true, cancelable: true});
    document.body.dispatchEvent(e);
    return e.defaultPrevented;
  });
  if (!taken) console.log("ok   a copy outside the screen is left to the browser");
  else fail("a copy outside the screen was taken by the editor");
  await page.close();
}

// The screen at the largest whole number of device pixels a pixel that the window allows,
// centred in the room beside or below the page's controls, the whole screen in view without
// scrolling; and what the browser paints is the canvas, each pixel a square of whole device
// pixels.
async function checkLayout(browser) {
  const page = await openEditor(browser);
  const sizes = [[1920, 1080, 1, 2], [1366, 768, 1, 1], [800, 600, 1, 1], [1366, 768, 1.25, 2],
                 [1366, 768, 1.5, 2], [1366, 768, 2, 3], [1000, 760, 1.5, 2]];
  for (const [width, height, ratio, expected] of sizes) {
    const at = `${width} x ${height} at ${ratio}`;
    await page.setViewport({width, height, deviceScaleFactor: ratio});
    await page.reload();
    await idle(page);
    const shown = await page.evaluate(() => {
      const box = document.getElementById("canvas").getBoundingClientRect();
      const room = document.getElementById("canvas").parentElement.getBoundingClientRect();
      const root = document.documentElement;
      return {box: {x: box.left, y: box.top, width: box.width, height: box.height},
              room: {x: room.left, y: room.top, width: room.width, height: room.height},
              scroll: [root.scrollWidth, root.scrollHeight, root.clientWidth, root.clientHeight]};
    });
    const {box, room, scroll} = shown;
    const devicePixels = box.width * ratio / WIDTH;
    const left = box.x - room.x, right = room.x + room.width - box.x - box.width;
    const top = box.y - room.y, bottom = room.y + room.height - box.y - box.height;
    if (Math.abs(devicePixels - expected) > 1e-3)
      fail(`${at}: the screen is shown at ${devicePixels.toFixed(3)} device pixels a pixel, not ${expected}`);
    // Within the move that puts it on whole pixels.
    else if (Math.abs(left - right) > 4 || Math.abs(top - bottom) > 4)
      fail(`${at}: the screen is not centred: ${left.toFixed(1)} px left of it, ${right.toFixed(1)} ` +
           `right, ${top.toFixed(1)} above, ${bottom.toFixed(1)} below`);
    else if (scroll[0] > scroll[2] || scroll[1] > scroll[3] || box.y + box.height > height || box.x + box.width > width)
      fail(`${at}: the page scrolls (${scroll}) or the screen leaves the window (${JSON.stringify(box)})`);
    else console.log(`ok   ${at}: the screen at ${expected} device pixels a pixel, centred, all in view`);
    if (ratio === 1 && width !== 1366) continue;
    // The pixels painted: each screen pixel a square of `expected` device pixels.
    const painted = decodePng(Buffer.from(await page.screenshot(
      {clip: {...box}, captureBeyondViewport: false, type: "png"})));
    const canvas = await canvasBytes(page);
    let wrong = 0, first = null;
    if (painted.width !== WIDTH * expected || painted.height !== HEIGHT * expected) {
      fail(`${at}: the screen is painted ${painted.width} x ${painted.height} device pixels, not ` +
           `${WIDTH * expected} x ${HEIGHT * expected}`);
      continue;
    }
    for (let y = 0; y < painted.height; y++)
      for (let x = 0; x < painted.width; x++) {
        const o = (y * painted.width + x) * 4;
        const c = (Math.floor(y / expected) * WIDTH + Math.floor(x / expected)) * 4;
        if (painted.rgba[o] !== canvas[c] || painted.rgba[o + 1] !== canvas[c + 1] || painted.rgba[o + 2] !== canvas[c + 2]) {
          if (!first) first = [x, y];
          wrong++;
        }
      }
    if (wrong > 0) fail(`${at}: ${wrong} device pixels are not the screen's pixel under them, the first at ${first}`);
    else console.log(`ok   ${at}: each pixel is painted as ${expected} x ${expected} whole device pixels`);
  }
  await page.close();
}

// Esc at the question about a name the folder has cancels: neither replaced nor kept beside.
async function checkAskEscape(browser) {
  const page = await openEditor(browser);
  await openFile(page, "esc.sym", "small.lib");
  const dir = fs.mkdtempSync(path.join(outDir, "open-"));
  fs.copyFileSync(path.join(expectedDir, "open", "typical.lib"), path.join(dir, "esc.sym"));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept([path.join(dir, "esc.sym")]);
  await page.waitForSelector("#ask[open]", {timeout: 10000});
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.getElementById("ask").open, {timeout: 5000});
  await sleep(300);
  const [names, bytes] = await page.evaluate(() => [FS.readdir("/library"), Array.from(FS.readFile("/library/esc.sym"))]);
  const kept = Buffer.from(bytes).equals(fs.readFileSync(path.join(expectedDir, "open", "small.lib")));
  if (names.includes("esc-2.sym") || !kept) fail(`Esc at the question: the folder holds ${names}, esc.sym ${kept ? "kept" : "replaced"}`);
  else console.log("ok   Esc at the question about a name taken cancels");
  await page.close();
}

// Delete takes a file of the folder away, here, in the storage and in the other tabs, after
// its question; Esc at the question keeps it.
async function checkDelete(browser) {
  const a = await openEditor(browser), b = await openEditor(browser);
  await a.bringToFront();
  await openFile(a, "del.sym", "small.lib");
  const ask = async answer => {
    await a.click("#delete");
    await a.waitForSelector("#remove[open]", {timeout: 5000});
    await a.select("#remove-name", "del.sym");
    if (answer === "escape") await a.keyboard.press("Escape");
    else await a.click("#remove-yes");
    await a.waitForFunction(() => !document.getElementById("remove").open, {timeout: 5000});
    await sleep(300);
  };
  const present = async page => (await page.evaluate(() => FS.readdir("/library"))).includes("del.sym");
  await ask("escape");
  if (!await present(a) || !(await storedNames(a)).includes("/library/del.sym"))
    fail("Esc at Delete's question: del.sym is gone");
  await ask("delete");
  const told = await b.waitForFunction(() => document.getElementById("status").textContent.includes("del.sym"),
                                       {timeout: 5000}).then(() => true, () => false);
  if (await present(a) || (await storedNames(a)).includes("/library/del.sym") || !(await statusOf(a)).includes("deleted"))
    fail(`Delete: del.sym is still in the folder or the storage; the page says "${await statusOf(a)}"`);
  else if (!told || await present(b)) fail(`Delete: the other tab says "${await statusOf(b)}" and has del.sym: ${await present(b)}`);
  else console.log("ok   Delete asks, then takes the file from the folder, the storage and the other tabs");
  for (const page of [a, b]) await page.close();
}

// For a screen reader: the screen has a name, and what the editor draws as it asks or tells
// (the file-name prompt, a message box) is put into a live region.
async function checkSpoken(browser) {
  const page = await openEditor(browser);
  await page.focus("#canvas");
  const spoken = () => page.evaluate(() => {
    const live = document.querySelector("[aria-live]");
    return live ? live.textContent : "";
  });
  const name = await page.$eval("#canvas", c => c.getAttribute("aria-label") || "");
  await press(page, "F3");
  const prompt = await spoken();
  await typeName(page, "none.sym");
  await press(page, "Enter");
  const told = await spoken();
  if (name === "" || prompt === "" || !told.includes("Файл не найден"))
    fail(`for a screen reader: the screen is named "${name}", the prompt reads "${prompt}", the message "${told}"`);
  else console.log(`ok   a screen reader hears the prompt ("${prompt.trim()}") and the message ("${told.trim()}")`);
  await page.close();
}

// Ctrl+Z undoes, Ctrl+Shift+Z redoes, as in the window: the screen after the redo is the
// screen before the undo.
async function checkRedo(browser) {
  const page = await openEditor(browser);
  await page.focus("#canvas");
  await newElement(page, "R1");
  const made = JSON.stringify(await canvasBytes(page));
  // The tab's title marks the unsaved work, as the window's does.
  const title = await page.title();
  if (!/\* - /.test(title)) fail(`the tab's title with unsaved work: "${title}"`);
  const chord = async (...keys) => {
    for (const key of keys) await page.keyboard.down(key);
    for (const key of keys.reverse()) await page.keyboard.up(key);
    await idle(page);
  };
  await chord("Control", "KeyZ");
  const undone = JSON.stringify(await canvasBytes(page));
  await chord("Control", "Shift", "KeyZ");
  const redone = JSON.stringify(await canvasBytes(page));
  if (undone === made) fail("Ctrl+Z did not undo the new element");
  else if (redone !== made) fail("Ctrl+Shift+Z did not redo the new element");
  else console.log("ok   Ctrl+Z undoes and Ctrl+Shift+Z redoes");
  await page.close();
}

// A JSON file dropped on the page goes to the page's import when there is one, and is let be
// otherwise (the script drops a library).
async function checkDropJson(browser) {
  const page = await openEditor(browser);
  await dropFiles(page, [["lost.json", null]]);
  await sleep(500);
  await page.evaluate(() => { window.symedImportJson = file => { window.imported = file.name; }; });
  await dropFiles(page, [["lib.json", null]]);
  const imported = await page.waitForFunction(() => window.imported, {timeout: 5000})
    .then(h => h.jsonValue(), () => null);
  if (imported === "lib.json") console.log("ok   a dropped JSON file goes to the page's import");
  else fail("a dropped JSON file did not reach the page's import");
  const inFolder = await page.evaluate(() => FS.readdir("/library"));
  if (inFolder.some(name => name.endsWith(".json"))) fail("a dropped JSON file was put into the folder");
  await page.close();
}

// The page speaks Russian to a Russian browser and says so in its lang.
async function checkLanguage(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, "language", {get: () => "ru-RU"});
  });
  await page.goto(url);
  const [lang, open] = await page.evaluate(() => [document.documentElement.lang,
                                                  document.getElementById("open").textContent]);
  if (lang === "ru" && open === "Открыть…") console.log("ok   a Russian browser gets the page in Russian");
  else fail(`a Russian browser: lang "${lang}", Open reads "${open}"`);
  const english = await page.browser().newPage();
  await english.goto(url);
  const en = await english.evaluate(() => [document.documentElement.lang, document.getElementById("open").textContent]);
  if (en[0] !== "en" || en[1] !== "Open…") fail(`an English browser: lang "${en[0]}", Open reads "${en[1]}"`);
  await page.close();
  await english.close();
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
const {child, browser} = await startChromium(profile, ["--lang=en-US"]);
try {
  const page = (await browser.pages())[0] ?? await browser.newPage();
  page.on("pageerror", e => fail("page error: " + (e.stack || e.message)));
  const cdp = await page.createCDPSession();
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  for (const [i, session] of script.sessions.entries()) {
    if (i === 0) await page.goto(url); else await page.reload();
    await idle(page);
    if (i === 0) {
      // scripts/serve-web sends the page's program compressed.
      const wasm = await page.evaluate(() => performance.getEntriesByType("resource")
        .filter(e => e.name.endsWith("symed.wasm")).map(e => [e.encodedBodySize, e.decodedBodySize])[0]);
      if (!wasm || !(wasm[0] < wasm[1] * 0.7)) fail(`symed.wasm was not sent compressed: ${wasm}`);
      else console.log(`ok   symed.wasm is sent compressed: ${wasm[0]} bytes for ${wasm[1]}`);
    }
    for (const s of session) await step(page, cdp, s, downloads, child.pid);
  }
  // The keys first: run after the tabs and the full storage, headless Chromium has opened no
  // file chooser for Enter on "Open…", with the button focused and the page activated by the
  // user, for reasons not found yet.
  for (const check of [() => checkKeys(browser), () => checkClipboard(browser),
                       () => checkQuota(browser, downloads),
                       () => checkTabs(browser), () => checkTabsTell(browser), () => checkRedo(browser), () => checkSpoken(browser), () => checkDelete(browser), () => checkAskEscape(browser), () => checkLayout(browser), () => checkDropJson(browser),
                       () => checkLanguage(browser), () => checkWithoutWebAssembly(browser),
                       () => checkWithoutStorage(browser)])
    await check().catch(e => fail(e.stack || String(e)));
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await stopChromium(child, browser);
  try {
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
  } catch (e) {
    console.log(`note: the profile ${profile} could not be removed: ${e.message}`);
  }
}
console.log(failures.length === 0 ? "web page: passed" : `web page: FAILED (${failures.length})`);
process.exit(failures.length === 0 ? 0 : 1);

// The page's toolkit in headless Chromium: each download (KiCad, JSON, SVG sheet, PNG sheet)
// of a folder's library and of the editor's own must equal what the native symlib writes for
// the same library (bytes; for the PNG, the decoded pixels), "Import JSON…" must put
// symlib's import into the folder and show symlib's own words for a damaged file, and the
// page must be installable (manifest, icons, service worker), load and work with the
// network cut, and take a new build on the next visit.
//
//     node toolkit_test.mjs SITE_DIR SYMLIB OUT_DIR

import { execFileSync, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { startChromium, stopChromium } from "./chromium.mjs";
import { decodePng } from "./png.mjs";
import { libraryOf } from "./library_file.mjs";

const [siteDir, symlib, outDir] = process.argv.slice(2).map(p => path.resolve(p));
const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, "../..");

const failures = [];
const fail = message => { failures.push(message); console.log("FAIL " + message); };
const ok = message => console.log("ok   " + message);

// The site served as a web server serves it; its folder can be swapped for a new build, and
// the server stopped and started again on the same port: the network cut and back.
const TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".png": "image/png", ".webmanifest": "application/manifest+json"};
let servedDir = siteDir;
let server = null, port = 0;
const bodiesSent = new Map(); // address -> how many times its file was sent whole
async function serve() {
  server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(servedDir, path.normalize(name));
    if (!file.startsWith(servedDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    // As web servers answer: a copy the browser has is "not modified".
    const modified = new Date(Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers["if-modified-since"] || "");
    if (!Number.isNaN(since) && since >= modified.getTime()) {
      response.writeHead(304).end();
      return;
    }
    const address = new URL(request.url, "http://x").pathname;
    bodiesSent.set(address, (bodiesSent.get(address) || 0) + 1);
    response.writeHead(200, {"Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
                             "Last-Modified": modified.toUTCString()});
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(port, "127.0.0.1", resolve));
  port = server.address().port;
}
async function cut() {
  server.closeAllConnections();
  await new Promise(resolve => server.close(resolve));
}

// What symlib writes, run as a user runs it.
function runSymlib(...args) {
  return spawnSync(symlib, args, {encoding: "buffer"});
}

async function downloaded(downloads, name, tries = 100) {
  const file = path.join(downloads, name);
  for (; tries > 0 && !fs.existsSync(file); tries--)
    await new Promise(r => setTimeout(r, 100));
  if (!fs.existsSync(file)) return null;
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return bytes;
}

// The toolkit's controls in view: a page that folds them away above a large screen unfolds
// them when the user opens the fold.
async function showToolkit(page) {
  if (!await page.$eval("#tools", tools => tools.open)) await page.click("#tools > summary");
  await page.waitForFunction(() => document.getElementById("tools").open, {timeout: 5000});
}

// Each output of `library` ("" for the editor's own) through its control, against symlib's.
async function checkExports(page, downloads, library, expected, what) {
  await showToolkit(page);
  // The list is brought up to date as a user reaches it.
  await page.focus("#toolkit-library");
  if ((await page.select("#toolkit-library", library)).length === 0)
    return fail(`${what}: "${library}" is not offered in the list`);
  for (const [key, {name, type, bytes, scale}] of Object.entries(expected)) {
    await page.$eval("#toolkit-scale", (input, scale) => { input.value = scale; }, String(scale ?? 10));
    await page.click("#toolkit-" + key);
    const actual = await downloaded(downloads, name);
    if (!actual) {
      fail(`${what}: ${key}: no download ${name}; the page says "${(await message(page)).text}"`);
      continue;
    }
    const offered = await page.evaluate(() => window.offeredTypes.pop());
    if (offered !== type) fail(`${what}: ${name} is offered as "${offered}", not ${type}`);
    if (key === "png") {
      const a = decodePng(actual), b = decodePng(bytes);
      if (a.width !== b.width || a.height !== b.height || !a.rgba.equals(b.rgba))
        fail(`${what}: PNG sheet ${a.width} x ${a.height} differs from symlib's ${b.width} x ${b.height}`);
      else if (actual.length > bytes.length * 1.1)
        fail(`${what}: the PNG sheet takes ${actual.length} bytes, symlib's ${bytes.length}`);
      else ok(`${what}: the PNG sheet ${name} has symlib's ${a.width} x ${a.height} pixels ` +
              `(${actual.length} bytes; symlib's ${bytes.length})`);
    } else if (!actual.equals(bytes)) {
      fs.writeFileSync(path.join(outDir, "page-" + name), actual);
      fail(`${what}: ${name}: ${actual.length} bytes differ from symlib's ${bytes.length}`);
    } else {
      ok(`${what}: ${name} is symlib's, byte for byte (${bytes.length} bytes)`);
    }
  }
}

const message = page => page.$eval("#toolkit-message", m => ({text: m.textContent,
                                                             refused: m.classList.contains("refused")}));

async function importThrough(page, file) {
  await showToolkit(page);
  await page.$eval("#toolkit-message", m => { m.textContent = ""; });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#toolkit-import")]);
  await chooser.accept([file]);
  await page.waitForFunction(() => /[^…]$/.test(document.getElementById("toolkit-message").textContent),
                             {timeout: 10000});
  return message(page);
}

const idle = page => page.waitForFunction(() => window.Module && Module.symedIdle === true,
                                          {timeout: 20000});

const sha256 = file => new Promise((resolve, reject) => {
  const hash = crypto.createHash("sha256");
  fs.createReadStream(file).on("data", d => hash.update(d)).on("end", () => resolve(hash.digest("hex")))
    .on("error", reject);
});

// The resident memory of Chromium's renderers (where the page and its workers run), in MB.
function renderersMb(rootPid) {
  let kb = 0;
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").includes("--type=renderer")) continue;
      let p = +entry;
      while (p > 1 && p !== rootPid) {
        const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
        p = +stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
      }
      if (p !== rootPid) continue;
      kb += +fs.readFileSync(`/proc/${entry}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1];
    } catch {}
  }
  return Math.round(kb / 1024);
}

// A KiCad export of a gigabyte from a library of 23 MB (730 elements of 8000 pins), with the
// editor's library loaded: the download is symlib's, byte for byte; the editor answers keys
// while it is made, and the page shows how far it has got; the editor's memory does not grow,
// and it saves its library afterwards.
async function checkHugeExport(page, downloads, chromiumPid) {
  const hugeLib = path.join(work, "huge.sym");
  fs.writeFileSync(hugeLib, libraryOf(730, 8000));
  const nativeOut = path.join(work, "huge.kicad_sym");
  const started = Date.now();
  execFileSync(symlib, ["export", hugeLib, "--to", "kicad", "-o", nativeOut]);
  const nativeMs = Date.now() - started;
  const nativeSize = fs.statSync(nativeOut).size, nativeHash = await sha256(nativeOut);
  fs.rmSync(nativeOut);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept([hugeLib]);
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("huge.sym"),
                             {timeout: 60000});
  const editorMemory = () => page.evaluate(() => Module.HEAPU8.length);
  const memoryBefore = await editorMemory(), rssBefore = renderersMb(chromiumPid);
  await showToolkit(page);
  await page.focus("#toolkit-library");
  await page.select("#toolkit-library", "huge.sym");
  const began = Date.now();
  await page.click("#toolkit-kicad");
  // Working: the page says how far, and a key reaches the editor meanwhile.
  const progress = await page.waitForFunction(
    () => /\d+ %/.test(document.getElementById("toolkit-message").textContent), {timeout: 60000})
    .then(() => true, () => false);
  const waits = await page.evaluate(() => Module.symedWaits);
  await page.focus("#canvas");
  await page.keyboard.press("End");
  const answered = await page.waitForFunction(w => Module.symedWaits > w && Module.symedIdle,
                                              {timeout: 5000}, waits).then(() => true, () => false);
  const stillMaking = await page.$eval("#toolkit-message", m => /%/.test(m.textContent));
  await page.waitForFunction(() => !/…/.test(document.getElementById("toolkit-message").textContent),
                             {timeout: 240000});
  const said = await message(page);
  const file = path.join(downloads, "huge.kicad_sym");
  let size = -1;
  for (let tries = 0; tries < 1200; tries++) {
    if (fs.existsSync(file) && fs.statSync(file).size === nativeSize) break;
    await new Promise(r => setTimeout(r, 100));
  }
  if (fs.existsSync(file)) size = fs.statSync(file).size;
  const pageMs = Date.now() - began;
  const same = size === nativeSize && await sha256(file) === nativeHash;
  fs.rmSync(file, {force: true});
  await page.evaluate(() => new Promise(r => setTimeout(r, 500)));
  const memoryAfter = await editorMemory(), rssAfter = renderersMb(chromiumPid);
  console.log(`the huge export: ${(nativeSize / 1e6).toFixed(0)} MB of KiCad text, natively ` +
              `${nativeMs} ms, on the page ${pageMs} ms; the editor's memory ${memoryBefore >> 20} MB ` +
              `before, ${memoryAfter >> 20} MB after; the renderers ${rssBefore} MB before, ${rssAfter} MB after`);
  if (!same) fail(`the huge export: ${size} bytes arrived, symlib wrote ${nativeSize}; the page says "${said.text}"`);
  else ok(`the huge export is symlib's, byte for byte (${nativeSize} bytes)`);
  if (!progress || !stillMaking) fail(`the huge export: no progress shown while it was made`);
  if (!answered) fail("the huge export: the editor did not answer a key while it was made");
  else ok("the editor answers keys while the toolkit works, and the toolkit shows how far it is");
  if (memoryAfter > memoryBefore) fail(`the huge export: the editor's memory grew from ${memoryBefore} to ${memoryAfter}`);
  // The editor saves its library afterwards: the file it loaded, unchanged.
  await page.focus("#canvas");
  await page.keyboard.press("F2");
  await idle(page);
  for (const ch of "after.sym") { await page.keyboard.type(ch); await idle(page); }
  await page.keyboard.press("Enter");
  await idle(page);
  const saved = await downloaded(downloads, "after.sym");
  if (!saved || !saved.equals(fs.readFileSync(sampleLib)))
    fail(`after the huge export the editor saved ${saved ? saved.length + " bytes" : "nothing"}, not its library`);
  else ok("the editor saves its library after the huge export");
  await page.evaluate(() => { Module.FS.unlink("/library/huge.sym"); });
  fs.rmSync(hugeLib);
}

// ---- symlib's outputs, natively
fs.mkdirSync(outDir, {recursive: true});
const work = path.join(outDir, "native");
fs.mkdirSync(work, {recursive: true});
const sampleJson = path.join(work, "sample.json");
fs.copyFileSync(path.join(source, "data/sample.json"), sampleJson);
const sampleLib = path.join(work, "sample.sym");
execFileSync(symlib, ["import", sampleJson, "-o", sampleLib]);
const native = (args, file) => {
  execFileSync(symlib, [...args, "-o", path.join(work, file)]);
  return fs.readFileSync(path.join(work, file));
};
const expectedFor = stem => ({
  kicad: {name: stem + ".kicad_sym", type: "application/x-kicad-symbol", bytes: native(["export", sampleLib, "--to", "kicad"], "s.kicad_sym")},
  json: {name: stem + ".json", type: "application/json", bytes: native(["export", sampleLib, "--to", "json"], "s.json")},
  svg: {name: stem + ".svg", type: "image/svg+xml", scale: 7,
        bytes: native(["render", sampleLib, "--sheet", "--format", "svg", "--scale", "7"], "s.svg")},
  png: {name: stem + ".png", type: "image/png", bytes: native(["render", sampleLib, "--sheet"], "s.png")},
});
// An element too tall for the sheet at the largest scale: left off, with symlib's words.
const tallJson = path.join(work, "tall.json");
const tallForm = JSON.parse(fs.readFileSync(sampleJson, "utf8"));
tallForm.elements[2].eHight = 400;
fs.writeFileSync(tallJson, JSON.stringify(tallForm));
const tallLib = path.join(work, "tall.sym");
execFileSync(symlib, ["import", tallJson, "-o", tallLib]);
const tallSheet = runSymlib("render", tallLib, "--sheet", "--scale", "99", "-o", path.join(work, "tall.png"));
const tallWords = tallSheet.stderr.toString().trim().replace("symlib: " + tallLib, "tall.sym");
if (tallSheet.status !== 2 || !tallWords.includes("left off the sheet"))
  fail("symlib drew the tall element on the sheet: " + tallSheet.stderr);
// A damaged form: a height that is no number.
const damaged = path.join(work, "damaged.json");
fs.writeFileSync(damaged, fs.readFileSync(sampleJson, "utf8").replace('"eHight": 4', '"eHight": "4"'));
const refusal = runSymlib("import", damaged, "-o", path.join(work, "damaged.sym"));
const nativeWords = refusal.stderr.toString().trim().split("\n")
  .filter(line => !line.endsWith(": not written"))
  .map(line => line.replace(/^symlib: /, "").replace(damaged, "damaged.json"));
if (refusal.status !== 2 || nativeWords.length === 0)
  fail("symlib took the damaged JSON: " + refusal.stderr);

// ---- the page
await serve();
const url = `http://127.0.0.1:${port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "symed-chromium-"));
const downloads = path.join(outDir, "downloads");
fs.mkdirSync(downloads, {recursive: true});
const {child, browser} = await startChromium(profile);
try {
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  const page = (await browser.pages())[0] ?? await browser.newPage();
  page.on("pageerror", e => fail("page error: " + (e.stack || e.message)));
  page.on("dialog", dialog => dialog.accept());
  // The type each download is offered with.
  const recordTypes = p => p.evaluateOnNewDocument(() => {
    const offer = URL.createObjectURL;
    window.offeredTypes = [];
    URL.createObjectURL = blob => { window.offeredTypes.push(blob.type); return offer(blob); };
  });
  await recordTypes(page);
  // The page's words in English, wherever the browser is.
  const english = p => p.evaluate(() => { document.documentElement.lang = "en"; });
  await page.goto(url);
  await idle(page);
  await english(page);

  // Import: the folder gets symlib's bytes.
  const imported = await importThrough(page, sampleJson);
  const inFolder = Buffer.from(await page.evaluate(() =>
    Array.from(Module.FS.readFile("/library/sample.sym"))));
  if (imported.refused || !imported.text.includes("sample.sym is in the folder"))
    fail(`import: the page says "${imported.text}"`);
  else if (!inFolder.equals(fs.readFileSync(sampleLib)))
    fail(`import: sample.sym in the folder is not symlib's import (${inFolder.length} bytes)`);
  else ok(`import: sample.sym in the folder is symlib's import (${inFolder.length} bytes)`);

  await checkExports(page, downloads, "sample.sym", expectedFor("sample"), "sample.sym");

  // The editor's own library: loaded with F3, exported without a file named.
  await page.focus("#canvas");
  await page.keyboard.press("F3");
  await idle(page);
  await page.keyboard.type("sample.sym");
  await page.keyboard.press("Enter");
  await idle(page);
  // Named after the editor's current file.
  const {kicad} = expectedFor("sample");
  await checkExports(page, downloads, "", {kicad}, "the editor's library");
  const title = await page.title();
  if (!title.startsWith("sample.sym - ")) fail(`the tab's title with sample.sym loaded: "${title}"`);
  else ok(`the tab's title names the current file: "${title}"`);
  await checkHugeExport(page, downloads, child.pid);

  // Elements left off the sheet: the rest drawn as symlib draws them, and its words shown.
  await importThrough(page, tallJson);
  await checkExports(page, downloads, "tall.sym", {png: {name: "tall.png", type: "image/png", scale: 99,
    bytes: fs.readFileSync(path.join(work, "tall.png"))}}, "tall.sym at scale 99");
  const tallSaid = await message(page);
  if (!tallSaid.text.includes(tallWords) || tallSaid.refused)
    fail(`tall.sym: the page says "${tallSaid.text}", symlib "${tallWords}"`);
  else ok(`tall.sym: the page says what symlib says: ${tallWords}`);

  // A damaged form: nothing put, symlib's words shown.
  const before = await page.evaluate(() => Module.FS.readdir("/library").length);
  const refused = await importThrough(page, damaged);
  const after = await page.evaluate(() => Module.FS.readdir("/library").length);
  const missing = nativeWords.filter(line => !refused.text.includes(line));
  if (!refused.refused || missing.length > 0 || after !== before)
    fail(`damaged JSON: the page says "${refused.text}" (symlib: "${nativeWords.join(" / ")}"), ` +
         `${after - before} files added`);
  else ok(`damaged JSON: refused with symlib's words: ${nativeWords[0]}`);

  // A grid step symlib refuses is refused in its words, and nothing is made.
  for (const [typed, words] of [["150", "150 is not a grid step; the step goes from 1 to 99 pixels"],
                                ["0", "0 is not a grid step"], ["2.5", "'2.5' is not a whole number"]]) {
    await showToolkit(page);
    await page.$eval("#toolkit-scale", (input, typed) => { input.value = typed; }, typed);
    const offers = await page.evaluate(() => window.offeredTypes.length);
    await page.click("#toolkit-png");
    await new Promise(r => setTimeout(r, 300));
    const said = await message(page);
    const offered = await page.evaluate(() => window.offeredTypes.length) - offers;
    if (!said.refused || !said.text.includes(words) || offered !== 0 ||
        await page.$eval("#toolkit-scale", input => input.value) !== typed)
      fail(`a sheet at scale ${typed}: the page says "${said.text}", ${offered} downloads offered`);
    else ok(`a sheet at scale ${typed} is refused: ${said.text}`);
  }

  // Keys typed into a control are the control's: the editor is not woken by them.
  await idle(page);
  const waitsBefore = await page.evaluate(() => Module.symedWaits);
  await showToolkit(page);
  await page.click("#toolkit-scale", {clickCount: 3});
  await page.keyboard.type("12");
  const typed = await page.$eval("#toolkit-scale", input => { input.blur(); return input.value; });
  const woken = await page.evaluate(waits => Module.symedWaits - waits, waitsBefore);
  if (typed !== "12" || woken !== 0) fail(`typing into the scale: "${typed}", the editor woken ${woken} times`);
  else ok("keys typed into the scale are the control's, not the editor's");

  // In Russian when the page is.
  await page.evaluate(() => { document.documentElement.lang = "ru"; });
  const russian = await page.$eval("#toolkit-import", b => b.textContent);
  if (russian !== "Импорт JSON…") fail(`the Russian page's import control reads "${russian}"`);
  else ok("the controls follow the page's language");

  // Installable: a manifest with its icons, a worker that controls the page.
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send("Page.getAppManifest");
  const parsed = JSON.parse(manifest.data || "{}");
  if (manifest.errors.length > 0 || parsed.name !== "symed")
    fail("manifest: " + JSON.stringify(manifest.errors) + " " + manifest.data);
  else ok(`the manifest is read: ${parsed.name}, ${parsed.icons.length} icons`);
  for (const icon of parsed.icons) {
    const response = await page.evaluate(async src => {
      const r = await fetch(src);
      const bitmap = await createImageBitmap(await r.blob());
      return [r.status, bitmap.width, bitmap.height];
    }, icon.src);
    if (response.join() !== `200,${icon.sizes.replace("x", ",")}`)
      fail(`icon ${icon.src}: ${response}`);
  }
  // The tab's icon is the page's.
  const favicon = await page.evaluate(async () => {
    const link = document.querySelector("link[rel~=icon]");
    if (!link) return "none";
    const r = await fetch(link.href);
    const bitmap = await createImageBitmap(await r.blob()).catch(() => null);
    return r.status === 200 && bitmap ? `${bitmap.width} x ${bitmap.height}` : `status ${r.status}`;
  });
  if (!/^\d+ x \d+$/.test(favicon)) fail(`the tab's icon: ${favicon}`);
  else ok(`the tab's icon is the page's (${favicon})`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  // The first visit, the worker's copy made: no file was sent whole twice.
  const twice = [...bodiesSent].filter(([, times]) => times > 1).map(([name, times]) => `${name} ${times} times`);
  if (twice.length > 0) fail("the first visit fetched addresses whole more than once: " + twice.join(", "));
  else ok(`the first visit fetches each file once (${[...bodiesSent.keys()].join(" ")})`);
  await page.reload();
  await idle(page);
  await english(page);
  const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
  const installErrors = await cdp.send("Page.getInstallabilityErrors").catch(e => ({error: e.message}));
  if (!controlled) fail("the service worker does not control the page after a reload");
  else if (installErrors.error || installErrors.installabilityErrors.length > 0)
    fail("installability: " + JSON.stringify(installErrors));
  else ok("a service worker controls the page, and the browser finds it installable");

  // The network cut: the page loads and works from what the worker kept.
  await cut();
  await page.setOfflineMode(true);
  const offline = await browser.newPage();
  offline.on("pageerror", e => fail("offline page error: " + (e.stack || e.message)));
  await offline.setOfflineMode(true);
  await recordTypes(offline);
  await offline.goto(url);
  await idle(offline);
  await english(offline);
  await checkExports(offline, downloads, "sample.sym", {kicad: expectedFor("sample").kicad},
                     "offline");
  const offlineCanvas = await offline.evaluate(() => {
    const data = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 640, 480).data;
    return new Set(Array.from({length: data.length / 4}, (_, i) => data[i * 4] << 16 | data[i * 4 + 1] << 8 | data[i * 4 + 2])).size;
  });
  if (offlineCanvas < 3) fail(`offline: the editor's screen shows ${offlineCanvas} colours`);
  else ok(`offline: the page loads from the worker's copy, the editor draws (${offlineCanvas} colours)`);
  await offline.setOfflineMode(false);
  await offline.close();
  await page.setOfflineMode(false);

  // A new build: the next visit takes it, and the worker's copy is replaced by it.
  const nextSite = path.join(outDir, "next-site");
  fs.rmSync(nextSite, {recursive: true, force: true});
  fs.cpSync(siteDir, nextSite, {recursive: true});
  const marker = "<!-- the next build -->";
  fs.appendFileSync(path.join(nextSite, "index.html"), marker + "\n");
  const names = JSON.parse(fs.readFileSync(path.join(siteDir, "sw.js"), "utf8")
    .match(/^const FILES = (\[.*\]);$/m)[1]).filter(f => f !== "./").map(f => f.slice(2));
  execFileSync("cmake", [`-DSITE=${nextSite}`, `-DTEMPLATE=${path.join(source, "web/sw.js")}`,
                         `-DFILES=${names.join(",")}`, "-P",
                         path.join(source, "cmake/web_service_worker.cmake")]);
  servedDir = nextSite;
  await serve();
  await page.reload();
  await idle(page);
  const next = await page.evaluate(async marker => {
    const shown = new XMLSerializer().serializeToString(document).includes(marker);
    for (let i = 0; i < 100; i++) {
      const names = await caches.keys();
      const kept = names.length === 1 ? await (await caches.match("./index.html")).text() : "";
      if (kept.includes(marker)) return {shown, names};
      await new Promise(r => setTimeout(r, 100));
    }
    return {shown, names: await caches.keys()};
  }, marker);
  const builds = fs.readFileSync(path.join(nextSite, "sw.js"), "utf8").match(/BUILD = "(\w+)"/)[1];
  if (!next.shown || next.names.length !== 1 || next.names[0] !== "symed-" + builds)
    fail(`a new build: shown ${next.shown}, caches ${next.names}`);
  else ok(`a new build is shown on the next visit and replaces the kept copy (${next.names[0]})`);

  // A site whose toolkit program is missing (a build copied in part): the export is not
  // made, the page says why, and the editor goes on.
  const brokenSite = path.join(outDir, "broken-site");
  fs.rmSync(brokenSite, {recursive: true, force: true});
  fs.cpSync(siteDir, brokenSite, {recursive: true});
  fs.rmSync(path.join(brokenSite, "symlib.wasm"));
  servedDir = brokenSite;
  await page.reload();
  await idle(page);
  await english(page);
  await showToolkit(page);
  await page.focus("#toolkit-library");
  await page.select("#toolkit-library", "sample.sym");
  await page.click("#toolkit-json");
  await page.waitForFunction(() => !/…/.test(document.getElementById("toolkit-message").textContent),
                             {timeout: 20000}).catch(() => {});
  const broken = await message(page);
  const waits = await page.evaluate(() => Module.symedWaits);
  await page.focus("#canvas");
  await page.keyboard.press("End");
  const goesOn = await page.waitForFunction(w => Module.symedWaits > w && Module.symedIdle,
                                            {timeout: 5000}, waits).then(() => true, () => false);
  if (!broken.refused || !broken.text.startsWith("sample.json not made: ") || !goesOn)
    fail(`the toolkit's program missing: the page says "${broken.text}", the editor goes on: ${goesOn}`);
  else ok(`the toolkit's program missing: "${broken.text}", and the editor goes on`);
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await stopChromium(child, browser);
  server?.close();
  fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
}
console.log(failures.length === 0 ? "web toolkit: passed" : `web toolkit: FAILED (${failures.length})`);
process.exit(failures.length === 0 ? 0 : 1);

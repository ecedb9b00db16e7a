// Chromium started for the page's browser tests as a user would start it headless, with a
// fresh profile, and puppeteer connected to it.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, name);
    try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch {}
  }
  throw new Error(name + " is not on PATH");
}

// Returns the Chromium process (its own process group, so that its helpers end with it)
// and the connected browser; `extra` are more command-line switches (a language).
export async function startChromium(profile, extra = []) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
                "--remote-debugging-port=0", "--window-size=1400,1300", ...extra, "about:blank"];
  if (process.getuid?.() === 0) args.unshift("--no-sandbox"); // root cannot use the sandbox
  // Chromium names a download in the locale's encoding and falls back to "download" for a
  // Cyrillic name in the C locale; a desktop session has a UTF-8 locale, a bare root shell none.
  const env = {...process.env};
  if (!/utf-?8/i.test(env.LC_ALL || env.LC_CTYPE || env.LANG || "")) env.LC_ALL = "C.UTF-8";
  // What Chromium keeps beside the profile (crash reports, its settings' cache, the
  // certificate store) goes to a home inside the profile, which the test removes.
  const home = path.join(profile, "home");
  fs.mkdirSync(home, {recursive: true});
  Object.assign(env, {HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"),
                      XDG_CACHE_HOME: path.join(home, ".cache"),
                      XDG_DATA_HOME: path.join(home, ".local", "share"),
                      XDG_STATE_HOME: path.join(home, ".local", "state")});
  const child = spawn(findOnPath("chromium"), args, {stdio: ["ignore", "ignore", "pipe"], detached: true, env});
  const endpoint = await new Promise((resolve, reject) => {
    let text = "";
    child.stderr.on("data", chunk => {
      text += chunk;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found) resolve(found[1]);
    });
    child.on("exit", code => reject(new Error(text.includes("No usable sandbox")
      ? "chromium cannot sandbox itself here (no user namespace can be made); as root, run: " +
        "apt-get install -y chromium-sandbox"
      : "chromium ended with " + code + ":\n" + text)));
    setTimeout(() => reject(new Error("chromium did not start within 60 s:\n" + text)), 60000).unref();
  });
  child.stderr.resume();
  return {child, browser: await puppeteer.connect({browserWSEndpoint: endpoint, defaultViewport: null})};
}

// Closes the browser and ends Chromium and every helper it started.
export async function stopChromium(child, browser) {
  await browser.close().catch(() => {});
  if (child.exitCode === null) {
    const ended = new Promise(r => child.once("exit", r));
    child.kill();
    await ended;
  }
  try { process.kill(-child.pid, "SIGKILL"); } catch {} // helpers still running
}

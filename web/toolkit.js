// The page's toolkit: a library of the folder, or the editor's own, downloaded as KiCad,
// JSON, an SVG sheet or a PNG sheet, and a library imported from its JSON form into the
// folder, all made by symlib's code in a worker of its own (symlib.js), apart from the editor:
// the editor goes on while it works, and whatever the work runs into (out of memory, say)
// leaves the editor and its unsaved work as they were. Also sets up the service worker that
// keeps the page for use offline, and the browser's offer to install it.
"use strict";
(() => {
  const FOLDER = "/library";

  const TEXTS = {
    en: {
      library: "Library",
      editors: "the editor's (as it is now)",
      scale: "Scale of the sheets",
      kicad: "KiCad",
      json: "JSON",
      svg: "SVG sheet",
      png: "PNG sheet",
      importJson: "Import JSON…",
      install: "Install",
      exportsTitle: "Download the library in this form",
      starting: "The editor is still starting; try again in a moment.",
      making: name => `Making ${name}…`,
      madeSoFar: (name, percent) => `Making ${name}… ${percent} %`,
      notMade: (name, reason) => `${name} not made: ${reason}.`,
      noMemory: "the browser gave the work no more memory",
      downloaded: name => `Downloaded ${name}.`,
      imported: name => `${name} is in the folder now. F3 and the name load it.`,
      notImported: name => `${name} was not imported:`,
      unreadable: name => `${name}: the file could not be read.`,
      notWhole: typed => `Scale of the sheets: '${typed}' is not a whole number.`,
      notStep: step => `Scale of the sheets: ${step} is not a grid step; the step goes from ` +
                       `${MIN_SCALE} to ${MAX_SCALE} pixels.`,
    },
    ru: {
      library: "Библиотека",
      editors: "редактора (как сейчас)",
      scale: "Масштаб листов",
      kicad: "KiCad",
      json: "JSON",
      svg: "Лист SVG",
      png: "Лист PNG",
      importJson: "Импорт JSON…",
      install: "Установить",
      exportsTitle: "Скачать библиотеку в этом виде",
      starting: "Редактор ещё запускается; попробуйте через мгновение.",
      making: name => `Готовится ${name}…`,
      madeSoFar: (name, percent) => `Готовится ${name}… ${percent} %`,
      notMade: (name, reason) => `${name} не создан: ${reason}.`,
      noMemory: "браузер не дал работе больше памяти",
      downloaded: name => `Скачан файл ${name}.`,
      imported: name => `${name} теперь в папке. F3 и это имя загружают его.`,
      notImported: name => `${name} не импортирован:`,
      unreadable: name => `${name}: файл не удалось прочитать.`,
      notWhole: typed => `Масштаб листов: «${typed}» — не целое число.`,
      notStep: step => `Масштаб листов: ${step} — не шаг сетки; шаг бывает от ${MIN_SCALE} до ` +
                       `${MAX_SCALE} пикселей.`,
    },
  };
  // The page's language is its root's; until the page sets it, the browser's.
  const language = () =>
    (document.documentElement.lang || navigator.language || "").toLowerCase().startsWith("ru")
      ? "ru" : "en";
  const text = () => TEXTS[language()];

  // The outputs as the program numbers them, with their file names' endings and types.
  const OUTPUTS = [
    {key: "kicad", code: 0, ending: ".kicad_sym", type: "application/x-kicad-symbol"},
    {key: "json", code: 1, ending: ".json", type: "application/json"},
    {key: "svg", code: 2, ending: ".svg", type: "image/svg+xml", sheet: true},
    {key: "png", code: 3, ending: ".png", type: "image/png", sheet: true},
  ];
  const DEFAULT_SCALE = 10, MIN_SCALE = 1, MAX_SCALE = 99; // as symlib render takes it

  const make = (tag, props = {}, ...children) => {
    const element = Object.assign(document.createElement(tag), props);
    element.append(...children);
    return element;
  };

  const style = make("style", {textContent: `
    #toolkit { display: flex; flex-wrap: wrap; gap: 8px 12px; align-items: center;
               margin-bottom: 8px; }
    #toolkit label { display: flex; gap: 6px; align-items: center; }
    #toolkit-scale { width: 4em; }
    #toolkit-message { flex-basis: 100%; white-space: pre-wrap; margin: 0; }
    #toolkit-message:empty { display: none; }
    #toolkit-message.refused { background: #a00; color: #fff; padding: 6px 10px; }`});

  const library = make("select", {id: "toolkit-library"});
  const scale = make("input", {id: "toolkit-scale", type: "number", min: MIN_SCALE,
                               max: MAX_SCALE, step: 1, value: DEFAULT_SCALE});
  const libraryLabel = make("label", {}, make("span"), library);
  const scaleLabel = make("label", {}, make("span"), scale);
  const exportButtons = OUTPUTS.map(output =>
    make("button", {type: "button", id: "toolkit-" + output.key, onclick: async e => {
      releaseFocus(e);
      await exportLibrary(output);
    }}));
  const importButton = make("button", {type: "button", id: "toolkit-import"});
  const importChooser = make("input", {id: "toolkit-import-file", type: "file",
                                       accept: ".json,application/json", hidden: true});
  const installButton = make("button", {type: "button", id: "toolkit-install", hidden: true});
  const message = make("p", {id: "toolkit-message", role: "status"});

  // A click leaves the keys to the editor; a control worked from the keyboard keeps them.
  const releaseFocus = event => { if (event.detail > 0) event.currentTarget.blur(); };

  const say = (lines, refused = false) => {
    message.textContent = lines;
    message.classList.toggle("refused", refused);
  };

  // The work runs in a worker of its own, started for it and ended after it, so that its
  // memory goes with it. Resolves with {made, blob, message} or {failed: reason}; `progress`
  // hears how far long work has got.
  const inWorker = (task, progress) => new Promise(resolve => {
    let worker;
    try {
      worker = new Worker("symlib.js");
    } catch (error) {
      resolve({failed: String(error.message || error)});
      return;
    }
    const end = answer => { worker.terminate(); resolve(answer); };
    worker.onmessage = ({data}) => {
      if (data.progress) progress(data.progress);
      else end(data);
    };
    worker.onerror = event => {
      event.preventDefault();
      end({failed: event.message || "the worker stopped"});
    };
    worker.postMessage(task, [task.bytes.buffer]);
  });
  // The words for why the work stopped: the engine's own, or that memory ran out.
  const stoppedBecause = reason =>
    /OOM|out of memory|enlarge memory|bad_alloc|allocation failed/i.test(reason)
      ? text().noMemory : reason.replace(/^(RuntimeError: )?Aborted\((.*)\)$/, "$2") || "?";

  let busy = false;
  // What is made, said as it goes; one piece of work at a time.
  const working = async (name, task) => {
    if (busy) return null;
    busy = true;
    try {
      say(text().making(name));
      const answer = await inWorker(task, ({done, total}) => {
        if (total > 0) say(text().madeSoFar(name, Math.floor(100 * done / total)));
      });
      if (answer.failed !== undefined) {
        say(text().notMade(name, stoppedBecause(answer.failed)), true);
        return null;
      }
      return answer;
    } finally {
      busy = false;
    }
  };

  const label = () => {
    const t = text();
    libraryLabel.firstChild.textContent = t.library;
    scaleLabel.firstChild.textContent = t.scale;
    OUTPUTS.forEach((output, i) => {
      exportButtons[i].textContent = t[output.key];
      exportButtons[i].title = t.exportsTitle;
    });
    importButton.textContent = t.importJson;
    installButton.textContent = t.install;
    if (library.options.length > 0) library.options[0].textContent = t.editors;
  };

  const fs = () => (window.Module && Module.FS) || null;

  // The library files of the folder, by name; the writer's hidden temporaries left out.
  const folderFiles = () => {
    const FS = fs();
    if (!FS) return [];
    try {
      return FS.readdir(FOLDER).filter(name => !name.startsWith(".") &&
                                               FS.isFile(FS.stat(FOLDER + "/" + name).mode))
        .sort();
    } catch {
      return [];
    }
  };

  // The choice of library: the editor's own first, then the folder's files; the one chosen
  // stays chosen while it is there.
  const listLibraries = () => {
    const chosen = library.value;
    const names = folderFiles();
    library.replaceChildren(make("option", {value: ""}),
                            ...names.map(name => make("option", {value: name, textContent: name})));
    label();
    library.value = names.includes(chosen) ? chosen : "";
  };

  let downloadUrl = null;
  const download = (name, blob) => {
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    make("a", {href: downloadUrl, download: name}).click();
  };

  // The file's name without its last ending; for the editor's own library its current file's,
  // "library" while it has none.
  const stem = name => {
    const file = name !== "" ? name : Module.symedCurrentFile ? Module.symedCurrentFile() : "";
    return file === "" ? "library" : file.replace(/\.[^.]*$/, "") || file;
  };

  // The bytes of the library chosen: the folder's file, or the editor's own as its file would
  // hold it; null when the file cannot be read.
  const libraryBytes = chosen => {
    if (chosen === "") return Module.symedLibraryBytes();
    try {
      return fs().readFile(FOLDER + "/" + chosen);
    } catch {
      return null;
    }
  };

  const exportLibrary = async output => {
    if (!fs() || !Module.symedLibraryBytes) return say(text().starting);
    // The sheet's grid step as symlib render --scale takes it, refused in its words.
    const typed = scale.value.trim();
    const sheetScale = output.sheet ? Number(typed) : DEFAULT_SCALE;
    if (output.sheet && !/^[0-9]+$/.test(typed)) return say(text().notWhole(typed), true);
    if (sheetScale < MIN_SCALE || sheetScale > MAX_SCALE)
      return say(text().notStep(sheetScale), true);
    const chosen = library.value, name = stem(chosen) + output.ending;
    const bytes = libraryBytes(chosen);
    if (!bytes) return say(text().unreadable(chosen), true);
    const result = await working(name, {task: "export", name: chosen || "the editor's library",
                                        output: output.code, scale: sheetScale,
                                        type: output.type, bytes});
    if (!result) return;
    if (!result.made) return say(result.message, true);
    download(name, result.blob);
    say([result.message, text().downloaded(name)].filter(Boolean).join("\n"));
  };

  // The library file of the JSON file `file` (a File), put into the folder under the JSON
  // file's name ending in .sym, as "Open…" puts a file there; a name already in the folder
  // is replaced only if the user says so, else the library goes beside it. Returns the name
  // it was put under, or null when nothing was put.
  const importJson = async file => {
    if (!Module.symedFolder) {
      say(text().starting);
      return null;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      say(text().unreadable(file.name), true);
      return null;
    }
    const name = (file.name.replace(/\.json$/i, "") || "library") + ".sym";
    const result = await working(name, {task: "import", name: file.name, bytes});
    if (!result) return null;
    if (!result.made) {
      say(text().notImported(name) + "\n" + result.message, true);
      return null;
    }
    // Into the folder as "Open…" puts a file there, with its question about a name taken.
    const [done] = await Module.symedFolder.add([new File([result.blob], name)], "imported");
    listLibraries();
    if (!done) return null;
    say(text().imported(done.name));
    return done.name;
  };
  window.symedImportJson = importJson;

  importButton.addEventListener("click", e => { releaseFocus(e); importChooser.click(); });
  importChooser.addEventListener("change", async () => {
    const file = importChooser.files[0];
    importChooser.value = "";
    if (file) await importJson(file);
  });
  library.addEventListener("focus", listLibraries);
  library.addEventListener("pointerdown", listLibraries);
  library.addEventListener("change", () => library.blur());
  scale.addEventListener("change", () => scale.blur());

  // Keys typed into the controls are theirs, not the editor's: the program listens on the
  // whole document, so they are kept from it before they reach the document.
  const panel = document.getElementById("toolkit");
  window.addEventListener("keydown", e => {
    if (panel.contains(e.target) && e.key !== "Tab") e.stopImmediatePropagation();
  }, true);

  // The browser's offer to install the page, shown as a control when it is made.
  let installOffer = null;
  window.addEventListener("beforeinstallprompt", e => {
    e.preventDefault();
    installOffer = e;
    installButton.hidden = false;
  });
  installButton.addEventListener("click", async e => {
    releaseFocus(e);
    if (!installOffer) return;
    installOffer.prompt();
    await installOffer.userChoice.catch(() => null);
    installOffer = null;
    installButton.hidden = true;
  });
  window.addEventListener("appinstalled", () => { installButton.hidden = true; });

  document.head.append(style);
  panel.append(libraryLabel, ...exportButtons, scaleLabel, importButton, importChooser,
               installButton, message);
  listLibraries();
  new MutationObserver(label).observe(document.documentElement,
                                      {attributes: true, attributeFilter: ["lang"]});

  // Kept for use offline; a page opened from a file, or a browser without service workers,
  // runs as before.
  if ("serviceWorker" in navigator && window.isSecureContext)
    navigator.serviceWorker.register("sw.js").catch(e =>
      console.warn("symed: the page cannot be kept for use offline:", e));
})();

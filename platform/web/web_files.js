/* The web page's folder of library files and its copy in the browser's storage (IndexedDB).

   The folder is an ordinary in-memory folder of the program's file system; the storage holds
   one record per file, so that what one tab does touches only the files it names: a save
   stores the one file written, the page's "Open…" the files it added, and only the page's
   Delete removes one, the file the user named. Other tabs of the page share the storage, so the folder is brought
   up to date from it before a file is looked for or written (refresh), the newer copy of a
   file winning. The records keep the layout earlier versions of the page wrote (Emscripten's
   IDBFS: the database named after the folder, a record per path with its time, mode and
   bytes), so that files kept by them are still found.

   What one tab does to the folder (a save, a file put in by "Open…", a drop or the toolkit's
   import) it tells the page's other tabs at once on a BroadcastChannel; they tell their users
   (Module.symedReport("otherTab", {how, name})).

   Every storage operation settles: with a result, with the browser's error, or after a time
   limit; none is waited for forever. What goes wrong is told to the page through
   Module.symedReport(kind, details), which words it. */

Module.symedFolder = (() => {
  const DB_VERSION = 21;
  const STORE = "FILE_DATA";
  const FILE_MODE = 0o100644;
  const TIME_LIMIT_MS = 15000;

  let folder = null;
  let db = null;
  /* Per name, the time of the copy this tab last read from or wrote to the storage. */
  const known = new Map();
  /* Names whose copy in this folder was replaced from the storage because another tab had
     saved the file since: a save of this tab then replaces that tab's work. */
  const changedElsewhere = new Set();

  const report = (kind, details) => { if (Module.symedReport) Module.symedReport(kind, details); };
  /* The other tabs of the page, told of each file this one writes into the folder. */
  let tabs = null;
  const tell = (how, name) => { if (tabs) tabs.postMessage({how, name}); };
  const pathOf = name => folder + "/" + name;

  /* A promise that settles within the time limit, with `onTimeout` if the browser never
     answers. */
  function limited(promise, onTimeout) {
    let timer;
    const late = new Promise(resolve => {
      timer = setTimeout(() => resolve(onTimeout), TIME_LIMIT_MS);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  function openDatabase() {
    return limited(new Promise(resolve => {
      let request;
      try {
        request = indexedDB.open(folder, DB_VERSION);
      } catch (error) {
        console.warn("symed: the browser's storage cannot be opened:", error);
        return resolve(null);
      }
      request.onupgradeneeded = () => {
        const base = request.result;
        const store = base.objectStoreNames.contains(STORE)
          ? request.transaction.objectStore(STORE) : base.createObjectStore(STORE);
        if (!store.indexNames.contains("timestamp"))
          store.createIndex("timestamp", "timestamp", {unique: false});
      };
      request.onsuccess = () => {
        const base = request.result;
        /* Another tab of a newer page may want to change the layout: let it. */
        base.onversionchange = () => { base.close(); db = null; };
        resolve(base);
      };
      request.onerror = () => {
        console.warn("symed: the browser's storage cannot be opened:", request.error);
        resolve(null);
      };
      request.onblocked = () => resolve(null);
    }), null);
  }

  const isName = name => name !== "" && name !== "." && name !== ".." && !name.includes("/");

  function exists(name) {
    try { return FS.isFile(FS.stat(pathOf(name)).mode); } catch (e) { return false; }
  }

  /* The file's time as the storage records it, in milliseconds; -1 when there is none. */
  function localTime(name) {
    try { return FS.stat(pathOf(name)).mtime.getTime(); } catch (e) { return -1; }
  }

  function writeLocal(name, bytes, time) {
    FS.writeFile(pathOf(name), bytes);
    FS.utime(pathOf(name), time, time);
  }

  /* Runs `ask(store, found)` in a read-only transaction; resolves with what it found, or null
     when the storage cannot be read. */
  function read(ask) {
    if (!db) return Promise.resolve(null);
    return limited(new Promise(resolve => {
      let transaction;
      try {
        transaction = db.transaction([STORE], "readonly");
      } catch (error) {
        console.warn("symed: the browser's storage cannot be read:", error);
        return resolve(null);
      }
      const found = [];
      ask(transaction.objectStore(STORE), found);
      transaction.oncomplete = () => resolve(found);
      transaction.onerror = transaction.onabort = () => {
        console.warn("symed: the browser's storage cannot be read:", transaction.error);
        resolve(null);
      };
    }), null);
  }

  /* The name and time of every file of the folder in the storage, from the index of times
     alone: no file's bytes are read. */
  function readTimes() {
    const prefix = folder + "/";
    return read((store, found) => {
      store.index("timestamp").openKeyCursor().onsuccess = event => {
        const cursor = event.target.result;
        if (!cursor) return;
        const key = String(cursor.primaryKey);
        const name = key.slice(prefix.length);
        if (key.startsWith(prefix) && isName(name))
          found.push({name, time: new Date(cursor.key).getTime()});
        cursor.continue();
      };
    });
  }

  /* The stored bytes of the files `names`, with their times. */
  function readFiles(names) {
    return read((store, found) => {
      for (const name of names)
        store.get(pathOf(name)).onsuccess = event => {
          const value = event.target.result;
          if (value && value.contents && FS.isFile(value.mode))
            found.push({name, time: new Date(value.timestamp).getTime(), bytes: value.contents});
        };
    });
  }

  /* Brings the folder up to date from the storage: a file saved in another tab since comes
     in, a copy here that is older than the stored one is replaced by it. Files here that the
     storage lacks stay. False when the storage could not be read. */
  async function refresh() {
    const times = await readTimes();
    if (!times) return false;
    const newer = times.filter(t => localTime(t.name) < t.time).map(t => t.name);
    const records = newer.length > 0 ? await readFiles(newer) : [];
    if (!records) return false;
    for (const record of records) {
      const here = localTime(record.name);
      if (here >= record.time) continue;
      if (here >= 0 && known.get(record.name) !== record.time) changedElsewhere.add(record.name);
      writeLocal(record.name, record.bytes, record.time);
    }
    for (const t of times) if (localTime(t.name) >= t.time) known.set(t.name, t.time);
    return true;
  }

  /* Stores the folder's file `name`: {stored, reason, replacedOther}. */
  function store(name) {
    let bytes, time;
    try {
      bytes = FS.readFile(pathOf(name));
      time = localTime(name);
    } catch (error) {
      return Promise.resolve({stored: false, reason: String(error)});
    }
    if (!db) return Promise.resolve({stored: false, reason: "unavailable"});
    const saved = limited(new Promise(resolve => {
      let transaction;
      try {
        transaction = db.transaction([STORE], "readwrite");
      } catch (error) {
        return resolve({stored: false, reason: error.name || String(error)});
      }
      const records = transaction.objectStore(STORE);
      let replacedOther = changedElsewhere.has(name);
      /* Looked at in the same transaction as it is replaced: a copy stored by another tab
         since this one last saw the file is replaced whole, and the page says so. */
      records.get(pathOf(name)).onsuccess = event => {
        const old = event.target.result;
        if (old && new Date(old.timestamp).getTime() !== known.get(name)) replacedOther = true;
        records.put({timestamp: new Date(time), mode: FILE_MODE, contents: bytes}, pathOf(name));
      };
      transaction.oncomplete = () => {
        known.set(name, time);
        changedElsewhere.delete(name);
        resolve({stored: true, replacedOther});
      };
      transaction.onabort = () => {
        const error = transaction.error;
        console.warn("symed: " + name + " could not be stored in the browser:", error);
        resolve({stored: false, reason: error ? error.name : "aborted"});
      };
    }), {stored: false, reason: "timeout"});
    return saved;
  }

  /* A name for a copy beside `name`: "work-2.sym", "work-3.sym", ... */
  function besideName(name) {
    const dot = name.lastIndexOf(".");
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : "";
    for (let n = 2; ; n++) {
      const candidate = stem + "-" + n + extension;
      if (!exists(candidate)) return candidate;
    }
  }

  return {
    /* Makes the folder and enters it, then fills it from the storage; true when the storage
       can be used. */
    async open(path) {
      folder = path;
      FS.mkdir(folder);
      FS.chdir(folder);
      if (typeof BroadcastChannel === "function") {
        tabs = new BroadcastChannel("symed " + folder);
        tabs.onmessage = ({data}) => {
          if (!data || typeof data.name !== "string" || typeof data.how !== "string") return;
          if (data.how === "deleted" && isName(data.name) && exists(data.name)) {
            FS.unlink(pathOf(data.name));
            known.delete(data.name);
          }
          report("otherTab", {how: data.how, name: data.name});
        };
      }
      if (typeof indexedDB !== "object" || indexedDB === null) return false;
      db = await openDatabase();
      return db !== null && await refresh();
    },

    refresh,
    isName,

    /* After the program saved `name`: stores it and tells the page what became of it. */
    async saved(name) {
      const result = await store(name);
      if (!result.stored) report("storeFailed", {name, reason: result.reason});
      else report(result.replacedOther ? "replacedOther" : "stored", {name});
      if (result.stored) tell("saved", name);
      return result.stored;
    },

    /* The page's Delete: the folder's file `name` removed here and from the storage, and the
       other tabs told. Resolves with "" when done, else why not. */
    async remove(name) {
      if (!isName(name) || !exists(name)) return "no such file";
      if (db) {
        const reason = await limited(new Promise(resolve => {
          let transaction;
          try {
            transaction = db.transaction([STORE], "readwrite");
          } catch (error) {
            return resolve(error.name || String(error));
          }
          transaction.objectStore(STORE).delete(pathOf(name));
          transaction.oncomplete = () => resolve("");
          transaction.onabort = () => resolve(transaction.error ? transaction.error.name : "aborted");
        }), "timeout");
        if (reason !== "") return reason;
      }
      FS.unlink(pathOf(name));
      known.delete(name);
      changedElsewhere.delete(name);
      tell("deleted", name);
      return "";
    },

    /* The names of the folder's files, in order; the writer's hidden temporaries left out. */
    names() {
      return FS.readdir(folder).filter(name => !name.startsWith(".") && exists(name)).sort();
    },

    /* The page's "Open…" (and a drop): the chosen files go into the folder, each asked
       about (Module.symedAsk: "replace" or "keep") when the folder has a file of its name,
       and stored; a file the user cancels at the question is left out. Resolves with what was done, one entry a file: {name, from, replaced,
       stored, reason}. `how` tells the other tabs how the files came: "opened" or "imported". */
    async add(files, how = "opened") {
      await refresh();
      const done = [];
      for (const file of files) {
        const from = String(file.name).split("/").pop(); /* a name, never a path */
        if (!isName(from)) continue;
        const bytes = new Uint8Array(await file.arrayBuffer());
        let name = from, replaced = false;
        if (exists(from)) {
          const answer = Module.symedAsk ? await Module.symedAsk(from) : "keep";
          if (answer === "cancel") continue;
          if (answer === "replace") replaced = true;
          else name = besideName(from);
        }
        writeLocal(name, bytes, Date.now());
        const result = await store(name);
        if (result.stored) tell(replaced ? "replaced" : how, name);
        done.push({name, from, replaced, stored: result.stored, reason: result.reason});
      }
      return done;
    },
  };
})();

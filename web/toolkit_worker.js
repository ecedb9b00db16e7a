/* The page's toolkit worker: symlib's program (web/web_toolkit.cpp) in a worker of its own,
   apart from the editor. It takes one task, a library's (or a JSON text's) bytes with what to
   make of them, and answers with the output as a Blob, kept piece by piece outside the
   module's memory as it is made, and with what symlib has to say; or with why it stopped
   (out of memory, say). The page ends the worker after the answer, and its memory with it.

   Asked:    {task: "export", name, output, scale, type, bytes} or {task: "import", name, bytes}
   Answers:  {progress: {done, total}} while it works, then {made, blob, message} or
             {failed: reason}. */

let pieces = [];
let stopped = "";
const started = new Promise(resolve => { Module.onRuntimeInitialized = resolve; });
Module.symedPiece = bytes => { pieces.push(new Blob([bytes])); };
Module.symedProgress = (done, total) => postMessage({progress: {done, total}});
/* The module stopped: while it starts (its file could not be fetched) no task is run, so the
   answer goes now; the page takes the first answer and ends the worker. */
Module.onAbort = what => {
  stopped = String(what || "");
  postMessage({failed: stopped});
};

/* Said already, by onAbort or the answer; not the page's error. */
addEventListener("unhandledrejection", event => event.preventDefault());

onmessage = async ({data}) => {
  try {
    await started;
    const room = _symed_toolkit_input(data.bytes.length); /* may grow the memory */
    HEAPU8.set(data.bytes, room);
    data.bytes = null;
    const made = data.task === "import"
      ? ccall("symed_toolkit_import", "number", ["string"], [data.name])
      : ccall("symed_toolkit_export", "number", ["string", "number", "number"],
              [data.name, data.output, data.scale]);
    const blob = made ? new Blob(pieces, {type: data.type || ""}) : null;
    pieces = [];
    postMessage({made: made === 1, blob, message: UTF8ToString(_symed_toolkit_message()).trimEnd()});
  } catch (error) {
    pieces = [];
    postMessage({failed: stopped || String(error && error.message || error)});
  }
};

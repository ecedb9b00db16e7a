#include "shell/history.h"

#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "shell/editor.h"

namespace {

// A library from a Load on, through every change, is one document; a save names the file of
// the whole document, so that undoing past a save keeps that name, while undoing a Load
// brings back the document, and the file, before it.
struct LibraryState {
    std::vector<std::uint8_t> bytes; // empty: no elements
    int current;                     // index of celem, -1 with no elements
    std::uint64_t document;
    std::uint64_t serial; // tells states apart; never reused
    bool kept = true;     // false: there was no memory for the bytes, which are empty
};

struct History {
    std::deque<LibraryState> states;
    std::size_t present = 0;
    std::size_t bytes = 0;
    std::size_t bound = kHistoryBytes;
    std::uint64_t nextSerial = 0;
    std::map<std::uint64_t, std::string> files; // of each document, "" for none
    // For each file, the state whose library it holds: the one last loaded from or saved to
    // it. Undoing back to that state leaves nothing unsaved.
    std::map<std::string, std::uint64_t> onDisk;
};

History history;

int indexOf(const CElement* e) {
    int i = 0;
    for (const CElement* at = felem; at != nullptr && at != e; at = at->next)
        ++i;
    return e == nullptr ? -1 : i;
}

// The library as it is now. A library too large for the memory left is not kept: its state
// can be neither compared nor gone back to, and it counts as unsaved.
LibraryState presentLibrary(std::uint64_t document) {
    LibraryState state{{}, indexOf(celem), document, history.nextSerial++};
    try {
        state.bytes = encodeLibrary(maxENum, felem);
    } catch (const std::bad_alloc&) {
        state.kept = false;
    }
    return state;
}

// A state of a new document, that of the file `file`, which holds it.
LibraryState loadedLibrary(const std::string& file) {
    LibraryState state = presentLibrary(history.nextSerial);
    history.files[state.document] = file;
    history.onDisk[file] = state.serial;
    return state;
}

LibraryState& present() {
    return history.states[history.present];
}

// Drops the oldest states while the bound is passed; the present one always stays.
void keepToBound() {
    while (history.bytes > history.bound && history.present > 0) {
        history.bytes -= history.states.front().bytes.size();
        history.states.pop_front();
        --history.present;
    }
}

// Makes `state` the present one; the states that an undo left to be redone are dropped.
void push(LibraryState state) {
    while (history.states.size() > history.present + 1) {
        history.bytes -= history.states.back().bytes.size();
        history.states.pop_back();
    }
    history.bytes += state.bytes.size();
    history.states.push_back(std::move(state));
    history.present = history.states.size() - 1;
    keepToBound();
}

// The editor's library rebuilt from the state at `index`, which becomes the present one.
bool restore(std::size_t index) {
    const LibraryState& state = history.states[index];
    if (!state.kept)
        return false;
    CElement* first = nullptr;
    std::int16_t count = -1;
    if (!state.bytes.empty()) {
        LibraryParse library = parseLibrary(state.bytes);
        if (!library.list)
            return false;
        count = library.count;
        first = library.list.release();
    }
    deleteEInfo(felem);
    felem = celem = first;
    maxENum = count;
    for (int i = 0; i < state.current && celem != nullptr && celem->next != nullptr; ++i)
        celem = celem->next;
    history.present = index;
    return true;
}

// A state of a new document that belongs to `file` but matches no file on disk.
void pushUnsavedDocument(const std::string& file) {
    LibraryState state = presentLibrary(history.nextSerial);
    history.files[state.document] = file;
    push(std::move(state));
}

} // namespace

void resetHistory(std::string file, std::size_t boundBytes) {
    history = History{};
    history.bound = boundBytes;
    push(loadedLibrary(file));
}

void noteCurrentElement() {
    present().current = indexOf(celem);
}

void recordChange() {
    LibraryState next = presentLibrary(present().document);
    if (next.kept && present().kept && next.bytes == present().bytes) {
        present().current = next.current;
        return;
    }
    push(std::move(next));
}

void recordNewLibrary(bool keepFile) {
    pushUnsavedDocument(keepFile ? currentFile() : "");
}

void recordRecovered(const std::string& origin) {
    pushUnsavedDocument(origin);
}

void forgetSavedState() {
    history.onDisk.erase(currentFile());
}

void recordLoad(const std::string& file) {
    push(loadedLibrary(file));
}

void recordSave(const std::string& file) {
    history.files[present().document] = file;
    history.onDisk[file] = present().serial;
}

bool undoChange() {
    if (history.present == 0)
        return false;
    noteCurrentElement();
    return restore(history.present - 1);
}

bool redoChange() {
    if (history.present + 1 >= history.states.size())
        return false;
    noteCurrentElement();
    return restore(history.present + 1);
}

const std::string& currentFile() {
    return history.files[present().document];
}

bool unsavedWork() {
    if (!present().kept)
        return true;
    auto it = history.onDisk.find(currentFile());
    return it == history.onDisk.end() || it->second != present().serial;
}

std::size_t historyStates() {
    return history.states.size();
}

std::size_t historyBytes() {
    return history.bytes;
}

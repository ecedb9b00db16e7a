#include "CLIB/dialogs/library_file.h"

#include <string>
#include <string_view>

#include "CLIB/dialogs/file_dialog.h"
#include "CLIB/format/library_codec.h"
#include "CLIB/format/library_load.h"
#include "IO/text_field.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "platform/files/safe_file.h"
#include "screen/message_box.h"

namespace {

constexpr int kCentred = 1; // placement of the dialog and the message boxes

const char* const kNoData = "Нет данных."_cp866;
const char* const kCannotCreate = "Ошибка создания файла."_cp866;
const char* const kCannotWrite = "Ошибка записи файла."_cp866;
const char* const kNotFound = "Файл не найден."_cp866;
const char* const kDirectory = "Это каталог, а не файл."_cp866;
const char* const kDamaged = "Файл повреждён."_cp866;
const char* const kTooLarge = "Файл слишком велик."_cp866;
const char* const kNoMemory = "Недостаточно памяти."_cp866;
const char* const kReplaceQuestion = "Файл существует. Enter - заменить, Esc - отмена."_cp866;

// What the user is told when a file gives no library.
const char* refusal(LibraryVerdict verdict) {
    switch (verdict) {
    case LibraryVerdict::Missing:
        return kNotFound;
    case LibraryVerdict::TooLarge:
        return kTooLarge;
    case LibraryVerdict::NoMemory:
        return kNoMemory;
    default:
        return kDamaged;
    }
}

// What the user gave as a file name.
enum class NameKind {
    Cancelled, // Esc in the dialog: nothing is done and nothing shown
    Empty,     // Enter at once
    Unusable,  // holds a control code (Ctrl with a letter, the 0 before a function key's
               // code): no file the user meant has that name
    Usable,
};
struct FileName {
    NameKind kind;
    std::string utf8; // the name for the file system, when usable
};

// Sorts a name given in code page 866 (typed) or UTF-8 (from the command line); control codes
// below 32 are the same bytes in both.
FileName sortName(std::string_view name, bool isCp866) {
    if (name.empty())
        return {NameKind::Empty, {}};
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32)
            return {NameKind::Unusable, {}};
    return {NameKind::Usable, isCp866 ? cp866::toUtf8(std::string(name)) : std::string(name)};
}

// Asks for the name and erases the dialog again before anything else is shown. The name is
// the dialog's code page 866 text, for the file system in UTF-8, taken as typed; one the
// host cannot keep is unusable.
FileName askFileName() {
    CLSDialog dialog(kCentred);
    if (dialog.sLen == kFieldCancelled)
        return {NameKind::Cancelled, {}};
    FileName name = sortName(std::string_view(dialog.s, std::size_t(dialog.sLen)), true);
    if (name.kind == NameKind::Usable && !platform::announceFileName(name.utf8))
        return {NameKind::Unusable, {}};
    return name;
}

// Where the name came from: the dialog, or the command line or a drop.
enum class NamedBy { Dialog, Outside };

CElement* loadNamed(std::int16_t& n, CElement* el, const FileName& name,
                    NamedBy by = NamedBy::Dialog) {
    if (name.kind == NameKind::Cancelled)
        return nullptr;
    if (name.kind != NameKind::Usable) {
        CMsgBox(kCentred, kNotFound);
        return nullptr;
    }
    // A directory is no file to be found under that name; a device or a FIFO holds no
    // library either, which is what "damaged" tells the user. The library in memory stays
    // until the new one is whole.
    LibraryLoad library = loadLibraryFile(name.utf8);
    if (library.verdict != LibraryVerdict::Loaded) {
        // A folder handed over from outside is told for what it is; the dialog's name, as
        // ever, is a file that is not there.
        const bool folder = library.directory && by == NamedBy::Outside;
        CMsgBox(kCentred, folder ? kDirectory : refusal(library.verdict));
        return nullptr;
    }
    deleteEInfo(el);
    n = library.parse.count;
    return library.parse.list.release();
}

// A count below 0 says the editor holds no elements, whatever e points to.
bool haveData(int n, const CElement* e) {
    if (e != nullptr && n >= 0)
        return true;
    CMsgBox(kCentred, kNoData);
    return false;
}

BOOL saveNamed(int n, CElement* e, const FileName& name) {
    if (name.kind == NameKind::Cancelled || name.kind == NameKind::Empty)
        return FALSE;
    if (name.kind == NameKind::Unusable) {
        CMsgBox(kCentred, kCannotCreate);
        return FALSE;
    }
    // Encoded straight into the new file, a piece at a time.
    const FileResult result = writeFileAtomically(name.utf8, [n, e](const ByteSink& sink) {
        return encodeLibrary(n, e, sink) ? std::string() : std::string("not written");
    });
    if (result.error == FileError::Create)
        CMsgBox(kCentred, kCannotCreate);
    else if (!result.ok())
        CMsgBox(kCentred, kCannotWrite);
    else if (!platform::announceSavedFile(name.utf8))
        CMsgBox(kCentred, kCannotWrite); // written, but the host could keep it nowhere
    else
        return TRUE;
    return FALSE;
}

} // namespace

const char* noMemoryMessage() {
    return kNoMemory;
}

BOOL SaveToFile(int n, CElement* e, std::string* savedName, const std::string* ownFile) {
    if (!haveData(n, e))
        return FALSE;
    const FileName name = askFileName();
    // The dialog looks the same for a load: a name meant to be loaded is not lost unasked.
    if (ownFile != nullptr && name.kind == NameKind::Usable &&
        isAnotherExistingFile(name.utf8, *ownFile) && !CAskBox(kCentred, kReplaceQuestion))
        return FALSE;
    const BOOL saved = saveNamed(n, e, name);
    if (saved && savedName != nullptr)
        *savedName = name.utf8;
    return saved;
}

BOOL SaveToNamedFile(int n, CElement* e, const std::string& utf8Name) {
    if (!haveData(n, e))
        return FALSE;
    return saveNamed(n, e, sortName(utf8Name, false));
}

CElement* LoadFromFile(std::int16_t& n, CElement* el, std::string* loadedName) {
    const FileName name = askFileName();
    CElement* loaded = loadNamed(n, el, name);
    if (loaded != nullptr && loadedName != nullptr)
        *loadedName = name.utf8;
    return loaded;
}

CElement* LoadFromNamedFile(std::int16_t& n, CElement* el, const char* utf8Name) {
    return loadNamed(n, el, sortName(utf8Name == nullptr ? "" : utf8Name, false), NamedBy::Outside);
}

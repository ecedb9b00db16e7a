#include "CLIB/library_file.h"

#include <cstring>
#include <string>

#include "CLIB/file_dialog.h"
#include "CLIB/library_codec.h"
#include "CLIB/safe_file.h"
#include "platform/cp866.h"
#include "platform/host.h"
#include "screen/message_box.h"

namespace {

constexpr int kCentred = 1; // placement of the dialog and the message boxes

const char* const kNoData = "Нет данных."_cp866;
const char* const kCannotCreate = "Ошибка создания файла."_cp866;
const char* const kCannotWrite = "Ошибка записи файла."_cp866;
const char* const kNotFound = "Файл не найден."_cp866;
const char* const kDamaged = "Файл повреждён."_cp866;

// No library the editor can build comes near this; the bound keeps a name like /dev/zero
// from reading forever. Bytes past it would lie after the last record of any real file.
constexpr std::size_t kMaxLibraryBytes = 64u << 20;

// Asks for the name and erases the dialog again before anything else is shown. The name is
// the dialog's code page 866 text, for the file system in UTF-8, taken as typed.
std::string askFileName() {
    CLSDialog dialog(kCentred);
    return cp866::toUtf8(std::string(dialog.s, strnlen(dialog.s, sizeof dialog.s)));
}

} // namespace

void SaveToFile(int n, CElement* e) {
    // A count below 0 says the editor holds no elements, whatever e points to.
    if (e == nullptr || n < 0) {
        CMsgBox(kCentred, kNoData);
        return;
    }
    const std::string name = askFileName();
    if (name.empty())
        return;
    const FileResult result = writeFileAtomically(name, encodeLibrary(n, e));
    if (result.error == FileError::Create)
        CMsgBox(kCentred, kCannotCreate);
    else if (result.error != FileError::None)
        CMsgBox(kCentred, kCannotWrite);
    else
        platform::announceSavedFile(name);
}

CElement* LoadFromFile(std::int16_t& n, CElement* el) {
    const std::string name = askFileName();
    if (name.empty()) {
        CMsgBox(kCentred, kNotFound);
        return nullptr;
    }
    const FileContents file = readWholeFile(name, kMaxLibraryBytes);
    if (file.error == FileError::CannotOpen) {
        CMsgBox(kCentred, kNotFound);
        return nullptr;
    }
    if (file.error != FileError::None) {
        CMsgBox(kCentred, kDamaged);
        return nullptr;
    }
    const LibraryParse library = parseLibrary(file.bytes);
    if (library.first == nullptr) {
        CMsgBox(kCentred, kDamaged);
        return nullptr;
    }
    deleteEInfo(el);
    n = library.count;
    return library.first;
}

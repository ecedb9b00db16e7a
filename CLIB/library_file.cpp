#include "CLIB/library_file.h"

#include <cstring>
#include <string>

#include "CLIB/file_dialog.h"
#include "CLIB/library_codec.h"
#include "CLIB/safe_file.h"
#include "platform/cp866.h"
#include "screen/message_box.h"

namespace {

constexpr int kCentred = 1; // placement of the dialog and the message boxes

const char* const kNoData = "Нет данных."_cp866;
const char* const kCannotCreate = "Ошибка создания файла."_cp866;
const char* const kCannotWrite = "Ошибка записи файла."_cp866;
const char* const kNotFound = "Файл не найден."_cp866;
const char* const kDamaged = "Файл повреждён."_cp866;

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
}

CElement* LoadFromFile(std::int16_t& n, CElement* el) {
    const std::string name = askFileName();
    if (name.empty()) {
        CMsgBox(kCentred, kNotFound);
        return nullptr;
    }
    // A directory is no file to be found under that name; a device or a FIFO holds no
    // library either, which is what "damaged" tells the user.
    const FileContents file = readWholeFile(name, library_format::kMaxFileBytes);
    const bool directory = file.error == FileError::NotRegular && file.reason == kDirectoryReason;
    if (file.error == FileError::CannotOpen || directory) {
        CMsgBox(kCentred, kNotFound);
        return nullptr;
    }
    if (file.error != FileError::None) {
        CMsgBox(kCentred, kDamaged);
        return nullptr;
    }
    LibraryParse library = parseLibrary(file.bytes);
    if (!library.list) {
        CMsgBox(kCentred, kDamaged);
        return nullptr;
    }
    deleteEInfo(el);
    n = library.count;
    return library.list.release();
}

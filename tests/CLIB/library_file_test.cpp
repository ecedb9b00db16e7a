/*
 * Drives the library save and load dialogs against real files in a scratch directory, with a
 * headless host playing the user. Keystrokes have to be queued before the call under test, because
 * SaveToFile and LoadFromFile take the queued steps while they run and return when their dialog is
 * over. A message box is checked from inside the script, while it is still on the screen, and
 * expectScriptUsedUp then confirms that the calls asked for neither more nor less input than was
 * queued. Counts are the index of the last element: 2 for three elements, 0 for one, -1 for none.
 */
#include "CLIB/dialogs/library_file.h"

#include <cstring>
#include <string_view>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "IO/keyboard_mouse.h"
#include "platform/devices/keyboard.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "support/element_lists.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace fs = std::filesystem;
using platform::keys::Enter;
using platform::keys::Esc;
using testing_support::buildList;
using testing_support::ElementData;
using testing_support::LibraryData;
using testing_support::listData;
using testing_support::readBytes;
using testing_support::writeBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A point of the file-name dialog, (173, 209)-(465, 269), outside every message box.
constexpr int kDialogX = 180, kDialogY = 240;
constexpr int kErased = 9; // what erasing fills with: the background, light blue

// The message box of `message` is up, with the message in it, and a point of the dialog box
// outside it has colour `dialogArea`: erased when the dialog was there, 0 when it never was.
testing::AssertionResult messageShown(std::string_view message, int dialogArea) {
    // The dialog's pixel is tested first, so a dialog left standing or drawn unasked is reported
    // as that and not as a missing message.
    const platform::Framebuffer& fb = platform::activeFramebuffer();
    if (fb.at(kDialogX, kDialogY) != dialogArea)
        return testing::AssertionFailure()
               << "the dialog's area is " << int(fb.at(kDialogX, kDialogY)) << ", not "
               << dialogArea;
    return screen_checks::messageBoxShows(fb, message);
}

// The literals here are UTF-8, while element texts and typed names are CP866 with one byte per
// letter, so Cyrillic text has to pass through this first.
std::string cp(const char* utf8) {
    return cp866::fromUtf8(utf8);
}

// kNum is taken from the pins before they are moved away, so the two agree: two pins give 2. The
// last eInfo text is a Cyrillic letter, which makes a round trip cover a byte above 127 in every
// element.
ElementData element(std::string id, std::int16_t height, std::vector<testing_support::PinData> pins,
                    std::string ext = "") {
    ElementData e;
    e.stringID = std::move(id);
    e.eHight = height;
    e.eInfo = {"&", "1", "", cp("Ж")};
    e.kNum = std::int16_t(pins.size());
    e.pins = std::move(pins);
    e.extInfo = std::move(ext);
    return e;
}

// The elements have 0, 2 and 3 pins, so a reader that gets the length of one record wrong loses
// its place in the next. The middle one also has a Cyrillic name and a non-empty extInfo.
const LibraryData kLibrary = {element("74LS00", 4, {}),
                              element(cp("Триггер"), 8, {{1, 1}, {0, 3}}, "R"),
                              element("DD3", 13, {{1, 10}, {1, 26}, {0, 13}})};

class LibraryFile : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        int gd = DETECT, gm;
        initgraph(&gd, &gm, "");
        // Has to follow initgraph, which sets the drawing state back to its defaults, background
        // included.
        setbkcolor(kErased);
        platform::clearKeyboard();
        initMouse();
        showMouse();
        // Attached last, once the keyboard buffer is empty, so that no leftover key comes before
        // the script.
        platform::attachHost(&host);
    }
    void TearDown() override {
        // The host is a member of the fixture and is destroyed after TearDown, so it is detached
        // here; otherwise the platform would keep a pointer to a dead object.
        platform::attachHost(nullptr);
        platform::clearKeyboard();
        ScratchDirTest::TearDown();
    }

    // Types `name` into the dialog and ends it with Enter.
    platform::HeadlessHost& name(const std::string& cp866Name) {
        // An empty name is Enter alone, with no typing step queued.
        if (!cp866Name.empty())
            host.type(cp866Name);
        return host.key(Enter);
    }
    // The message box must be up with `message`; Enter closes it.
    void expectMessage(const char* message, int dialogArea = kErased) {
        // The lambda runs later, when the script reaches this step during the call under test. It
        // holds `message` as a pointer, so the text must live until then. The count goes up before
        // the check, so a box with the wrong text still counts as seen.
        host.then([this, message, dialogArea] {
                ++messagesSeen;
                EXPECT_TRUE(messageShown(message, dialogArea));
            })
            .key(Enter);
    }
    // Every step was used and nothing waited for more: no message box came up unasked.
    void expectScriptUsedUp(int messages) {
        // Covers the whole script of a test, so it belongs after the last call that takes input. A
        // step left over means a call returned early; a closed host means one asked for more.
        EXPECT_EQ(host.stepsLeft(), 0u);
        EXPECT_FALSE(host.closed()) << "the program waited for input the script did not give";
        EXPECT_EQ(messagesSeen, messages);
    }

    platform::HeadlessHost host;
    int messagesSeen = 0;
};

// --- saving -------------------------------------------------------------------------------

TEST_F(LibraryFile, SaveWritesTheLibraryUnderTheTypedName) {
    ElementList list(buildList(kLibrary));
    name("lib.sym");
    SaveToFile(2, list.get());
    expectScriptUsedUp(0);
    // The list still belongs to the test after a save, so encoding it again gives the bytes
    // expected on disk.
    EXPECT_EQ(readBytes("lib.sym"), encodeLibrary(2, list.get()));
    EXPECT_EQ(testing_support::namesIn(dir), std::set<std::string>{"lib.sym"});
}

TEST_F(LibraryFile, SaveOverAnExistingFileReplacesIt) {
    // The old file is longer than the new one on purpose: if it were overwritten without being
    // cut, 500 bytes would remain. One element without pins takes 46, which is 2 for the count and
    // 44 for the record.
    writeBytes("lib.sym", Bytes(500, 0xAA));
    ElementList list(buildList({kLibrary[0]}));
    name("lib.sym");
    SaveToFile(0, list.get());
    expectScriptUsedUp(0);
    EXPECT_EQ(readBytes("lib.sym").size(), 46u);
}

TEST_F(LibraryFile, SaveWithAnEmptyNameIsCancelledSilently) {
    ElementList list(buildList(kLibrary));
    // Loading answers the same empty name with a "not found" message; saving ends without one.
    name("");
    SaveToFile(2, list.get());
    expectScriptUsedUp(0);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
}

TEST_F(LibraryFile, SaveWithoutElementsSaysNoDataAndAsksForNoName) {
    ElementList list(buildList(kLibrary));
    // No list, or a count that says the editor holds no element.
    const std::pair<int, CElement*> empty[] = {{-1, nullptr}, {0, nullptr}, {-1, list.get()}};
    // Each box is queued just before its own call, and messagesSeen adds up to 3 over the loop.
    // The last pair has a real list, so there the count alone has to stop the save.
    for (auto [count, first] : empty) {
        expectMessage("Нет данных."_cp866, 0); // the dialog was never drawn
        SaveToFile(count, first);
    }
    expectScriptUsedUp(3);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
}

TEST_F(LibraryFile, SaveIntoAMissingDirectoryCannotCreateTheFile) {
    ElementList list(buildList(kLibrary));
    name("nodir/lib.sym");
    expectMessage("Ошибка создания файла."_cp866);
    SaveToFile(2, list.get());
    expectScriptUsedUp(1);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
    EXPECT_EQ(listData(list.get()), kLibrary);
}

TEST_F(LibraryFile, ASaveThatCannotBeWrittenSaysSo) {
    ElementList list(buildList(kLibrary));
    // On Linux this device opens normally and then refuses data with "no space left", so the save
    // gets past creating the file and fails in writing it.
    name("/dev/full");
    expectMessage("Ошибка записи файла."_cp866);
    SaveToFile(2, list.get());
    expectScriptUsedUp(1);
}

TEST_F(LibraryFile, ACyrillicNameGivesAUtf8FileName) {
    ElementList list(buildList(kLibrary));
    name(cp("Библиотека.сим"));
    SaveToFile(2, list.get());
    expectScriptUsedUp(0);
    EXPECT_EQ(testing_support::namesIn(dir), std::set<std::string>{"Библиотека.сим"});
    EXPECT_EQ(readBytes(dir / "Библиотека.сим"), encodeLibrary(2, list.get()));
}

// --- loading ------------------------------------------------------------------------------

TEST_F(LibraryFile, LoadReadsTheLibraryAndFreesTheOldOne) {
    {
        ElementList saved(buildList(kLibrary));
        writeBytes(cp866::toUtf8(cp("Схемы.lib")), encodeLibrary(2, saved.get()));
    }
    // The old list is handed over: the loader frees it (a leak check would catch it not).
    CElement* old = buildList({element("OLD", 1, {{1, 1}})}).release();
    std::int16_t n = 0;
    name(cp("Схемы.lib"));
    // `loaded` takes ownership of the returned list. The count comes back through n, which changes
    // from 0 to the 2 stored in the file.
    ElementList loaded(LoadFromFile(n, old));
    expectScriptUsedUp(0);
    ASSERT_NE(loaded.get(), nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(listData(loaded.get()), kLibrary);
    EXPECT_EQ(loaded.get()->prev, nullptr);
    EXPECT_STREQ(loaded.get()->stringID, "74LS00");
}

TEST_F(LibraryFile, ASavedLibraryLoadsBackThroughTheDialogs) {
    ElementList list(buildList(kLibrary));
    name("round.sym");
    SaveToFile(2, list.get());
    // Starts at a value the file does not hold, so the 2 below can only come from the load. The
    // second name is queued once the first save has used up its own steps.
    std::int16_t n = -1;
    name("round.sym");
    ElementList loaded(LoadFromFile(n, nullptr));
    expectScriptUsedUp(0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(listData(loaded.get()), kLibrary);
}

struct LoadFailure {
    const char* name;
    const char* typed; // the name typed into the dialog
    Bytes file;        // written under "lib.sym" first
    const char* message;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of LoadFailure.
// Without it a failing case would be listed as raw bytes.
void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.name;
}

class LoadFailures : public LibraryFile, public testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailures, ShowTheirMessageAndLeaveTheLibraryAsItWas) {
    const LoadFailure& c = GetParam();
    // lib.sym, the directory and the pipe are made for every case, whichever of them the typed
    // name then picks.
    writeBytes("lib.sym", c.file);
    fs::create_directory("adir");
    // No process opens the pipe for writing, so an ordinary blocking open for reading would wait
    // forever and hang the test.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ElementList current(buildList(kLibrary));
    std::int16_t n = 2;
    name(c.typed);
    expectMessage(c.message);
    // Passed without release(), since a failed load leaves the old list with the caller, while a
    // successful one frees it. The three checks below hold the loader to that: null result, n
    // still 2, list unchanged.
    CElement* result = LoadFromFile(n, current.get());
    expectScriptUsedUp(1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(listData(current.get()), kLibrary);
}

Bytes validFile() {
    ElementList list(buildList(kLibrary));
    return encodeLibrary(2, list.get());
}

// Meant for sizes below the full length, as resize would pad a longer one with zeros. The first
// record ends at byte 46, so cutFile(60) stops 14 bytes into the second.
Bytes cutFile(std::size_t size) {
    Bytes file = validFile();
    file.resize(size);
    return file;
}

// The count is stored low byte first: -1 becomes FF FF and 5 becomes 05 00. The records stay as
// they were, so 5 announces six elements where three follow.
Bytes countFile(int count) {
    Bytes file = validFile();
    file[0] = std::uint8_t(count & 0xFF);
    file[1] = std::uint8_t((count >> 8) & 0xFF);
    return file;
}

// Skips the two count bytes and fills the whole text field, leaving no zero byte in it to end the
// text.
Bytes unterminatedFile() {
    Bytes file = validFile();
    std::memset(file.data() + 2, 'X', 20); // the type name of the first element
    return file;
}

const char* const kNotFound = "Файл не найден."_cp866;
const char* const kDamaged = "Файл повреждён."_cp866;

// Where the typed name is not lib.sym, that file is still valid, so the failure can only come from
// the name. The first three cases have no readable file behind the name; the others reach
// something that cannot be taken as a library.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailures,
    testing::Values(LoadFailure{"EmptyName", "", validFile(), kNotFound},
                    LoadFailure{"MissingFile", "missing.sym", validFile(), kNotFound},
                    LoadFailure{"Directory", "adir", validFile(), kNotFound},
                    // No library either, and read it would never end or never start.
                    LoadFailure{"Device", "/dev/zero", validFile(), kDamaged},
                    LoadFailure{"Fifo", "pipe", validFile(), kDamaged},
                    LoadFailure{"EmptyFile", "lib.sym", {}, kDamaged},
                    LoadFailure{"CutInsideARecord", "lib.sym", cutFile(60), kDamaged},
                    LoadFailure{"CutInsideAPin", "lib.sym", cutFile(2 + 44 + 40 + 6), kDamaged},
                    LoadFailure{"CountMinusOne", "lib.sym", countFile(-1), kDamaged},
                    LoadFailure{"CountBeyondTheData", "lib.sym", countFile(5), kDamaged},
                    LoadFailure{"TextWithoutItsZero", "lib.sym", unterminatedFile(), kDamaged}),
    [](const auto& info) { return std::string(info.param.name); });

// --- names that are no file name --------------------------------------------------------

TEST_F(LibraryFile, EscInTheNameCancelsTheSaveSilently) {
    ElementList list(buildList(kLibrary));
    host.type("lib.sym").key(Esc);
    EXPECT_EQ(SaveToFile(2, list.get()), FALSE);
    expectScriptUsedUp(0);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
    // The background colour here shows that the dialog was drawn and then erased; 0 would mean it
    // never appeared.
    EXPECT_EQ(platform::activeFramebuffer().at(kDialogX, kDialogY), kErased);
}

TEST_F(LibraryFile, EscInTheNameCancelsTheLoadSilently) {
    // The file exists and its name is typed in full, so only Esc keeps it from being loaded.
    writeBytes("lib.sym", validFile());
    ElementList current(buildList({element("KEEP", 1, {})}));
    std::int16_t n = 0;
    host.type("lib.sym").key(Esc);
    EXPECT_EQ(LoadFromFile(n, current.get()), nullptr);
    expectScriptUsedUp(0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(listData(current.get()), LibraryData{element("KEEP", 1, {})});
}

// The window closed while a name was half typed: the name is no answer.
TEST_F(LibraryFile, ACloseInTheSaveDialogWritesNothing) {
    ElementList list(buildList(kLibrary));
    host.type("lib.s").closeWindow();
    EXPECT_EQ(SaveToFile(2, list.get()), FALSE);
    expectScriptUsedUp(0);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
}

TEST_F(LibraryFile, ACloseInTheLoadDialogLoadsNothingAndSaysNothing) {
    // As with Esc, the typed name would load if it were accepted, so the close alone has to
    // prevent it.
    writeBytes("lib.sym", validFile());
    ElementList current(buildList({element("KEEP", 1, {})}));
    std::int16_t n = 0;
    host.type("lib.sym").closeWindow();
    EXPECT_EQ(LoadFromFile(n, current.get()), nullptr);
    expectScriptUsedUp(0);
    EXPECT_EQ(n, 0);
}

// A name that holds a control code, typed or reached through a function key's leading 0,
// which would otherwise cut the name short.
struct ControlName {
    const char* name;
    std::string typed;
    bool thenF1;            // F1 after the text: a 0 and then F1's scan code, ';'
    std::string fileOnDisk; // the name the file system would have been given
};

void PrintTo(const ControlName& c, std::ostream* os) {
    *os << c.name;
}

class ControlNames : public LibraryFile, public testing::WithParamInterface<ControlName> {
  protected:
    void typeName() {
        const ControlName& c = GetParam();
        host.type(c.typed);
        if (c.thenF1)
            host.key(platform::keys::F1);
        host.key(Enter);
    }
};

// The empty directory shows that no file was made under the shortened name either.
TEST_P(ControlNames, SaveCannotCreateTheFile) {
    ElementList list(buildList(kLibrary));
    typeName();
    expectMessage("Ошибка создания файла."_cp866);
    EXPECT_EQ(SaveToFile(2, list.get()), FALSE);
    expectScriptUsedUp(1);
    EXPECT_TRUE(testing_support::namesIn(dir).empty());
}

TEST_P(ControlNames, LoadFindsNoFile) {
    // The file is there under the name the control code would have given.
    writeBytes(GetParam().fileOnDisk, validFile());
    // Kept by the test, because the load is expected to fail and so not to free it.
    ElementList current(buildList(kLibrary));
    std::int16_t n = 2;
    typeName();
    expectMessage(kNotFound);
    EXPECT_EQ(LoadFromFile(n, current.get()), nullptr);
    expectScriptUsedUp(1);
    EXPECT_EQ(listData(current.get()), kLibrary);
}

// The literal is split after \x01 because a hex escape takes in every hex digit that follows:
// "\x01b" would be the single character 0x1B, which is Esc.
INSTANTIATE_TEST_SUITE_P(Names, ControlNames,
                         testing::Values(ControlName{"CtrlA",
                                                     "a\x01"
                                                     "b",
                                                     false,
                                                     "a\x01"
                                                     "b"},
                                         ControlName{"Tab", "a\tb", false, "a\tb"},
                                         ControlName{"FunctionKeyAfterTheName", "lib.sym", true,
                                                     "lib.sym"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a name from the command line ---------------------------------------------------------

TEST_F(LibraryFile, ANamedFileLoadsWithoutTheDialog) {
    // No steps are queued, so any request for input would close the host and fail
    // expectScriptUsedUp.
    writeBytes("lib.sym", validFile());
    std::int16_t n = -1;
    ElementList loaded(LoadFromNamedFile(n, nullptr, "lib.sym"));
    expectScriptUsedUp(0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(listData(loaded.get()), kLibrary);
    EXPECT_EQ(platform::activeFramebuffer().at(kDialogX, kDialogY), 0) << "no dialog drawn";
}

TEST_F(LibraryFile, AMissingNamedFileIsNotFound) {
    std::int16_t n = -1;
    // The box comes up over a screen where no dialog was drawn, hence 0 and not the erased colour.
    expectMessage(kNotFound, 0);
    EXPECT_EQ(LoadFromNamedFile(n, nullptr, "missing.sym"), nullptr);
    expectScriptUsedUp(1);
    EXPECT_EQ(n, -1);
}

} // namespace

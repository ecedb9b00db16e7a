// Ctrl+F and Ctrl+G on the main screen: the box that asks, the element they reach, their
// messages, and Esc or an empty text leaving everything as it was.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using screen_checks::textIs;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::writeBytes;
namespace keys = platform::keys;

// Palette indexes the screen checks compare pixels with, not RGB values.
constexpr int kRed = 4, kYellow = 14, kGreen = 10;
// Screen pixels where the box is expected. kRowTop is the top of its text line, 26 rows below
// kBoxTop, and both boxes are checked against the same row.
constexpr int kBoxLeft = 173, kBoxTop = 209, kBoxRight = 465, kBoxBottom = 269;
constexpr int kRowTop = 235;

// Sets only the name and a height, so the elements of a test library are told apart by name alone.
ElementData element(const std::string& cp866Name) {
    ElementData e;
    e.stringID = cp866Name;
    e.eHight = 4;
    return e;
}

// Numbered from 1: Latin and Cyrillic names in both cases.
const LibraryData kLibrary = {element("К155ЛА3"_cp866), element("74LS00"), element("к155ТМ2"_cp866),
                              element("ЁЛКА"_cp866), element("74ls74")};

std::string currentName() {
    return celem != nullptr ? celem->stringID : "(none)";
}

// Each test starts with kLibrary written to lib.sym. The file is opened only in run(), so a test
// may write another library over it before that.
class Find : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        writeBytes(path("lib.sym"), fileOf(kLibrary));
    }
    // Goes to element `from` (from 1) with → from the first.
    static void startAt(HeadlessHost& host, int from) {
        // Queues from - 1 moves: none for 1, two for 3.
        for (int i = 1; i < from; ++i)
            host.key(keys::Right);
    }
    // The host's keys and steps are only queued until runEditor plays them, so the close must be
    // queued last, and results captured by reference are set only once run() returns.
    void run(HeadlessHost& host) {
        host.close();
        runEditor(host, path("lib.sym").c_str());
    }
};

struct FindCase {
    const char* what;
    int from;
    std::string text; // code page 866
    // Counted from 1, like `from`; the check subtracts 1 to index kLibrary.
    int found;        // the element current after Enter
};
// The search begins after the current element and comes to that one last: "LS" from 2 passes 3 and
// 4 and stops at 5, though 2 holds it too; "лк" from 4 goes round through 5, 1, 2, 3 back to 4.
// The Cyrillic rows cover the uneven case distances of code page 866: к is 0x20 above К, т is 0x50
// above Т, and ё is 1 above Ё.
const FindCase kFindCases[] = {
    {"Latin in the other case", 1, "ls", 2},
    {"on past the current one", 2, "LS", 5},
    {"Cyrillic in the other case", 1, "К155"_cp866, 3},
    {"wraps past the end", 3, "К155"_cp866, 1},
    {"Р to Я in the other case", 1, "тм"_cp866, 3},
    {"Ё and ё", 1, "ёл"_cp866, 4},
    {"the current one alone holds it", 4, "лк"_cp866, 4},
    {"digits", 5, "00", 2},
};

TEST_F(Find, GoesToTheNextElementWhoseNameHoldsTheText) {
    for (const FindCase& c : kFindCases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        std::string at;
        // Starts as the failing value, so a step that never ran cannot pass.
        bool message = true;
        startAt(host, c.from);
        host.key(keys::CtrlF).type(c.text).key(keys::Enter).then([&] {
            at = currentName();
            message = bool(screen_checks::messageBoxUp(platform::activeFramebuffer(), 11));
        });
        run(host);
        EXPECT_EQ(at, kLibrary[std::size_t(c.found - 1)].stringID);
        EXPECT_FALSE(message);
    }
}

TEST_F(Find, TheBoxAsksInTheFileNameDialogsLookAndThePanelShowsTheFoundElement) {
    HeadlessHost host;
    bool box = false, panel = false;
    host.key(keys::CtrlF).type("ls").then([&] {
        // Only the strip above the text row is compared as plain red, since letters would break
        // the fill.
        box = screen_checks::areaIs({kBoxLeft, kBoxTop, kBoxRight, kBoxTop + 20}, kRed) &&
              textIs(kBoxLeft + 7, kRowTop, "Найти: "_cp866, kYellow, kRed) &&
              textIs(kBoxLeft + 64, kRowTop, "ls", kGreen, kRed);
    });
    // Reads the panel's pixels rather than celem, so a move without a redraw fails.
    host.key(keys::Enter).then([&] { panel = textIs(15, 213, "Element ID: 74LS00", 14); });
    run(host);
    EXPECT_TRUE(box);
    EXPECT_TRUE(panel);
}

TEST_F(Find, NothingFoundSaysSoAndKeepsTheElement) {
    HeadlessHost host;
    bool shown = false;
    std::string at;
    // Starting from 3 tells an element that was kept from a jump to the first.
    startAt(host, 3);
    host.key(keys::CtrlF).type("zz").key(keys::Enter).then([&] {
        shown = bool(screen_checks::messageBoxShows("Не найдено."_cp866));
    });
    host.key(keys::Enter).then([&] { at = currentName(); });
    run(host);
    EXPECT_TRUE(shown);
    EXPECT_EQ(at, kLibrary[2].stringID);
}

// Esc, an empty text, and the box of Ctrl+G likewise: nothing moves, nothing is said, and
// the library stays saved.
TEST_F(Find, EscOrAnEmptyTextChangesNothing) {
    // Every list holds at least two keys, as the failure output prints answer[1]. In the last one
    // the typed "l" would lead from 2 to 5 if Esc did not drop it.
    const std::vector<std::vector<std::uint16_t>> answers = {{keys::CtrlF, keys::Esc},
                                                             {keys::CtrlF, keys::Enter},
                                                             {keys::CtrlG, keys::Esc},
                                                             {keys::CtrlG, keys::Enter},
                                                             {keys::CtrlF, 'l', keys::Esc}};
    for (const auto& answer : answers) {
        HeadlessHost host;
        std::string at;
        bool message = true, unsaved = true;
        startAt(host, 2);
        for (std::uint16_t k : answer)
            host.key(k);
        host.then([&] {
            at = currentName();
            message = bool(screen_checks::messageBoxUp(platform::activeFramebuffer(), 11)) ||
                      bool(screen_checks::messageBoxUp(platform::activeFramebuffer(), 20));
            unsaved = changed == TRUE;
        });
        run(host);
        EXPECT_EQ(at, kLibrary[1].stringID) << answer[1];
        EXPECT_FALSE(message) << answer[1];
        EXPECT_FALSE(unsaved) << answer[1];
    }
}

struct GoToCase {
    std::string typed;
    int reached; // 0: "Нет такого элемента.", the element kept
};
// The whole text must be a number from 1 to 5: spaces around it and leading zeros are accepted,
// but "2x" is refused rather than read as 2.
const GoToCase kGoToCases[] = {
    {"4", 4},  {"1", 1},  {"5", 5},     {" 3 ", 3}, {"0", 0},     {"6", 0},
    {"-1", 0}, {"2x", 0}, {"99999", 0}, {"x", 0},   {"00002", 2},
};

TEST_F(Find, CtrlGGoesToTheElementOfTheNumber) {
    for (const GoToCase& c : kGoToCases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        HeadlessHost host;
        std::string at;
        bool box = false, message = false;
        startAt(host, 2);
        host.key(keys::CtrlG).then([&] {
            box = textIs(kBoxLeft + 7, kRowTop, "Номер элемента: "_cp866, kYellow, kRed);
        });
        host.type(c.typed).key(keys::Enter).then([&] {
            message = bool(screen_checks::messageBoxShows("Нет такого элемента."_cp866));
        });
        // Closes the message where one is up; otherwise the key reaches the main screen, which
        // must keep the element just reached.
        host.key(keys::Esc).then([&] { at = currentName(); });
        run(host);
        EXPECT_TRUE(box);
        EXPECT_EQ(message, c.reached == 0);
        // A refused number leaves element 2 current, index 1. "00002" ends there too, and only the
        // missing message tells it apart.
        EXPECT_EQ(at, kLibrary[std::size_t(c.reached == 0 ? 1 : c.reached - 1)].stringID);
    }
}

TEST_F(Find, AnEmptyLibraryHasNoElementsToFindOrReach) {
    for (std::uint16_t key : {keys::CtrlF, keys::CtrlG}) {
        HeadlessHost empty;
        bool shown = false;
        empty.key(key).then(
            [&] { shown = bool(screen_checks::messageBoxShows("Нет элементов."_cp866)); });
        // run() would open lib.sym, so this test closes and starts the editor itself, with no
        // file.
        empty.close();
        runEditor(empty);
        EXPECT_TRUE(shown) << key;
    }
}

// The last of 32 768 elements found from the first, and reached by its number.
TEST_F(Find, TheFullLibrary) {
    // Only the last name differs, so the search has to pass 32 767 elements.
    LibraryData full(32768, element("X"));
    full.back().stringID = "LAST";
    writeBytes(path("lib.sym"), fileOf(full));
    HeadlessHost host;
    std::string found, reached;
    host.key(keys::CtrlF).type("last").key(keys::Enter).then([&] { found = currentName(); });
    // Home leaves the element just found, so that the number has to make the move. 32768 is one
    // more than a signed 16-bit integer holds.
    host.key(keys::Home).key(keys::CtrlG).type("32768").key(keys::Enter).then([&] {
        reached = currentName();
    });
    run(host);
    EXPECT_EQ(found, "LAST");
    EXPECT_EQ(reached, "LAST");
}

} // namespace

// Ctrl+C and Ctrl+V: the current element on the clipboard as the library's JSON form, and
// the clipboard's elements inserted behind the current one, undoable; a clipboard that
// holds no library, a damaged one or too many elements refused in one message, nothing
// changed.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "shell/history.h"
#include "support/element_lists.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::listData;
using testing_support::writeBytes;
namespace keys = platform::keys;

// Sets only the name and the height; a test that needs more fills in the other fields itself.
ElementData element(const std::string& name, std::int16_t height = 4) {
    ElementData e;
    e.stringID = name;
    e.eHight = height;
    return e;
}

// An element with every field used, pins and the additional field among them.
ElementData fullElement() {
    ElementData e = element("К155ТМ2"_cp866, 6);
    e.eInfo = {"T", "&", "", "ЛА"_cp866};
    e.kNum = 3;
    // Each pair is IsInput, then kHight: inputs at 1 and 3, an output at 5. kNum has to equal the
    // number of pairs.
    e.pins = {{1, 1}, {1, 3}, {0, 5}};
    e.extInfo = "RS";
    return e;
}

// The full element stands in the middle, so one Right reaches it from the first element, and a
// paste behind it still has "C" to push back.
const LibraryData kLibrary = {element("A"), fullElement(), element("C")};

// The form as a user would paste it from a file of symlib's, written by hand.
const std::string kTwoElements =
    R"({"format": "symlib library", "version": 1, "elements": [
  {"stringID": "X", "eHight": 5, "eInfo": ["", "", "", ""], "kNum": 1,
   "pins": [{"IsInput": 1, "kHight": 2}], "extInfo": ""},
  {"stringID": "Y", "eHight": 7, "eInfo": ["&", "", "", ""], "kNum": 0, "pins": [],
   "extInfo": "Z"}]})";

// This and yElement are the two elements of kTwoElements as data; a change to the text there has
// to be repeated here.
ElementData xElement() {
    ElementData x = element("X", 5);
    x.kNum = 1;
    x.pins = {{1, 2}};
    return x;
}
ElementData yElement() {
    ElementData y = element("Y", 7);
    y.eInfo = {"&", "", "", ""};
    y.extInfo = "Z";
    return y;
}

// An empty library has no current element, so celem may be null here; "(none)" then makes a
// comparison fail instead of reading through the null pointer.
std::string currentName() {
    return celem != nullptr ? celem->stringID : "(none)";
}

// Gives each test its own lib.sym holding kLibrary. A test queues its keys and steps on a
// HeadlessHost, hands it to run, and compares afterwards what the steps stored in local variables.
class Clipboard : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        writeBytes(path("lib.sym"), fileOf(kLibrary));
    }
    // The close goes in behind everything queued so far, so a test has to add all its steps before
    // calling this.
    void run(HeadlessHost& host) {
        host.close();
        runEditor(host, path("lib.sym").c_str());
    }
};

TEST_F(Clipboard, CopyPutsTheCurrentElementAloneAsTheJsonForm) {
    HeadlessHost host;
    host.clipboard = "before";
    // Starts as true so that the test also fails if the step never runs.
    bool message = true;
    host.key(keys::Right).key(keys::CtrlC).then([&] {
        message = bool(screen_checks::messageBoxUp(platform::activeFramebuffer(), 24));
    });
    run(host);
    EXPECT_FALSE(message);
    // The whole text is compared, with key order, indentation and the final line break. The names
    // are UTF-8 here, while the element itself holds them in code page 866.
    EXPECT_EQ(host.clipboard, R"({
  "format": "symlib library",
  "version": 1,
  "elements": [
    {
      "stringID": "К155ТМ2",
      "eHight": 6,
      "eInfo": ["T", "&", "", "ЛА"],
      "kNum": 3,
      "pins": [
        {"IsInput": 1, "kHight": 1},
        {"IsInput": 1, "kHight": 3},
        {"IsInput": 0, "kHight": 5}
      ],
      "extInfo": "RS"
    }
  ]
}
)");
}

// What one window copies, another pastes: the element whole, behind the current one.
TEST_F(Clipboard, WhatIsCopiedPastesBackWhole) {
    HeadlessHost copying;
    copying.key(keys::Right).key(keys::CtrlC);
    run(copying);
    // The second run loads lib.sym afresh and presses no Right, so the paste lands behind "A", in
    // front of the full element already there.
    HeadlessHost pasting;
    pasting.clipboard = copying.clipboard;
    LibraryData held;
    std::string at;
    // The list and the current element are read in a step, while the editor is still running.
    pasting.key(keys::CtrlV).then([&] {
        held = listData(felem);
        at = currentName();
    });
    run(pasting);
    EXPECT_EQ(held, (LibraryData{element("A"), fullElement(), fullElement(), element("C")}));
    EXPECT_EQ(at, fullElement().stringID);
}

struct PasteCase {
    const char* what;
    int from;             // the current element (from 1), 0 for an empty library
    LibraryData expected; // the library after Ctrl+V
    std::string current;  // its current element
};

TEST_F(Clipboard, PasteInsertsBehindTheCurrentElementAndMarksTheLibraryUnsaved) {
    const PasteCase cases[] = {
        {"behind the first",
         1,
         {element("A"), xElement(), yElement(), fullElement(), element("C")},
         "X"},
        {"behind the last",
         3,
         {element("A"), fullElement(), element("C"), xElement(), yElement()},
         "X"},
        {"into an empty library", 0, {xElement(), yElement()}, "X"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        host.clipboard = kTwoElements;
        LibraryData held;
        std::string at, title;
        int count = 0;
        bool unsaved = false;
        // The editor starts on element 1, so element 3 takes two Rights; for 0 and 1 the loop adds
        // none.
        for (int i = 1; i < c.from; ++i)
            host.key(keys::Right);
        host.key(keys::CtrlV).then([&] {
            held = listData(felem);
            at = currentName();
            // maxENum is the index of the last element, so five elements give 4.
            count = maxENum + 1;
            unsaved = changed == TRUE;
            title = host.title();
        });
        host.close();
        // Without a file name the editor starts with an empty library.
        if (c.from == 0)
            runEditor(host);
        else
            runEditor(host, path("lib.sym").c_str());
        EXPECT_EQ(held, c.expected);
        EXPECT_EQ(at, c.current);
        EXPECT_EQ(count, int(c.expected.size()));
        EXPECT_TRUE(unsaved);
        EXPECT_NE(title.find('*'), std::string::npos) << title;
    }
}

TEST_F(Clipboard, UndoTakesThePasteBackAndRedoBringsItAgain) {
    HeadlessHost host;
    host.clipboard = kTwoElements;
    LibraryData undone, redone;
    std::string undoneAt;
    bool saved = false;
    // Undo has to bring back three things: the list, the current element, which the paste had
    // moved to "X", and the unchanged mark.
    host.key(keys::Right).key(keys::CtrlV).key(keys::CtrlZ).then([&] {
        undone = listData(felem);
        undoneAt = currentName();
        saved = changed == FALSE;
    });
    host.key(keys::CtrlY).then([&] { redone = listData(felem); });
    run(host);
    EXPECT_EQ(undone, kLibrary);
    EXPECT_EQ(undoneAt, fullElement().stringID);
    EXPECT_TRUE(saved);
    EXPECT_EQ(redone,
              (LibraryData{element("A"), fullElement(), xElement(), yElement(), element("C")}));
}

struct RefusedCase {
    const char* what;
    std::string clipboard; // UTF-8
    std::string message;   // code page 866
};

TEST_F(Clipboard, AClipboardWithoutALibraryOrWithAFaultIsRefusedAndChangesNothing) {
    const std::string noLibrary = "В буфере обмена нет элементов библиотеки."_cp866;
    // Text that is no JSON object gets the general message. An object with a fault gets the place
    // of the fault: a path such as $.elements[0].eHight, or line and column when the JSON itself
    // breaks off.
    const RefusedCase cases[] = {
        {"empty", "", noLibrary},
        {"plain text", "74LS00", noLibrary},
        {"a JSON array", "[1, 2]", noLibrary},
        {"a wrong height", R"({"format": "symlib library", "version": 1, "elements": [
            {"stringID": "X", "eHight": "tall", "eInfo": ["", "", "", ""], "kNum": 0,
             "pins": [], "extInfo": ""}]})",
         "Ошибка в буфере обмена: $.elements[0].eHight"_cp866},
        {"no elements", R"({"format": "symlib library", "version": 1, "elements": []})",
         "Ошибка в буфере обмена: $.elements"_cp866},
        {"cut short", kTwoElements.substr(0, 60),
         "Ошибка в буфере обмена: строка 2, столбец 4"_cp866},
        {"another format", R"({"format": "drawing", "version": 1, "elements": []})",
         "Ошибка в буфере обмена: $.format"_cp866},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        host.clipboard = c.clipboard;
        bool shown = false, unsaved = true;
        LibraryData held;
        std::string at;
        host.key(keys::Right).key(keys::CtrlV).then([&] {
            shown = bool(screen_checks::messageBoxShows(c.message));
        });
        // Enter closes the message first; only then are the list, the current element and the mark
        // read, so a change made after the message would show too.
        host.key(keys::Enter).then([&] {
            held = listData(felem);
            at = currentName();
            unsaved = changed == TRUE;
        });
        run(host);
        EXPECT_TRUE(shown);
        EXPECT_EQ(held, kLibrary);
        EXPECT_EQ(at, fullElement().stringID);
        EXPECT_FALSE(unsaved);
    }
}

// A library of 32 767 elements takes one more from the clipboard, not two.
TEST_F(Clipboard, PasteBeyondTheLargestLibraryIsRefused) {
    writeBytes(path("lib.sym"), fileOf(LibraryData(32767, element("F"))));
    // Both pairs must have the same type for the braced list to work in the loop, hence the
    // explicit std::string around the second literal.
    for (const auto& [clipboard, refused] :
         {std::pair{kTwoElements, true},
          std::pair{std::string(R"({"format": "symlib library", "version": 1, "elements": [
            {"stringID": "X", "eHight": 5, "eInfo": ["", "", "", ""], "kNum": 1,
             "pins": [{"IsInput": 1, "kHight": 2}], "extInfo": ""}]})"),
                    false}}) {
        HeadlessHost host;
        host.clipboard = clipboard;
        bool shown = false;
        int count = 0;
        host.key(keys::CtrlV).then([&] {
            shown = bool(
                screen_checks::messageBoxShows("Столько элементов в библиотеку не входит."_cp866));
        });
        // Where the paste is accepted, no box is up to take this Enter, and the count still has to
        // be 32768.
        host.key(keys::Enter).then([&] { count = maxENum + 1; });
        run(host);
        EXPECT_EQ(shown, refused);
        // A refused paste adds neither element: 32767 + 2 is too many, and the one that would fit
        // is not taken alone. At 32768 elements maxENum is 32767, the largest signed 16-bit value.
        EXPECT_EQ(count, refused ? 32767 : 32768);
    }
}

TEST_F(Clipboard, CopyFromAnEmptyLibraryOrToAClipboardThatFailsSaysSo) {
    HeadlessHost empty;
    empty.clipboard = "kept";
    bool noElements = false;
    empty.key(keys::CtrlC).then([&] {
        noElements = bool(screen_checks::messageBoxShows("Нет элементов."_cp866));
    });
    empty.close();
    // Called directly because run would open lib.sym, and this case needs an empty library. No
    // Enter is queued in either half, so the close arrives while the message is still up and
    // runEditor has to return all the same.
    runEditor(empty);
    EXPECT_TRUE(noElements);
    EXPECT_EQ(empty.clipboard, "kept");

    HeadlessHost failing;
    // Makes the host's clipboard fail, so the copy has a current element to write but nowhere to
    // put it.
    failing.clipboardWorks = false;
    bool unavailable = false;
    failing.key(keys::CtrlC).then([&] {
        unavailable = bool(screen_checks::messageBoxShows("Буфер обмена недоступен."_cp866));
    });
    run(failing);
    EXPECT_TRUE(unavailable);
}

} // namespace

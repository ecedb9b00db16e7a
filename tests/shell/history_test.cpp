// The library's current file and Ctrl+S, undo and redo over every command that changes the
// library, Del with its question, the window's title, a dropped file, and the end of a
// session under the editor.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "shell/history.h"
#include "shell/title.h"
#include "support/editor_script.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

namespace fs = std::filesystem;
using platform::HeadlessHost;
using screen_checks::px;
using screen_checks::textIs;
using testing_support::answerEmptyElement;
using testing_support::Bytes;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::readBytes;
using testing_support::writeBytes;
namespace keys = platform::keys;

constexpr std::uint8_t kCtrl = platform::shift_flags::Ctrl;
// Ctrl+Shift+Z is tested as a second way to redo, so the shift state is passed along with the key
// code.
constexpr std::uint8_t kCtrlShift = platform::shift_flags::Ctrl | platform::shift_flags::LeftShift;

// Height 4 marks elements that come from the prepared files. Those entered through
// answerEmptyElement are expected with height 0, which is why the expectations say element("D",
// 0).
ElementData element(const std::string& name, std::int16_t height = 4) {
    ElementData e;
    e.stringID = name;
    e.eHight = height;
    return e;
}

const LibraryData kBase = {element("A"), element("B"), element("C")};
const LibraryData kOther = {element("X", 6), element("Y", 7)};

// The library the editor holds, as its file would be.
Bytes held() {
    // Comparing encoded bytes covers the count, the order and the contents of the elements at
    // once. maxENum is the index of the last element, so an empty library has -1.
    return encodeLibrary(maxENum, felem);
}

std::string currentName() {
    return celem != nullptr ? celem->stringID : "(none)";
}

std::string titled(const std::string& name) {
    return name + " - " + kTitleUtf8;
}

// The info panel shows element `name`, as the pass after a command draws it.
::testing::AssertionResult panelShows(const std::string& name) {
    return textIs(15, 213, "Element ID: " + name, 14);
}

const char* const kDeleteQuestion = "Удалить элемент? Enter - да, Esc - отмена."_cp866;

bool deleteQuestionUp() {
    return screen_checks::messageBoxShows(kDeleteQuestion);
}

// Two libraries on disk and a host for the script. A test queues its whole script first and then
// calls run(), so expectations inside then() are checked while the editor is going.
class History : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // A path longer than the 22 characters the file-name dialog holds.
        library = dir / "libraries" / "logic-and-more.sym";
        fs::create_directory(dir / "libraries");
        writeBytes(library, fileOf(kBase));
        writeBytes(dir / "other.sym", fileOf(kOther));
    }
    void run() {
        // The close is queued last and ends the editor after the script, so no test has to leave
        // it by hand.
        host.close();
        runEditor(host, library.c_str());
    }
    fs::path library;
    HeadlessHost host;
};

TEST_F(History, CtrlSSavesTheOpenedFileWithoutADialog) {
    // The point of the test depends on this: a path that went through the dialog would be cut to
    // 22 characters and end up under another name.
    ASSERT_GT(library.string().size(), 22u);
    host.then([&] {
        EXPECT_EQ(host.title(), titled("logic-and-more.sym"));
        EXPECT_EQ(currentFile(), library.string());
    });
    host.key(keys::Ins);
    answerEmptyElement(host, "D");
    // The star marks unsaved changes and must be gone again once the file is written.
    host.then([&] { EXPECT_EQ(host.title(), titled("logic-and-more.sym*")); })
        .key(keys::CtrlS, kCtrl)
        .then([&] {
            EXPECT_EQ(readBytes(library),
                      fileOf({element("A"), element("B"), element("C"), element("D", 0)}));
            EXPECT_EQ(changed, FALSE);
            EXPECT_EQ(host.title(), titled("logic-and-more.sym"));
        });
    run();
    // Nothing else was written: no file under a cut name, no dialog's leftovers.
    EXPECT_EQ(testing_support::namesIn(dir / "libraries"),
              std::set<std::string>{"logic-and-more.sym"});
    EXPECT_EQ(testing_support::namesIn(dir), (std::set<std::string>{"libraries", "other.sym"}));
}

// New starts a library of its own: the file the editor held before is no longer its file,
// so Ctrl+S asks for a name instead of writing the new library over it. Undo brings back
// the library before New with its file.
TEST_F(History, NewForgetsTheCurrentFile) {
    host.key(keys::F1);
    answerEmptyElement(host, "N");
    host.then([&] {
        EXPECT_EQ(currentFile(), "");
        EXPECT_EQ(host.title(), titled("Без имени*"));
    });
    host.key(keys::CtrlZ, kCtrl).then([&] {
        EXPECT_EQ(currentFile(), library.string());
        EXPECT_EQ(host.title(), titled("logic-and-more.sym"));
        EXPECT_EQ(held(), fileOf(kBase));
    });
    host.key(keys::CtrlY, kCtrl).key(keys::CtrlS, kCtrl).type("fresh.sym").key(keys::Enter);
    host.then([&] {
        EXPECT_EQ(readBytes("fresh.sym"), fileOf({element("N", 0)}));
        EXPECT_EQ(host.title(), titled("fresh.sym"));
    });
    run();
    EXPECT_EQ(readBytes(library), fileOf(kBase));
}

// F2 onto an existing file that is not the library's own asks first; Esc writes nothing.
// The library's own file, under any name that reaches it, is written at once, and a new
// name too. With no file of its own (after New) every existing name asks.
struct SaveCase {
    const char* name;
    bool afterNew;        // F1 and an element N first
    const char* typed;    // into F2's dialog
    bool asks;            // "Файл существует. ..."
    std::uint16_t answer; // to the question, when it asks
    const char* written;  // the file the library went to, "" for none
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveOver : public History, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOver, AsksOnlyBeforeReplacingAnotherFile) {
    const SaveCase& c = GetParam();
    fs::create_symlink(library, dir / "own.sym");
    const Bytes other = readBytes(dir / "other.sym");
    if (c.afterNew) {
        host.key(keys::F1);
        answerEmptyElement(host, "N");
    } else {
        host.key(keys::Del).key(keys::Enter);
    }
    const Bytes work =
        c.afterNew ? fileOf({element("N", 0)}) : fileOf({element("B"), element("C")});
    bool asked = false;
    host.key(keys::F2).type(c.typed).key(keys::Enter).then([&] {
        asked = bool(screen_checks::messageBoxShows(
            "Файл существует. Enter - заменить, Esc - отмена."_cp866));
    });
    if (c.asks)
        host.key(c.answer);
    std::string fileAfter;
    host.then([&] { fileAfter = currentFile(); });
    run();
    EXPECT_EQ(asked, c.asks);
    const std::string written = c.written;
    EXPECT_EQ(readBytes(library), written == "own" ? work : fileOf(kBase));
    EXPECT_EQ(readBytes(dir / "other.sym"), written == "other.sym" ? work : other);
    EXPECT_EQ(fs::exists(dir / "new.sym"), written == "new.sym");
    EXPECT_TRUE(fs::is_symlink(dir / "own.sym"));
    if (written == "own")
        EXPECT_EQ(fileAfter, "own.sym");
    else if (!written.empty())
        EXPECT_EQ(fileAfter, written);
    else
        EXPECT_EQ(fileAfter, c.afterNew ? "" : library.string());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveOver,
    testing::Values(SaveCase{"AnotherFileEscKeepsIt", false, "other.sym", true, keys::Esc, ""},
                    SaveCase{"AnotherFileEnterReplacesIt", false, "other.sym", true, keys::Enter,
                             "other.sym"},
                    SaveCase{"TheOwnFileByALinkAsksNothing", false, "own.sym", false, 0, "own"},
                    SaveCase{"ANewNameAsksNothing", false, "new.sym", false, 0, "new.sym"},
                    SaveCase{"AfterNewTheFormerFileAsks", true, "own.sym", true, keys::Esc, ""},
                    SaveCase{"AfterNewANewNameAsksNothing", true, "new.sym", false, 0, "new.sym"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(History, CtrlSWithoutAFileAsksForANameOnceThenSavesThere) {
    host.key(keys::Ins);
    answerEmptyElement(host, "N");
    // With no file behind the library the title shows a placeholder name, and the star because an
    // element was inserted.
    host.then([&] { EXPECT_EQ(host.title(), titled("Без имени*")); })
        .key(keys::CtrlS, kCtrl)
        .type("new.sym")
        .key(keys::Enter)
        .then([&] {
            EXPECT_EQ(readBytes("new.sym"), fileOf({element("N", 0)}));
            EXPECT_EQ(host.title(), titled("new.sym"));
        })
        .key(keys::Ins);
    answerEmptyElement(host, "M");
    // No dialog this time: the save goes straight to new.sym.
    host.key(keys::CtrlS, kCtrl).then([&] {
        EXPECT_EQ(readBytes("new.sym"), fileOf({element("N", 0), element("M", 0)}));
        EXPECT_EQ(changed, FALSE);
    });
    // run() is not used because it would open the prepared library; this session has to start
    // without a file.
    host.close();
    runEditor(host);
    EXPECT_EQ(host.titles().front(), kTitleUtf8);
}

TEST_F(History, LoadAndSaveMakeTheCurrentFile) {
    // F3 loads other.sym, which Ctrl+S then writes back; F2 to a new name moves it there.
    host.key(keys::F3).type("other.sym").key(keys::Enter).key(keys::Ins);
    answerEmptyElement(host, "Z");
    host.key(keys::CtrlS, kCtrl)
        .then([&] {
            EXPECT_EQ(readBytes(dir / "other.sym"),
                      fileOf({element("X", 6), element("Y", 7), element("Z", 0)}));
            // The library opened at the start must stay as it was, since loading made other.sym
            // the target of Ctrl+S.
            EXPECT_EQ(readBytes(library), fileOf(kBase));
        })
        .key(keys::F2)
        .type("copy.sym")
        .key(keys::Enter)
        .key(keys::Del)
        .key(keys::Enter)
        .key(keys::CtrlS, kCtrl)
        .then([&] {
            // After F2 the deletion of "Z" is saved to copy.sym alone, while other.sym keeps the
            // three elements it had.
            EXPECT_EQ(currentFile(), "copy.sym");
            EXPECT_EQ(readBytes("copy.sym"), fileOf({element("X", 6), element("Y", 7)}));
            EXPECT_EQ(readBytes("other.sym"),
                      fileOf({element("X", 6), element("Y", 7), element("Z", 0)}));
        });
    run();
}

TEST_F(History, CtrlSReportsAFailedSaveAsF2Does) {
    host.key(keys::Del).key(keys::Enter).then([&] {
        fs::permissions(dir / "libraries", fs::perms::owner_read | fs::perms::owner_exec);
    });
    host.key(keys::CtrlS, kCtrl).then([&] {
        if (::geteuid() == 0)
            return; // root writes anyway
        EXPECT_TRUE(screen_checks::messageBoxShows("Ошибка создания файла."_cp866));
        EXPECT_EQ(changed, TRUE);
    });
    host.key(keys::Enter).then([&] { fs::permissions(dir / "libraries", fs::perms::owner_all); });
    run();
    EXPECT_EQ(testing_support::namesIn(dir / "libraries").size(), 1u);
}

// Each command that changes the library, run on element B of the base library: undo brings
// back the base library with B current and nothing unsaved, redo the command's result.
struct ChangeCase {
    const char* name;
    // Only queues keys on the given host; the command itself runs later, inside runEditor.
    std::function<void(HeadlessHost&)> command;
    LibraryData after;
    const char* currentAfter;
};

// All start with "B" current. Insert still appends at the end, Change replaces "B" in its place,
// Delete moves on to the element after it, and Load makes the first loaded element current. No
// case has to answer the question about unsaved work, because nothing has changed before it.
const ChangeCase kChangeCases[] = {
    {"New",
     [](HeadlessHost& h) { answerEmptyElement(h.key(keys::F1), "N"); },
     {element("N", 0)},
     "N"},
    {"Insert",
     [](HeadlessHost& h) { answerEmptyElement(h.key(keys::Ins), "I"); },
     {element("A"), element("B"), element("C"), element("I", 0)},
     "I"},
    {"Change",
     [](HeadlessHost& h) { answerEmptyElement(h.key(keys::F4), "Q"); },
     {element("A"), element("Q", 0), element("C")},
     "Q"},
    {"Load", [](HeadlessHost& h) { h.key(keys::F3).type("other.sym").key(keys::Enter); }, kOther,
     "X"},
    {"Delete",
     [](HeadlessHost& h) { h.key(keys::Del).key(keys::Enter); },
     {element("A"), element("C")},
     "C"},
};

TEST_F(History, UndoAndRedoEveryChangingCommand) {
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, as a script is played only once. The name hides the fixture's
        // run(), so the close and the call of runEditor are written out below.
        HeadlessHost run;
        // Moves from "A" to "B", which lets the undo check tell a restored current element from
        // one that fell back to the first.
        run.key(keys::Right);
        c.command(run);
        run.then([&] {
               EXPECT_EQ(held(), fileOf(c.after));
               EXPECT_EQ(currentName(), c.currentAfter);
               // A loaded library equals its file, so Load is the one command here that leaves
               // nothing unsaved.
               EXPECT_EQ(changed, std::string(c.name) != "Load" ? TRUE : FALSE);
           })
            .key(keys::CtrlZ, kCtrl)
            .then([&] {
                // Undo restores more than the elements: the current one, the panel, the unsaved
                // flag, the title and the current file all go back together. For Load that means
                // the earlier file name.
                EXPECT_EQ(held(), fileOf(kBase));
                EXPECT_EQ(currentName(), "B");
                EXPECT_TRUE(panelShows("B"));
                EXPECT_EQ(changed, FALSE);
                EXPECT_EQ(run.title(), titled("logic-and-more.sym"));
                EXPECT_EQ(currentFile(), library.string());
            })
            // Nothing before the opened library: a second undo changes nothing.
            .key(keys::CtrlZ, kCtrl)
            .then([&] { EXPECT_EQ(held(), fileOf(kBase)); })
            .key(keys::CtrlY, kCtrl)
            .then([&] {
                EXPECT_EQ(held(), fileOf(c.after));
                EXPECT_EQ(currentName(), c.currentAfter);
                EXPECT_TRUE(panelShows(c.currentAfter));
            })
            .key(keys::CtrlZ, kCtrl)
            .key(keys::CtrlZ, kCtrlShift)
            .then([&] {
                // Reached with Ctrl+Shift+Z after another undo, and must equal the result that
                // Ctrl+Y gave above.
                EXPECT_EQ(held(), fileOf(c.after));
                // Nothing after the last command: one more redo changes nothing.
            })
            .key(keys::CtrlY, kCtrl)
            .then([&] { EXPECT_EQ(held(), fileOf(c.after)); })
            .close();
        runEditor(run, library.c_str());
    }
}

TEST_F(History, UndoBackToTheSavedStateClearsTheUnsavedQuestion) {
    host.key(keys::Ins);
    answerEmptyElement(host, "D");
    host.key(keys::Ins);
    answerEmptyElement(host, "E");
    // The file is saved with "D" and "E" in the library. One undo takes away "E", so the library
    // differs from mid.sym and counts as changed; the redo makes them equal again.
    host.key(keys::F2)
        .type("mid.sym")
        .key(keys::Enter)
        .key(keys::CtrlZ, kCtrl)
        .then([&] {
            EXPECT_EQ(changed, TRUE);
            EXPECT_EQ(host.title(), titled("mid.sym*"));
        })
        .key(keys::CtrlY, kCtrl)
        .then([&] {
            EXPECT_EQ(changed, FALSE);
            EXPECT_EQ(host.title(), titled("mid.sym"));
        })
        // Exit asks nothing: the editor ends at once.
        .key(keys::F10)
        .then([] { ADD_FAILURE() << "the editor did not end"; });
    run();
    // At least one queued step has to be left over, which shows that F10 ended the editor before
    // the script ran out.
    EXPECT_GE(host.stepsLeft(), 1u);
}

TEST_F(History, AnUndoneLoadBringsBackTheFileBeforeIt) {
    host.key(keys::F3).type("other.sym").key(keys::Enter).then([&] {
        EXPECT_EQ(host.title(), titled("other.sym"));
    });
    host.key(keys::CtrlZ, kCtrl).then([&] {
        // The file name belongs to the state that is undone. Otherwise Ctrl+S after this undo
        // would write the old library over other.sym.
        EXPECT_EQ(host.title(), titled("logic-and-more.sym"));
        EXPECT_EQ(changed, FALSE);
    });
    run();
}

TEST_F(History, ANewCommandAfterUndoDropsWhatCouldBeRedone) {
    // The undone deletion could be redone until the insertion replaces it as the next step.
    host.key(keys::Del).key(keys::Enter).key(keys::CtrlZ, kCtrl).key(keys::Ins);
    answerEmptyElement(host, "I");
    host.key(keys::CtrlY, kCtrl).then([&] {
        // If the dropped step were still there, Ctrl+Y would take "A" away again.
        EXPECT_EQ(held(), fileOf({element("A"), element("B"), element("C"), element("I", 0)}));
    });
    run();
}

TEST_F(History, AChangeThatChangesNothingLeavesNoStep) {
    host.key(keys::F4);
    // The same name and height as before. The first of the seven Enters ends the height; the
    // others pass the four info lines, the pin count and the last field unchanged.
    host.type("A")
        .key(keys::Enter)
        .type("4")
        .keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter,
               keys::Enter});
    host.then([&] {
        EXPECT_EQ(held(), fileOf(kBase));
        EXPECT_EQ(changed, FALSE);
        // The one state is the library as opened: a command whose result has equal contents is not
        // recorded.
        EXPECT_EQ(historyStates(), 1u);
    });
    run();
}

TEST_F(History, DelAsksFirstAndEscKeepsTheElement) {
    host.key(keys::Right)
        .key(keys::Del)
        .then([&] { EXPECT_TRUE(deleteQuestionUp()); })
        .key(keys::Esc)
        .then([&] {
            EXPECT_EQ(held(), fileOf(kBase));
            EXPECT_EQ(currentName(), "B");
            EXPECT_EQ(changed, FALSE);
            // (319, 240) lies inside the question box, which spans 175 pixels to the left of 319.
            EXPECT_EQ(px(319, 240), 9); // the question erased to the background
        });
    run();
}

TEST_F(History, DelMakesTheNextOrThePreviousElementCurrent) {
    host.key(keys::Del)
        .key(keys::Enter)
        .then([&] {
            EXPECT_EQ(held(), fileOf({element("B"), element("C")}));
            EXPECT_EQ(currentName(), "B");
            EXPECT_EQ(felem, celem);
            EXPECT_EQ(maxENum, 1);
        })
        .key(keys::End)
        .key(keys::Del)
        .key(keys::Enter)
        .then([&] {
            EXPECT_EQ(held(), fileOf({element("B")}));
            EXPECT_EQ(currentName(), "B");
            EXPECT_TRUE(panelShows("B"));
        })
        .key(keys::Del)
        .key(keys::Enter)
        .then([&] {
            // The only element gone: empty, as after a failed load.
            EXPECT_EQ(felem, nullptr);
            EXPECT_EQ(celem, nullptr);
            EXPECT_EQ(maxENum, -1);
            EXPECT_EQ(changed, TRUE);
            EXPECT_EQ(px(100, 260), 9); // the info panel erased
        })
        .key(keys::Del)
        .then([&] { EXPECT_TRUE(screen_checks::messageBoxShows("Нет элементов."_cp866)); })
        .key(keys::Enter)
        .key(keys::CtrlZ, kCtrl)
        .key(keys::CtrlZ, kCtrl)
        .key(keys::CtrlZ, kCtrl)
        .then([&] {
            EXPECT_EQ(held(), fileOf(kBase));
            EXPECT_EQ(currentName(), "A");
        })
        // Inserted after the deletes, the count stays right.
        .key(keys::Del)
        .key(keys::Enter)
        .key(keys::Ins);
    answerEmptyElement(host, "I");
    host.then([&] {
        EXPECT_EQ(held(), fileOf({element("B"), element("C"), element("I", 0)}));
        EXPECT_EQ(maxENum, 2);
    });
    run();
}

TEST_F(History, KeysInsideDialogsKeepTheirMeaning) {
    // In the element dialog Del, Ctrl+Z and Ctrl+S are typed into the name, as before.
    host.key(keys::Ins).key(keys::Del).key(keys::CtrlZ, kCtrl).key(keys::CtrlS, kCtrl);
    answerEmptyElement(host, "I");
    host.then([&] {
        // The index 3 shows that the insertion went through and Ctrl+Z undid nothing. The
        // unchanged file below shows that Ctrl+S saved nothing.
        ASSERT_EQ(maxENum, 3);
        EXPECT_EQ(currentFile(), library.string());
        EXPECT_EQ(readBytes(library), fileOf(kBase));
        EXPECT_EQ(changed, TRUE);
    });
    run();
}

TEST_F(History, ADroppedFileLoadsAsF3AfterTheQuestion) {
    host.key(keys::Del)
        .key(keys::Enter)
        .then([&] { platform::dropFile((dir / "other.sym").string()); })
        .key(keys::Esc) // the unsaved question, answered Esc: nothing loaded
        .then([&] {
            // The refused drop leaves the library with its deletion in place; the same file is
            // then dropped again for the other answer.
            EXPECT_EQ(held(), fileOf({element("B"), element("C")}));
            platform::dropFile((dir / "other.sym").string());
        })
        .key(keys::Enter)
        .then([&] {
            EXPECT_EQ(held(), fileOf(kOther));
            // A dropped file becomes current under the full path it was dropped with, while the
            // title shows the file name alone.
            EXPECT_EQ(currentFile(), (dir / "other.sym").string());
            EXPECT_EQ(host.title(), titled("other.sym"));
            EXPECT_TRUE(panelShows("X"));
        })
        .key(keys::CtrlZ, kCtrl)
        .then([&] {
            // The load is one step, so undoing it returns to the unsaved library and not to the
            // one on disk.
            EXPECT_EQ(held(), fileOf({element("B"), element("C")}));
        });
    run();
}

// The end of a session under the editor: unsaved work goes to a recovery file in the state
// folder, which a question never holds up.
class Termination : public History {
  protected:
    void SetUp() override {
        History::SetUp();
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        History::TearDown();
    }
    // The recovery files, without the companions that remember where each belongs.
    std::vector<fs::path> recoveryFiles(const fs::path& folder = {}) {
        std::vector<fs::path> files;
        const fs::path in = folder.empty() ? dir / "state" / "symed" : folder;
        if (fs::exists(in))
            for (const auto& entry : fs::directory_iterator(in))
                if (entry.path().extension() == ".symed")
                    files.push_back(entry.path());
        return files;
    }
};

TEST_F(Termination, UnsavedWorkGoesToARecoveryFile) {
    host.key(keys::Del).key(keys::Enter).key(keys::F10).then([&] {
        // The unsaved question is up; the session ends under it.
        platform::requestTermination();
    });
    // This step fails the test if the editor waits for an answer to the question or goes on after
    // it.
    host.then([] { ADD_FAILURE() << "the editor went on after the termination"; });
    testing::internal::CaptureStderr();
    run();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitStatus, 0);
    const auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readBytes(files[0]), fileOf({element("B"), element("C")}));
    // rfind with position 0 tests for a prefix: the recovery file takes its name from the library
    // it was made from.
    EXPECT_EQ(files[0].filename().string().rfind("logic-and-more-", 0), 0u);
    EXPECT_EQ(said, "symed: the unsaved library was kept in " + files[0].string() + "\n");
    // The library itself stays untouched, as the user never agreed to save over it.
    EXPECT_EQ(readBytes(library), fileOf(kBase));
}

// An entry dialog cut short, by the end of the session or by the window closing, leaves
// the library as it was before the command: no half-typed name, no pins turned into outputs
// at 0, in the library and in the recovery file alike.
struct EntryCommand {
    const char* name;
    std::uint16_t key;
    bool asksFirst; // the unsaved question comes before the dialog
};
void PrintTo(const EntryCommand& c, std::ostream* out) {
    *out << c.name;
}
enum class CutBy { Termination, WindowClosed };

class CutShort : public Termination,
                 public testing::WithParamInterface<std::tuple<EntryCommand, CutBy>> {};

TEST_P(CutShort, LeavesTheLibraryAsItWas) {
    const auto [command, cut] = GetParam();
    const Bytes before = fileOf({element("B"), element("C")});
    // Del makes the work unsaved; B is current.
    host.key(keys::Del).key(keys::Enter).key(command.key);
    if (command.asksFirst)
        host.key(keys::Enter);
    // A name, a height, four info lines, two pins of which one is answered: an input.
    host.type("HALF").key(keys::Enter).type("7").key(keys::Enter);
    host.keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter}).type("2").key(keys::Enter);
    host.type("1");
    testing::internal::CaptureStderr();
    if (cut == CutBy::Termination) {
        host.then([] { platform::requestTermination(); });
        run();
        const std::string said = testing::internal::GetCapturedStderr();
        const auto files = recoveryFiles();
        ASSERT_EQ(files.size(), 1u) << said;
        EXPECT_EQ(readBytes(files[0]), before);
        return;
    }
    bool asked = false;
    Bytes kept;
    std::string current;
    host.closeWindow().then([&] {
        asked = bool(screen_checks::messageBoxShows(
            "Библиотека не сохранена. Enter - продолжить, Esc - отмена."_cp866));
    });
    host.key(keys::Esc).then([&] {
        kept = held();
        current = currentName();
    });
    run();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(asked);
    EXPECT_EQ(kept, before);
    EXPECT_EQ(current, "B");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CutShort,
                         testing::Combine(testing::Values(EntryCommand{"Insert", keys::Ins, false},
                                                          EntryCommand{"Change", keys::F4, false},
                                                          EntryCommand{"New", keys::F1, true}),
                                          testing::Values(CutBy::Termination, CutBy::WindowClosed)),
                         [](const testing::TestParamInfo<std::tuple<EntryCommand, CutBy>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == CutBy::Termination
                                         ? "ByTermination"
                                         : "ByTheWindowClosing");
                         });

// A dialog that ends as it should still changes the library: Change keeps every field ended
// at once by code 255 and takes the rest as typed.
TEST_F(History, ChangeFinishedReplacesTheElement) {
    const char keep = char(platform::kEndOfInput);
    host.key(keys::F4).type("NEW").key(keys::Enter).type(std::string(1, keep));
    host.keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter}).type("1").key(keys::Enter);
    host.type("0").type("3").key(keys::Enter).key(keys::Enter).then([&] {
        ElementData changed = element("NEW");
        changed.kNum = 1;
        changed.pins = {{FALSE, 3}};
        EXPECT_EQ(held(), fileOf({changed, element("B"), element("C")}));
        EXPECT_EQ(currentName(), "NEW");
    });
    run();
}

// The next start offers the kept work by the name of its library, cut to the screen's width.
TEST_F(Termination, TheNextStartOffersTheKeptWork) {
    struct Case {
        fs::path library;
        const char* question;
    };
    const Case cases[] = {
        {dir / "other.sym",
         "Найдена несохранённая работа: other.sym. Enter - загрузить, Esc - позже."_cp866},
        {library,
         "Найдена несохранённая работа: logic-and-m.... Enter - загрузить, Esc - позже."_cp866},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "state");
        HeadlessHost ending;
        ending.key(keys::Del).key(keys::Enter).then([] { platform::requestTermination(); });
        testing::internal::CaptureStderr();
        runEditor(ending, c.library.c_str());
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(recoveryFiles().size(), 1u);

        HeadlessHost next;
        bool offered = false;
        std::string file;
        next.then([&] { offered = bool(screen_checks::messageBoxShows(c.question)); })
            .key(keys::Enter)
            .then([&] {
                file = currentFile();
                EXPECT_TRUE(unsavedWork());
            })
            .close();
        runEditor(next, nullptr, AtStart::OfferRecovery);
        EXPECT_TRUE(offered) << c.library;
        EXPECT_EQ(file, c.library.string());
    }
}

TEST_F(Termination, NothingUnsavedWritesNothing) {
    // Moving to another element changes what is shown but not the library, so there is nothing to
    // keep.
    host.key(keys::Right).then([] { platform::requestTermination(); });
    testing::internal::CaptureStderr();
    run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(recoveryFiles().empty());
}

TEST_F(Termination, WithoutXdgStateHomeTheHomeFolderIsUsed) {
    unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    host.key(keys::Del).key(keys::Enter).then([] { platform::requestTermination(); });
    testing::internal::CaptureStderr();
    run();
    testing::internal::GetCapturedStderr();
    if (saved.empty())
        unsetenv("HOME");
    else
        setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(fs::is_directory(dir / ".local" / "state" / "symed"));
    EXPECT_EQ(recoveryFiles(dir / ".local" / "state" / "symed").size(), 1u);
}

TEST_F(Termination, AFolderThatCannotBeMadeEndsWithItsOwnStatus) {
    writeBytes(dir / "state", {}); // a file where the folder should be
    host.key(keys::Del).key(keys::Enter).then([] { platform::requestTermination(); });
    testing::internal::CaptureStderr();
    run();
    const std::string said = testing::internal::GetCapturedStderr();
    // A status of its own lets the caller tell lost work from a normal end, which gives 0 even
    // when a recovery file was written.
    EXPECT_EQ(exitStatus, kExitNotKept);
    EXPECT_NE(said.find("symed: the unsaved library could not be kept: "), std::string::npos)
        << said;
}

// The history's bound, on the functions themselves: the oldest steps go first, and the
// present library always stays.
TEST(HistoryBound, OldStepsAreDroppedFirst) {
    // The history functions are called directly here, without runEditor, so the host is attached
    // by hand and must be detached before it goes out of scope.
    platform::HeadlessHost host;
    platform::attachHost(&host);
    felem = celem = nullptr;
    maxENum = -1;
    // States of 0, 46, 90, ... 266 bytes: the last three fit in 700.
    constexpr std::size_t kBound = 700;
    resetHistory("", kBound);
    for (int i = 0; i < 6; ++i) {
        // Comes before the change and recordChange after it: the element to return to on undo has
        // to be noted while it is still current.
        noteCurrentElement();
        celem = insertElement(felem);
        if (felem == nullptr)
            felem = celem;
        std::snprintf(celem->stringID, sizeof celem->stringID, "E%d", i);
        ++maxENum;
        recordChange();
        // The bound has to hold after each step, not just at the end of the loop.
        EXPECT_LE(historyBytes(), kBound);
    }
    // The last three states take 178 + 222 + 266 = 666 bytes. The one before them, 134 bytes,
    // would make 800 and exceed 700.
    EXPECT_EQ(historyStates(), 3u);
    int undone = 0;
    while (undoChange())
        ++undone;
    // Three states leave two steps back, from six elements to four.
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(maxENum, 3); // E0 to E3: the steps back to the empty library are gone
    while (redoChange())
        --undone;
    // Dropping old states must not cost any redo: both undone steps come back.
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(maxENum, 5);
    // Both pointers take the result, so neither is left on the freed list.
    felem = celem = deleteEInfo(felem);
    maxENum = -1;
    resetHistory();
    platform::attachHost(nullptr);
}

} // namespace

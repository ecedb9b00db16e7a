// Unsaved work: which commands leave the library changed since its last save or load, and
// the question that Exit, New and Load (by key, alias or button) and a window close then ask
// before they drop it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "support/editor_script.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using screen_checks::px;
using screen_checks::textIs;
using testing_support::answerEmptyElement;
namespace keys = platform::keys;

const char* const kQuestion = "Библиотека не сохранена. Enter - продолжить, Esc - отмена."_cp866;

// The question's box, as every message's.
bool questionUp() {
    return bool(screen_checks::messageBoxShows(kQuestion));
}

std::string currentName() {
    return celem ? celem->stringID : "(none)";
}

// What comes before the command under test.
enum class Step {
    Insert,        // Ins, an element named after the count of elements so far
    Change,        // F4 on the current element
    Save,          // F2, "lib.sym"
    SaveCancelled, // F2, a name, then Esc
    SaveFails,     // F2 into a directory that is not there, and the message closed
    Load,          // F3, "old.sym": the library L (only where nothing is unsaved)
    LoadMissing,   // F3 past the question, a missing file, and the message closed
    New,           // F1 and an element N (only where nothing is unsaved)
    Scale,         // the Scale button, step 20
    Move,          // Home and End
};

void script(HeadlessHost& host, Step step, int& inserted) {
    switch (step) {
    case Step::Insert:
        host.key(keys::Ins);
        answerEmptyElement(host, std::string(1, char('A' + inserted++)));
        break;
    case Step::Change:
        host.key(keys::F4);
        answerEmptyElement(host, "C");
        break;
    case Step::Save:
        host.key(keys::F2).type("lib.sym").key(keys::Enter);
        break;
    case Step::SaveCancelled:
        host.key(keys::F2).type("lib.sym").key(keys::Esc);
        break;
    case Step::SaveFails:
        host.key(keys::F2).type("nodir/lib.sym").key(keys::Enter).key(keys::Enter);
        break;
    case Step::Load:
        host.key(keys::F3).type("old.sym").key(keys::Enter);
        break;
    case Step::LoadMissing:
        host.key(keys::F3).key(keys::Enter).type("missing.sym").key(keys::Enter).key(keys::Enter);
        break;
    case Step::New:
        host.key(keys::F1);
        answerEmptyElement(host, "N");
        break;
    case Step::Scale:
        host.click(120, 20).click(140, 95).type("20").key(keys::Enter);
        break;
    case Step::Move:
        host.key(keys::Home).key(keys::End);
        break;
    }
}

struct StateCase {
    const char* name;
    std::vector<Step> before;
    bool unsaved; // F10 then asks
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

// Each test runs in a directory of its own holding old.sym: one element L of height 2.
class WithOldLibrary : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        std::vector<std::uint8_t> bytes(2 + 44, 0);
        bytes[2] = 'L';
        bytes[2 + 20] = 2;
        testing_support::writeBytes("old.sym", bytes);
    }
};

class ChangedState : public WithOldLibrary, public testing::WithParamInterface<StateCase> {};

// F10 after the steps: the question when the library is unsaved, and Esc keeps it all;
// otherwise the editor ends at once.
TEST_P(ChangedState, DecidesWhetherExitAsks) {
    const StateCase& c = GetParam();
    HeadlessHost host;
    int inserted = 0;
    for (Step step : c.before)
        script(host, step, inserted);
    std::string before;
    bool asked = false, kept = false, ranOn = false;
    host.then([&] { before = currentName(); }).key(keys::F10).then([&] { asked = questionUp(); });
    host.key(keys::Esc).then([&] { kept = !questionUp() && currentName() == before; });
    host.key(keys::F10).key(keys::Enter).then([&] { ranOn = true; });
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_EQ(asked, c.unsaved);
    EXPECT_EQ(kept, c.unsaved);
    EXPECT_FALSE(ranOn) << "the editor did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChangedState,
    testing::Values(
        StateCase{"NothingDone", {}, false}, StateCase{"Inserted", {Step::Insert}, true},
        StateCase{"New", {Step::New}, true},
        StateCase{"InsertedAndSaved", {Step::Insert, Step::Save}, false},
        StateCase{"SavedThenInserted", {Step::Insert, Step::Save, Step::Insert}, true},
        StateCase{"SavedThenChanged", {Step::Insert, Step::Save, Step::Change}, true},
        StateCase{"SaveCancelled", {Step::Insert, Step::SaveCancelled}, true},
        StateCase{"SaveFailed", {Step::Insert, Step::SaveFails}, true},
        StateCase{
            "SavedThenScaledAndMoved", {Step::Insert, Step::Save, Step::Scale, Step::Move}, false},
        StateCase{"Loaded", {Step::Load}, false},
        StateCase{"LoadedThenInserted", {Step::Load, Step::Insert}, true},
        StateCase{"LoadFailedOverUnsavedWork", {Step::Insert, Step::LoadMissing}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The commands that drop the library, each way the user can give them.
struct DropCase {
    const char* name;
    std::function<void(HeadlessHost&)> give;
    // After Enter: what the command goes on to do, ending the script's checks with `done`.
    std::function<void(HeadlessHost&, bool& done)> goOn;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

void goOnExit(HeadlessHost& host, bool& done) {
    // The editor ends: the step after the answer is never reached.
    host.then([&done] { done = false; });
    done = true;
}
void goOnNew(HeadlessHost& host, bool& done) {
    answerEmptyElement(host, "N").then([&done] { done = maxENum == 0 && currentName() == "N"; });
}
void goOnLoad(HeadlessHost& host, bool& done) {
    host.type("old.sym").key(keys::Enter).then([&done] {
        done = maxENum == 0 && currentName() == "L";
    });
}

class DropCommands : public WithOldLibrary, public testing::WithParamInterface<DropCase> {};

TEST_P(DropCommands, AskWithUnsavedWorkEscKeepsItEnterGoesOn) {
    const DropCase& c = GetParam();
    HeadlessHost host;
    bool asked = false, kept = false, done = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::Ins);
    answerEmptyElement(host, "B");
    c.give(host);
    host.then([&] { asked = questionUp(); }).key(keys::Esc);
    // The box is erased and the next pass has repainted the library, as it was: the info
    // panel's blue face shows again where the box lay over it.
    host.then(
        [&] { kept = !questionUp() && maxENum == 1 && currentName() == "B" && px(100, 252) == 1; });
    c.give(host);
    host.key(keys::Enter);
    c.goOn(host, done);
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(done);
}

void key(HeadlessHost& host, std::uint16_t keystroke) {
    host.key(keystroke);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DropCommands,
    testing::Values(
        DropCase{"F10", [](HeadlessHost& h) { key(h, keys::F10); }, goOnExit},
        DropCase{"D", [](HeadlessHost& h) { h.type("D"); }, goOnExit},
        DropCase{"ExitButton", [](HeadlessHost& h) { h.click(195, 20); }, goOnExit},
        DropCase{"WindowClose", [](HeadlessHost& h) { h.closeWindow(); }, goOnExit},
        DropCase{"F1", [](HeadlessHost& h) { key(h, keys::F1); }, goOnNew},
        DropCase{"Semicolon", [](HeadlessHost& h) { h.type(";"); }, goOnNew},
        DropCase{"NewButton", [](HeadlessHost& h) { h.click(45, 20).click(75, 45); }, goOnNew},
        DropCase{"F3", [](HeadlessHost& h) { key(h, keys::F3); }, goOnLoad},
        DropCase{"Equals", [](HeadlessHost& h) { h.type("="); }, goOnLoad},
        DropCase{"LoadButton", [](HeadlessHost& h) { h.click(45, 20).click(75, 70); }, goOnLoad}),
    [](const auto& info) { return std::string(info.param.name); });

// The second close is no answer to the question: the editor ends, but the work is kept in a
// recovery file, as at the end of the session.
class SecondClose : public testing_support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        ScratchDirTest::TearDown();
    }
};

TEST_F(SecondClose, WhileTheQuestionIsUpEndsAndKeepsTheWork) {
    HeadlessHost host;
    bool asked = false, ranOn = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.closeWindow().then([&] { asked = questionUp(); });
    host.closeWindow().then([&] { ranOn = true; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(runEditor(host), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ranOn);
    const auto names = testing_support::namesIn(dir / "state" / "symed");
    ASSERT_EQ(names.size(), 1u) << said;
    const std::filesystem::path kept = dir / "state" / "symed" / *names.begin();
    testing_support::ElementData a;
    a.stringID = "A";
    EXPECT_EQ(testing_support::readBytes(kept), testing_support::fileOf({a}));
    EXPECT_EQ(said, "symed: the unsaved library was kept in " + kept.string() + "\n");
}

TEST(WindowClose, InsideTheEntryDialogEndsTheDialogAndThenAsks) {
    HeadlessHost host;
    bool asked = false;
    std::string name;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::Ins).type("AB").closeWindow().then([&] {
        asked = questionUp();
        name = currentName();
    });
    host.key(keys::Esc).then([&] { name += " kept, " + std::to_string(maxENum + 1); });
    runEditor(host);
    EXPECT_TRUE(asked);
    EXPECT_EQ(name, "A kept, 1") << "the half-entered element is dropped, the library kept";
}

TEST(WindowClose, InsideTheFirstEntryDialogLeavesNothingToAskAbout) {
    HeadlessHost host;
    bool ranOn = false;
    host.key(keys::Ins).type("AB").closeWindow().then([&] { ranOn = true; });
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_FALSE(ranOn) << "the editor asked about an element never finished";
}

TEST(WindowClose, WithNothingUnsavedEndsAtOnce) {
    HeadlessHost host;
    bool ranOn = false;
    host.closeWindow().then([&] { ranOn = true; });
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_FALSE(ranOn);
}

TEST(WindowClose, WhileTheNewQuestionIsUpKeepsTheLibraryAndAsksAboutTheClose) {
    HeadlessHost host;
    bool askedAgain = false;
    std::string name;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::F1).closeWindow().then([&] {
        askedAgain = questionUp();
        name = currentName();
    });
    host.key(keys::Esc).then([&] { name += " kept"; });
    runEditor(host);
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(name, "A kept") << "New did not go on";
}

} // namespace

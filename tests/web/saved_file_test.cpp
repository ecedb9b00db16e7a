// What the hosts hear of the library files and the program's waits: every name the user gives
// before it is used, every library saved (only saved ones), when text is wanted; a host that cannot
// keep a file by a name, or could keep a saved file nowhere, makes the editor say so as it says a
// file cannot be made or written. The web page offers each saved file as a download and keeps it in
// the browser's storage, and is told when there is unsaved work.

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "support/editor_script.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

namespace keys = platform::keys;

class RecordingHost : public platform::HeadlessHost {
  public:
    bool fileNamed(const std::string& path) override {
        named.push_back(path);
        return path.find('/') == std::string::npos; // the page's folder is flat
    }
    bool fileSaved(const std::string& path) override {
        saved.push_back(path);
        return keeps;
    }
    void unsavedWork(bool unsaved) override { told.push_back(unsaved); }
    void textWanted(bool wanted) override { textTold.push_back(wanted); }
    bool keeps = true;
    std::vector<std::string> named, saved;
    std::vector<bool> told, textTold;
};

class SavedFileTest : public testing_support::ScratchDirTest {};

struct EditorRun {
    std::vector<std::string> named, saved;
    std::vector<bool> told, textTold;
    std::string message; // the message box's text after the name, of those looked for
};

// A new library of one element, then F2 (or F3 with `load`) and `name` typed into the
// file-name dialog.
EditorRun run(const std::string& nameUtf8, bool keeps = true, bool load = false) {
    RecordingHost host;
    host.keeps = keeps;
    EditorRun result;
    host.key(keys::F1);
    testing_support::answerEmptyElement(host, "74LS00");
    if (load)
        host.key(keys::F3).key(keys::Enter); // goes on past the question about unsaved work
    else
        host.key(keys::F2);
    host.type(cp866::fromUtf8(nameUtf8)).key(keys::Enter);
    host.then([&] {
        for (const char* text :
             {"Ошибка создания файла.", "Ошибка записи файла.", "Файл не найден."})
            if (screen_checks::messageBoxShows(host.lastFrame(), cp866::fromUtf8(text)))
                result.message = text;
    });
    host.key(keys::Enter); // ends the message box of a failed save or load
    runEditor(host);
    result.named = host.named;
    result.saved = host.saved;
    result.told = host.told;
    result.textTold = host.textTold;
    return result;
}

TEST_F(SavedFileTest, ASavedLibraryIsAnnouncedByTheNameTyped) {
    EditorRun r = run("схемы.lib");
    EXPECT_EQ(r.named, std::vector<std::string>{"схемы.lib"});
    EXPECT_EQ(r.saved, std::vector<std::string>{"схемы.lib"});
    EXPECT_EQ(r.message, "");
    EXPECT_TRUE(std::filesystem::exists(dir / std::filesystem::u8path("схемы.lib")));
}

TEST_F(SavedFileTest, ASaveThatFailsIsNotAnnounced) {
    std::filesystem::create_directory(dir / "folder");
    EditorRun r = run("folder"); // a directory cannot be replaced by the library
    EXPECT_TRUE(r.saved.empty());
    EXPECT_EQ(r.message, "Ошибка создания файла.");
}

TEST_F(SavedFileTest, NoNameSavesNothingAndAnnouncesNothing) {
    EditorRun r = run("");
    EXPECT_TRUE(r.named.empty());
    EXPECT_TRUE(r.saved.empty());
}

TEST_F(SavedFileTest, ANameTheHostCannotKeepIsRefusedAsTheSystemRefusesOne) {
    std::filesystem::create_directory(dir / "sub");
    EditorRun save = run("sub/a.lib");
    EXPECT_EQ(save.named, std::vector<std::string>{"sub/a.lib"});
    EXPECT_TRUE(save.saved.empty());
    EXPECT_EQ(save.message, "Ошибка создания файла.");
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "a.lib"));

    std::ofstream(dir / "sub" / "b.lib") << "not a library"; // would be "damaged"
    EditorRun load = run("sub/b.lib", true, true);
    EXPECT_EQ(load.message, "Файл не найден.");
}

TEST_F(SavedFileTest, ASavedFileTheHostKeptNowhereIsAFailedSave) {
    EditorRun r = run("a.lib", false);
    EXPECT_EQ(r.saved, std::vector<std::string>{"a.lib"});
    EXPECT_EQ(r.message, "Ошибка записи файла.");
    // Still unsaved: the host is told of the changes and never that they were saved.
    EXPECT_EQ(r.told, std::vector<bool>{true});
}

// Text is wanted in the element's entry dialog and in the file-name dialog, not between.
TEST_F(SavedFileTest, TheHostHearsWhenTextIsWanted) {
    EXPECT_EQ(run("a.lib").textTold, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SavedFileTest, TheHostHearsOfUnsavedWorkWhenItChanges) {
    EXPECT_EQ(run("a.lib").told, (std::vector<bool>{true, false})); // made, then saved
}

// A host that reads the screen aloud hears what prompts and message boxes bring: the
// question, the file-name prompt, the message box; not the walk through the library.
TEST_F(SavedFileTest, AHostReadingTheScreenHearsWhatEachWaitBrought) {
    class ListeningHost : public platform::HeadlessHost {
      public:
        void textsDrawn(const std::string& utf8) override { heard.push_back(utf8); }
        std::vector<std::string> heard;
    } host;
    platform::keepDrawnTexts(true);
    std::vector<std::size_t> marks;
    const auto mark = [&] { host.then([&] { marks.push_back(host.heard.size()); }); };
    host.key(keys::F1);
    testing_support::answerEmptyElement(host, "E1");
    host.key(keys::Ins);
    testing_support::answerEmptyElement(host, "E2");
    mark();
    host.key(keys::Home); // back to E1
    mark();
    host.key(keys::F3).key(keys::Enter); // goes on past the question about unsaved work
    mark();
    host.type("none.sym").key(keys::Enter);
    mark();
    host.key(keys::Enter);
    runEditor(host);
    platform::keepDrawnTexts(false);
    ASSERT_EQ(marks.size(), 4u);
    const auto heard = [&](std::size_t from, std::size_t to) {
        std::string all;
        for (std::size_t i = marks[from]; i < marks[to]; ++i)
            all += host.heard[i];
        return all;
    };
    EXPECT_EQ(heard(0, 1), "");        // Home: the walk is not read out
    EXPECT_FALSE(heard(1, 2).empty()); // the question about unsaved work, the prompt
    EXPECT_NE(heard(2, 3).find("Файл не найден."), std::string::npos) << heard(2, 3);
}

} // namespace

// The commands as the user meets them: navigation and its messages, Insert, New, Change,
// Scale, Load keeping the library (a missing file, one too large, memory too short), the full
// library.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "screen/symbol_view.h"
#include "shell/editor.h"
#include "support/editor_script.h"
#include "support/memory_limit.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using screen_checks::px;
using screen_checks::textIs;
using testing_support::answerEmptyElement;
namespace keys = platform::keys;

bool messageShown(const char* cp866Text) {
    return bool(screen_checks::messageBoxShows(cp866Text));
}

std::string currentName() {
    return celem ? celem->stringID : "(none)";
}

TEST(Navigation, EmptyLibraryRefusesEveryMove) {
    for (std::uint16_t key : {keys::Home, keys::End, keys::Left, keys::Right}) {
        HeadlessHost host;
        bool shown = false, gone = false;
        host.key(key)
            .then([&] { shown = messageShown("Нет элементов."_cp866); })
            .key(keys::Space) // other keys leave it up
            .key(keys::Enter)
            .then([&] {
                gone = !screen_checks::messageBoxUp(platform::activeFramebuffer(), 14) &&
                       felem == nullptr && maxENum == -1;
            });
        runEditor(host);
        EXPECT_TRUE(shown) << key;
        EXPECT_TRUE(gone) << key;
    }
}

TEST(Navigation, MovesThroughTheListWithMessagesAtTheEnds) {
    HeadlessHost host;
    std::vector<std::string> seen;
    auto note = [&] { seen.push_back(currentName()); };
    bool last = false, first = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::Ins);
    answerEmptyElement(host, "B");
    host.key(keys::Ins);
    answerEmptyElement(host, "C").then(note);
    host.key(keys::Home).then(note);
    host.key(keys::Right).then(note);
    host.key(keys::End).then(note);
    host.key(keys::Right).then([&] { last = messageShown("Этот элемент последний."_cp866); });
    host.key(keys::Esc).then(note);
    host.key(keys::Home).key(keys::Left).then([&] {
        first = messageShown("Этот элемент первый."_cp866);
    });
    host.key(keys::Enter).then(note);
    host.key(keys::Left).then(note); // refused again: still the first
    runEditor(host);
    EXPECT_EQ(seen, (std::vector<std::string>{"C", "A", "B", "C", "C", "A", "A"}));
    EXPECT_TRUE(last);
    EXPECT_TRUE(first);
}

TEST(Insert, AppendsAtTheEndWhateverTheCurrentElement) {
    HeadlessHost host;
    std::vector<std::string> order;
    int count = 0;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::Ins);
    answerEmptyElement(host, "B");
    host.key(keys::Home).key(keys::Ins);
    answerEmptyElement(host, "C").then([&] {
        for (CElement* e = felem; e; e = e->next)
            order.push_back(e->stringID);
        count = maxENum + 1;
        EXPECT_STREQ(celem->stringID, "C");
    });
    runEditor(host);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(count, 3);
}

TEST(New, ReplacesTheLibraryWithOneNewElement) {
    HeadlessHost host;
    int count = 0;
    std::string name;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::Ins);
    answerEmptyElement(host, "B");
    host.key(keys::F1).key(keys::Enter); // Enter goes on past the question: A and B are unsaved
    answerEmptyElement(host, "N").then([&] {
        count = maxENum + 1;
        name = felem->stringID;
        EXPECT_EQ(felem, celem);
        EXPECT_EQ(felem->next, nullptr);
    });
    runEditor(host);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(name, "N");
}

TEST(Change, EmptyLibraryHasNothingToChange) {
    HeadlessHost host;
    bool shown = false;
    host.key(keys::F4).then([&] { shown = messageShown("Нечего менять."_cp866); });
    runEditor(host);
    EXPECT_TRUE(shown);
}

TEST(Change, EntersTheCurrentElementAgain) {
    HeadlessHost host;
    std::string name;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::F4);
    answerEmptyElement(host, "Z").then([&] { name = celem->stringID; });
    runEditor(host);
    EXPECT_EQ(name, "Z");
}

// Scale is reached through "Элемент" and "Масштаб"; steps below 1 keep the previous one.
TEST(Scale, TypedStepIsUsedWhenAtLeastOne) {
    const struct {
        const char* typed;
        int expected;
    } cases[] = {{"20", 20}, {"1", 1},   {"99", 99}, {"0", 10},
                 {"-5", 10}, {"ab", 10}, {"", 10},   {"7x", 7}};
    for (auto c : cases) {
        HeadlessHost host;
        int delta = -1;
        bool prompt = false;
        host.click(120, 20);
        host.click(140, 95).then([&] {
            prompt = px(100, 100) == 2 && px(305, 155) == 8 &&
                     textIs(115, 121, "Введите делитель: "_cp866, 1);
        });
        if (*c.typed)
            host.type(c.typed);
        host.key(keys::Enter).then([&] { delta = DELTA; });
        runEditor(host);
        EXPECT_TRUE(prompt) << c.typed;
        EXPECT_EQ(delta, c.expected) << c.typed;
    }
}

TEST(Scale, NewStepRedrawsTheGridAndZeroLeavesTheEditorWorking) {
    HeadlessHost host;
    bool at20 = false, still20 = false, responsive = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.click(120, 20);
    host.click(140, 95).type("20").key(keys::Enter).then([&] {
        // Grid lines at x = 350, 370, ...: light grey; x = 340 is no longer one.
        at20 = px(350, 12) == 7 && px(370, 12) == 7 && px(340, 12) == 9;
    });
    host.click(120, 20);
    host.click(140, 95).type("0").key(keys::Enter).then([&] {
        still20 = DELTA == 20 && px(350, 12) == 7;
    });
    host.key(keys::Right).then([&] { responsive = messageShown("Этот элемент последний."_cp866); });
    runEditor(host);
    EXPECT_TRUE(at20);
    EXPECT_TRUE(still20);
    EXPECT_TRUE(responsive);
}

TEST(Insert, FullLibraryRefusesAnotherElement) {
    HeadlessHost host;
    bool shown = false;
    int count = 0;
    host.then([] {
            // 32 768 elements, the most a library file can count.
            felem = celem = insertElement(nullptr);
            CElement* last = felem;
            for (int i = 1; i < 32768; ++i)
                last = insertElement(last);
            maxENum = 32767;
        })
        .key(keys::Ins)
        .then([&] { shown = messageShown("Библиотека заполнена."_cp866); })
        .key(keys::Enter)
        .then([&] {
            count = maxENum + 1;
            int n = 0;
            for (CElement* e = felem; e; e = e->next)
                ++n;
            EXPECT_EQ(n, 32768);
        });
    runEditor(host);
    EXPECT_TRUE(shown);
    EXPECT_EQ(count, 32768);
}

TEST(Load, MissingFileKeepsTheLibrary) {
    HeadlessHost host;
    bool shown = false, kept = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::F3).key(keys::Enter); // past the question about the unsaved A
    host.type("no-such-file.lib").key(keys::Enter).then([&] {
        shown = messageShown("Файл не найден."_cp866);
    });
    host.key(keys::Enter).then([&] {
        kept = felem != nullptr && std::strcmp(felem->stringID, "A") == 0 && maxENum == 0 &&
               px(480, 160) != 0; // the symbol is drawn again
    });
    runEditor(host);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(kept);
}

// F3 of `file`: the message `message` comes up, and once it is closed the library of one
// element "A" is still there and drawn again.
bool loadKeepsTheLibrary(const std::string& file, const char* message) {
    HeadlessHost host;
    bool shown = false, kept = false;
    host.key(keys::Ins);
    answerEmptyElement(host, "A");
    host.key(keys::F3).key(keys::Enter); // past the question about the unsaved A
    host.type(file).key(keys::Enter).then([&] { shown = messageShown(message); });
    host.key(keys::Enter).then([&] {
        kept = felem != nullptr && std::strcmp(felem->stringID, "A") == 0 && maxENum == 0 &&
               felem->next == nullptr && px(480, 160) != 0;
    });
    runEditor(host);
    return shown && kept;
}

// A file larger than the largest library is refused from its size: the editor reads none of
// it (a sparse file of 5 GiB, holding no data).
TEST(Load, AFileLargerThanAnyLibraryKeepsTheLibrary) {
    const char* const name = "load_huge_test.sym";
    ASSERT_TRUE(testing_support::makeSparseFile(name, std::uint64_t(library_format::kMaxFileBytes) +
                                                          (1ull << 30)));
    EXPECT_TRUE(loadKeepsTheLibrary(name, "Файл слишком велик."_cp866));
    std::filesystem::remove(name);
}

// Where memory runs short for the list a file holds (20 million pins in 78 MB), the editor
// says so and keeps its library.
TEST(Load, NoMemoryForTheFileKeepsTheLibrary) {
    if (testing_support::kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    const char* const pins = "load_pins_test.sym";
    ASSERT_TRUE(testing_support::writePinHeavyLibrary(pins, 600));
    EXPECT_TRUE(testing_support::passesWithMemoryLimit(
        256ull << 20, [&] { return loadKeepsTheLibrary(pins, "Недостаточно памяти."_cp866); }));
    std::filesystem::remove(pins);
}

// A sparse gigabyte of zeros is a library of one empty element and bytes the format does
// not need after it: it loads in the memory its one record takes, its zeros never read.
TEST(Load, AFileIsReadNoFurtherThanItsRecords) {
    if (testing_support::kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    const char* const sparse = "load_sparse_test.sym";
    ASSERT_TRUE(testing_support::makeSparseFile(sparse, 1ull << 30));
    EXPECT_TRUE(testing_support::passesWithMemoryLimit(64ull << 20, [&] {
        HeadlessHost host;
        bool loaded = false;
        host.key(keys::F3).type(sparse).key(keys::Enter).then([&] {
            loaded = felem != nullptr && felem->stringID[0] == 0 && felem->next == nullptr &&
                     maxENum == 0;
        });
        runEditor(host);
        return loaded;
    }));
    std::filesystem::remove(sparse);
}

// The library named on the command line is read the same way: a file too large, or too
// large for the memory left, gives its message and an empty editor, not an abort.
bool startsWithMessage(const char* file, const char* message) {
    HeadlessHost host;
    bool shown = false, empty = false;
    host.then([&] { shown = messageShown(message); }).key(keys::Enter).then([&] {
        empty = felem == nullptr && maxENum < 0;
    });
    runEditor(host, file);
    return shown && empty;
}

TEST(Load, ALibraryNamedAtStartThatCannotBeHeldIsRefusedWithItsMessage) {
    const char* const huge = "start_huge_test.sym";
    ASSERT_TRUE(
        testing_support::makeSparseFile(huge, std::uint64_t(library_format::kMaxFileBytes) + 1));
    EXPECT_TRUE(startsWithMessage(huge, "Файл слишком велик."_cp866));
    std::filesystem::remove(huge);
    if (testing_support::kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    const char* const pins = "start_pins_test.sym";
    ASSERT_TRUE(testing_support::writePinHeavyLibrary(pins, 600));
    EXPECT_TRUE(testing_support::passesWithMemoryLimit(
        256ull << 20, [&] { return startsWithMessage(pins, "Недостаточно памяти."_cp866); }));
    std::filesystem::remove(pins);
}

TEST(Close, WindowClosedInsideADialogEndsTheEditor) {
    HeadlessHost host;
    bool after = false;
    host.key(keys::Ins).type("AB").close().then([&] { after = true; });
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_FALSE(after);
    EXPECT_EQ(felem, nullptr); // freed on the way out
}

} // namespace

// The file-name dialog: its red box, the name field, the cursor it hides and the erase.

#include <memory>
#include <string>
#include <string_view>

#include <ostream>

#include <gtest/gtest.h>

#include "CLIB/dialogs/file_dialog.h"
#include "IO/text_field.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "support/screen_checks.h"

namespace {

using namespace screen_checks;
namespace keys = platform::keys;

// Red fills the box and grey its shadow; the label is yellow and the typed text green.
constexpr int kRed = 4, kGrey = 8, kYellow = 14, kGreen = 10;
constexpr int kRowTop = 235; // row 239, vertical centre

using FileDialog = EditorScreen;

// The constructor draws the box and reads the name itself, so the keys must be waiting before it
// is called. The box then stays up as long as the object lives, which is when the screen is
// checked.
TEST_F(FileDialog, BoxLabelAndTypedNameWhileTheDialogIsUp) {
    pushText("A:\\LIB.SYM");
    pushKeys({keys::Enter});
    auto dialog = std::make_unique<CLSDialog>(1);
    // The box is centred on column 319 and row 239; its shadow reaches 5 pixels further right and
    // down.
    EXPECT_EQ(dialog->left, 173);
    EXPECT_EQ(dialog->top, 209);
    EXPECT_EQ(dialog->right, 465);
    EXPECT_EQ(dialog->bottom, 269);
    EXPECT_STREQ(dialog->s, "A:\\LIB.SYM");
    EXPECT_TRUE(screenIs(expectedScreen(kSentinel,
                                        {
                                            {{178, 269, 470, 274}, kGrey},
                                            {{465, 214, 470, 274}, kGrey},
                                            {{173, 209, 465, 269}, kRed},
                                        },
                                        {
                                            {180, kRowTop, "File name: ", kYellow},
                                            {269, kRowTop, "A:\\LIB.SYM", kGreen},
                                        })));
    // Hidden from the constructor until the destructor.
    EXPECT_EQ(platform::mouseCursorCounter(), -1);
}

// The object is held by pointer so that the test can destroy it at a chosen moment and look at the
// screen afterwards.
TEST_F(FileDialog, DestructorErasesBoxAndShadowAndShowsTheCursor) {
    pushKeys({keys::Enter});
    auto dialog = std::make_unique<CLSDialog>(1);
    dialog.reset();
    EXPECT_TRUE(onlyAreas({{173, 209, 470, 274}}, 9, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
    // Drawing after the dialog goes on with the colours the destructor leaves set, the fill being
    // the 9 that the box was erased with.
    EXPECT_EQ(drawingState().color, 63);
    EXPECT_EQ(drawingState().fillColor, 9);
}

TEST_F(FileDialog, BackspaceErasesInTheRedOfTheBox) {
    pushKeys({'A', 'B', keys::Backspace, keys::Enter});
    auto dialog = std::make_unique<CLSDialog>(1);
    EXPECT_STREQ(dialog->s, "A");
    // The second cell of the field: 269 + 8 = 277, 8 pixels wide and 8 high.
    EXPECT_TRUE(areaIs({277, kRowTop, 284, kRowTop + 7}, kRed));
}

// The cancellation is seen in sLen, which then holds a special value instead of a length; nothing
// is claimed here about the text in s.
TEST_F(FileDialog, EscCancelsTheDialogWhateverWasTyped) {
    pushKeys({'A', 'B', keys::Esc, 'C', keys::Enter});
    auto dialog = std::make_unique<CLSDialog>(1);
    EXPECT_EQ(dialog->sLen, kFieldCancelled);
    dialog.reset();
    EXPECT_TRUE(onlyAreas({{173, 209, 470, 274}}, 9, kSentinel)) << "erased as after Enter";
}

TEST_F(FileDialog, TheLengthCountsTheZeroAFunctionKeyStores) {
    // F1 gives 0 and then its scan code, ';': the 0 would cut the name to "AB".
    pushKeys({'A', 'B', keys::F1, keys::Enter});
    auto dialog = std::make_unique<CLSDialog>(1);
    // Four characters were stored: A, B, the 0 and the semicolon. Counting up to the first zero
    // would give 2.
    EXPECT_EQ(dialog->sLen, 4);
    // The length is passed on both sides because a string_view made from a bare pointer would stop
    // at the zero in the middle.
    EXPECT_EQ(std::string_view(dialog->s, 4), std::string_view("AB\0;", 4));
}

// The editor's other questions in the same box: their label in place of the file name's,
// the field right behind it, as long as the caller asks.
struct LabelCase {
    const char* label; // code page 866
    // Counts the closing zero, so one character less is kept: 19 for size 20 and 5 for size 6.
    int size;
    std::string_view typed;
    std::string_view kept;
    // Follows from the label: 180 plus 8 pixels a character plus 1. Seven characters give 237 and
    // sixteen give 309.
    int textLeft; // where the first character kept is drawn
};
const LabelCase kLabelCases[] = {
    {"Найти: "_cp866, 20, "74LS00 AND MORE NAMES", "74LS00 AND MORE NAM", 237},
    {"Номер элемента: "_cp866, 6, "3276800", "32768", 309},
};

TEST_F(FileDialog, OtherQuestionsTakeTheBoxWithTheirOwnLabel) {
    for (const LabelCase& c : kLabelCases) {
        // The previous round left the box's area erased to 9, so the whole screen has to be
        // refilled before the next comparison.
        fillSentinel();
        pushText(c.typed);
        pushKeys({keys::Enter});
        auto dialog = std::make_unique<CLSDialog>(1, c.label, c.size);
        EXPECT_EQ(std::string_view(dialog->s), c.kept);
        EXPECT_TRUE(screenIs(expectedScreen(kSentinel,
                                            {
                                                {{178, 269, 470, 274}, kGrey},
                                                {{465, 214, 470, 274}, kGrey},
                                                {{173, 209, 465, 269}, kRed},
                                            },
                                            {
                                                {180, kRowTop, c.label, kYellow},
                                                {c.textLeft, kRowTop, c.kept, kGreen},
                                            })));
        // Closes this box before the next round opens its own, so that erasing and cursor hiding
        // do not overlap.
        dialog.reset();
        EXPECT_TRUE(onlyAreas({{173, 209, 470, 274}}, 9, kSentinel));
        // Keeps keys left unread in this round from being typed into the next one's field.
        platform::clearKeyboard();
    }
}

struct NameCase {
    const char* name;
    bool closeAtOnce; // the window closes before any key: the read yields 255
    std::string_view typed;
    std::string_view expected;
};

// Enter at once and a closed window both end in an empty name. The last two cases mark the limit:
// 22 characters are kept whole, and one more is dropped without disturbing the rest.
const NameCase kNameCases[] = {
    {"EnterAtOnceGivesNoName", false, "", ""},
    {"WindowClosedAtOnceGivesNoName", true, "", ""},
    {"TwentyTwoCharactersFit", false, "C:\\SYMBOLS\\LIBRARY.SYM", "C:\\SYMBOLS\\LIBRARY.SYM"},
    {"TheTwentyThirdIsIgnored", false, "C:\\SYMBOLS\\LIBRARY.SYMX", "C:\\SYMBOLS\\LIBRARY.SYM"},
};

class FileDialogName : public EditorScreen, public ::testing::WithParamInterface<NameCase> {};

// Uses a scripted host in place of the filled keyboard queue of the tests above, as only a host
// can report that the window was closed.
TEST_P(FileDialogName, NameRead) {
    const NameCase& c = GetParam();
    platform::HeadlessHost host;
    // Steps of a few keys: each is delivered when the field waits for input.
    for (std::size_t at = 0; at < c.typed.size(); at += 8)
        host.type(c.typed.substr(at, 8));
    // Without this step the script is empty, so the first wait for a key finds the window closed.
    if (!c.closeAtOnce)
        host.key(keys::Enter);
    platform::attachHost(&host);
    auto dialog = std::make_unique<CLSDialog>(1);
    EXPECT_EQ(std::string_view(dialog->s), c.expected);
    // Shows that the field also read the surplus 23rd character and the Enter behind it.
    EXPECT_EQ(host.stepsLeft(), 0u);
}

// Cases print as their names in test listings.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(FileDialog, FileDialogName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The entry dialog, run through the text field with a scripted keyboard: the element it
// fills, and the screen while it is up.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "CLIB/dialogs/entry_dialog.h"
#include "CLIB/records/element.h"
#include "platform/devices/mouse.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using namespace screen_checks;
namespace keys = platform::keys;

// Colour numbers as the drawing calls take them: magenta fills the main rectangle and light
// magenta the pin panel, each with text in its own green, while grey is shared by both shadows.
constexpr int kGrey = 8, kMagenta = 5, kGreen = 2, kLightMagenta = 13, kLightGreen = 10;

// What the user answers, field by field; a text is typed and ended with Enter.
struct PinAnswer {
    // A list, because keys that are no answer may come first; the dialog stays at the question
    // until one of them is.
    std::vector<std::uint16_t> side; // the keys at the side question, one step each
    std::string position;
};
struct Answers {
    std::string type, height;
    std::array<std::string, 4> info;
    std::string count;
    std::vector<PinAnswer> pins;
    std::string extra;
};

// Only queues steps in the script; nothing is read until run() attaches the host. An empty text
// queues Enter alone, so the field ends with nothing typed.
void answerField(HeadlessHost& host, const std::string& text) {
    if (!text.empty())
        host.type(text);
    host.key(keys::Enter);
}

// Queues the answers in the order in which the dialog asks for them. The count is not compared
// with the number of pins given, so a test has to keep the two in step: with count "1" and two
// pins, the second pin's keys would land in the additional field.
void answerAll(HeadlessHost& host, const Answers& a) {
    answerField(host, a.type);
    answerField(host, a.height);
    for (const std::string& line : a.info)
        answerField(host, line);
    answerField(host, a.count);
    for (const PinAnswer& pin : a.pins) {
        for (std::uint16_t k : pin.side)
            host.key(k);
        answerField(host, pin.position);
    }
    answerField(host, a.extra);
}

// The screen of the dialog from what has been asked and typed so far.
struct Stage {
    // Also the number of rows dialogScreen() draws, so it must stay within the 7 entries of
    // kMainFields and typed. It starts at 1 because the type's label is already up when the dialog
    // first waits.
    int asked = 1; // labels of the main rectangle written: type, height, 4 info lines, count
    // Same index as kMainFields. Rows not answered yet stay empty and add no visible text.
    std::array<std::string, 7> typed;
    // Gates side, position and positionAsked, which have no effect on the screen while this is
    // false.
    bool pinPanel = false;
    const char* side = nullptr; // the answer shown, once given
    std::string position;
    bool positionAsked = false;
    // Independent of the pin panel: this label stands in the main rectangle, below the count.
    bool extraAsked = false;
};

// Texts are left-justified and centred on their rows: their cells start 4 rows higher.
struct MainField {
    // Where the field begins follows from the label's length: 8 pixels a character from column
    // 215, then 3 more. The 14 characters of the first label give 215 + 112 + 3 = 330. A changed
    // label therefore needs a new fieldLeft.
    const char* label;
    int top, fieldLeft;
};
// The rows are 15 or 16 apart, so each top is written out instead of being computed from the
// index.
const std::array<MainField, 7> kMainFields = {{
    {"Тип элемента: "_cp866, 103, 330},
    {"Высота элемента: "_cp866, 118, 354},
    {"Строка информации: "_cp866, 133, 370},
    {"Строка информации: "_cp866, 149, 370},
    {"Строка информации: "_cp866, 165, 370},
    {"Строка информации: "_cp866, 181, 370},
    {"Число контактов: "_cp866, 196, 354},
}};

// Builds the expected picture from nothing but the stage, independently of the dialog's own
// drawing code, so a test describes a moment by changing a few fields of Stage.
platform::Framebuffer dialogScreen(const Stage& s) {
    // The rectangles include their last row and column, so the shadow strips and the main
    // rectangle share column 470 and row 220. The order of the list decides which colour those
    // pixels get.
    std::vector<Fill> fills = {
        {{215, 220, 475, 225}, kGrey},
        {{470, 105, 475, 225}, kGrey},
        {{210, 100, 470, 220}, kMagenta},
    };
    std::vector<Text> texts;
    for (int i = 0; i < s.asked; ++i) {
        texts.push_back({215, kMainFields[i].top, kMainFields[i].label, kGreen});
        texts.push_back({kMainFields[i].fieldLeft, kMainFields[i].top, s.typed[i], kGreen});
    }
    if (s.pinPanel) {
        // The panel's shadow reaches up to row 160, well above the panel's own top at 240, and so
        // overlaps the main rectangle's right edge and its shadow. It has to come after them in
        // the list.
        fills.push_back({{215, 275, 475, 280}, kGrey});
        fills.push_back({{470, 160, 475, 280}, kGrey});
        fills.push_back({{210, 240, 470, 275}, kLightMagenta});
        texts.push_back({215, 246, "Вход/Выход: "_cp866, kLightGreen});
        // Column 306 lies inside the label's trailing blank, which covers 303 to 310, so the
        // answer starts closer to its label than the texts of the other fields do.
        if (s.side != nullptr)
            texts.push_back({306, 246, s.side, kLightGreen});
        if (s.positionAsked) {
            texts.push_back({215, 261, "Расположение: "_cp866, kLightGreen});
            texts.push_back({330, 261, s.position, kLightGreen});
        }
    }
    if (s.extraAsked)
        texts.push_back({215, 211, "Дополнительная информация: "_cp866, kGreen});
    return expectedScreen(kSentinel, fills, texts);
}

// Gives each test a fresh element and a scripted host. A test queues its steps on the host, calls
// run() once, and then checks the element and the screen the dialog left behind.
class EntryDialog : public EditorScreen {
  protected:
    void SetUp() override {
        EditorScreen::SetUp();
        // Made after the base SetUp and released before the base TearDown, so the element lives
        // entirely within the editor screen's own set-up.
        e = insertElement(nullptr);
        ASSERT_NE(e, nullptr);
    }
    void TearDown() override {
        deleteEInfo(e);
        EditorScreen::TearDown();
    }
    // Takes the dialog as a pointer so that setEInfo and changeEInfo go through the same steps.
    // The host is attached only for the call; whatever the script is to do must be queued before
    // it.
    void run(void (*dialog)(CElement*)) {
        platform::attachHost(&host);
        dialog(e);
        platform::attachHost(nullptr);
    }
    // Flattens the list into pairs of side and position in list order, so one comparison catches a
    // wrong value, a wrong order and a missing or surplus pin.
    std::vector<std::pair<BOOL, int>> pins() const {
        std::vector<std::pair<BOOL, int>> out;
        for (const CKontact* k = e->firstKont; k != nullptr; k = k->next)
            out.emplace_back(k->IsInput, k->kHight);
        return out;
    }
    // The pin list is linked both ways and curKont is on its last pin.
    ::testing::AssertionResult pinLinksSound() const {
        // Trails one pin behind k. It starts as null, which makes the first pin's prev have to be
        // null, and ends on the last pin; for an empty list it stays null, and curKont must be
        // null as well.
        const CKontact* before = nullptr;
        for (const CKontact* k = e->firstKont; k != nullptr; before = k, k = k->next)
            if (k->prev != before)
                return ::testing::AssertionFailure() << "a prev link is wrong";
        if (e->curKont != before)
            return ::testing::AssertionFailure() << "curKont is not on the last pin";
        return ::testing::AssertionSuccess();
    }

    HeadlessHost host;
    CElement* e = nullptr;
};

// Builds the script and the expected stages side by side: each look() is queued between the keys,
// at the point where the dialog should have drawn exactly that stage.
TEST_F(EntryDialog, WholeRunFieldByFieldAndOnScreen) {
    Stage s;
    int looked = 0;
    auto look = [&](const Stage& expected) {
        // Runs later, inside run(), when s has long moved on to its last stage. The stage is
        // therefore captured by value, while the counter is shared by reference.
        host.then([&, expected] {
            ++looked;
            EXPECT_TRUE(screenIs(dialogScreen(expected))) << "look " << looked;
            // The dialog hides the mouse cursor once and keeps it hidden while it is up; the
            // counter is back at 0 after the run.
            EXPECT_EQ(platform::mouseCursorCounter(), -1) << "look " << looked;
        });
    };

    look(s); // the empty dialog, the first field waiting
    answerField(host, "74LS00");
    s.typed[0] = "74LS00";
    s.asked = 2;
    look(s);
    const std::array<std::string, 4> info = {"&", "A1", "", "Q"};
    // The height and the four info lines are answered without a look in between; the next look
    // checks them together with the count.
    answerField(host, "-3");
    for (int i = 0; i < 4; ++i)
        answerField(host, info[i]);
    answerField(host, "3");
    s.typed = {"74LS00", "-3", info[0], info[1], info[2], info[3], "3"};
    s.asked = 7;
    s.pinPanel = true;
    look(s); // the first pin's side question

    // The stage is left unchanged, so the following look proves that the key neither drew anything
    // nor moved the dialog on.
    host.type("x"); // not an answer
    look(s);
    host.type("T");
    s.side = "Вход"_cp866;
    s.positionAsked = true;
    look(s);
    answerField(host, "5");

    // The second pin: the panel drawn afresh over the first one's answers.
    s.side = nullptr;
    // Position needs no reset: the "5" was never put into the stage, as no look was taken after
    // it.
    s.positionAsked = false;
    look(s);
    host.type("f");
    s.side = "Выход"_cp866;
    s.positionAsked = true;
    look(s);
    answerField(host, "0");

    host.key(keys::ShiftF1); // 0 and then scan code 84, 'T'
    answerField(host, "12");
    s.side = "Вход"_cp866;
    s.positionAsked = true;
    s.position = "12";
    s.extraAsked = true;
    look(s); // the additional field waiting, the last pin's answers still up
    answerField(host, "R");

    run(setEInfo);

    // The checks inside the looks run only if the script reaches them. Without this count, a
    // dialog that ended early would skip them unnoticed.
    EXPECT_EQ(looked, 8);
    EXPECT_EQ(host.stepsLeft(), 0u);
    EXPECT_STREQ(e->stringID, "74LS00");
    EXPECT_EQ(e->eHight, -3);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(e->eInfo[i], info[i].c_str()) << i;
    EXPECT_EQ(e->kNum, 3);
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{TRUE, 5}, {FALSE, 0}, {TRUE, 12}}));
    EXPECT_TRUE(pinLinksSound());
    EXPECT_STREQ(e->extInfo, "R");
    // Dialog, pin panel and shadows erased; nothing else touched.
    EXPECT_TRUE(onlyAreas({{210, 100, 475, 280}}, 9, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

// Each field erases with the background it stands on. The cells checked are the second ones, 8
// pixels right of the field's start: 354 + 8 = 362 for the height, 330 + 8 = 338 for the position.
TEST_F(EntryDialog, BackspaceErasesInTheFaceOfItsField) {
    int looked = 0;
    auto erased = [&](Rect cell, int color) {
        host.then([&, cell, color] {
            ++looked;
            EXPECT_TRUE(areaIs(cell, color)) << "look " << looked;
        });
    };
    host.key(keys::Enter);
    // Leaves "1" in the field, which is the height checked at the end.
    host.type("12").key(keys::Backspace);
    erased({362, 118, 369, 125}, kMagenta); // the height's second cell
    host.key(keys::Enter);
    for (int i = 0; i < 4; ++i)
        host.key(keys::Enter);
    answerField(host, "1");
    // The "t" answers the side question and needs no Enter, so "34" already goes to the position
    // and becomes 3 after the Backspace.
    host.type("t").type("34").key(keys::Backspace);
    erased({338, 261, 345, 268}, kLightMagenta); // the position's second cell
    host.key(keys::Enter);
    host.type("AB").key(keys::Backspace);
    erased({442, 211, 449, 218}, kMagenta); // the additional field's second cell
    host.key(keys::Enter);
    run(setEInfo);
    EXPECT_EQ(looked, 3);
    EXPECT_EQ(e->eHight, 1);
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{TRUE, 3}}));
    EXPECT_STREQ(e->extInfo, "A");
}

struct SideCase {
    const char* name;
    // The last key of each list is the one that answers; those before it must be passed over.
    std::vector<std::uint16_t> keys;
    BOOL input;
};

const SideCase kSideCases[] = {
    {"One", {'1'}, TRUE},
    {"CapitalT", {'T'}, TRUE},
    {"SmallT", {'t'}, TRUE},
    {"Zero", {'0'}, FALSE},
    {"CapitalF", {'F'}, FALSE},
    {"SmallF", {'f'}, FALSE},
    {"OthersIgnored", {'x', ' ', keys::Enter, keys::Esc, '2', 0x00FF, 'F'}, FALSE},
    {"ShiftF1AnswersLikeT", {keys::ShiftF1}, TRUE},
    // F3 gives 0 and then 61, '='; F1 0 and 59, ';': neither is an answer.
    {"OtherFunctionKeysIgnored", {keys::F1, keys::F3, 't'}, TRUE},
};

class EntryDialogSide : public EntryDialog, public ::testing::WithParamInterface<SideCase> {};

// A key wrongly taken as an answer would send the remaining keys to the position field, which
// shows up in the pair or in the steps left over.
TEST_P(EntryDialogSide, AnswersTheSideQuestion) {
    const SideCase& c = GetParam();
    answerAll(host, {"", "", {}, "1", {{c.keys, "2"}}, ""});
    run(setEInfo);
    EXPECT_EQ(host.stepsLeft(), 0u);
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{c.input, 2}}));
}

// Cases print as their names in test listings.
void PrintTo(const SideCase& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores here and wants the names unique within a
// suite, which is why the cases are named in one word.
INSTANTIATE_TEST_SUITE_P(EntryDialog, EntryDialogSide, ::testing::ValuesIn(kSideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shared by two tables: kNum is the expected pin count in kNoPinCases and the expected height in
// kHeightCases.
struct CountCase {
    const char* name;
    std::string typed;
    int kNum;
};

// A negative count is stored as typed, -2, yet asks for no pin; text without digits and an empty
// field both count as 0.
const CountCase kNoPinCases[] = {
    {"Zero", "0", 0},
    {"Negative", "-2", -2},
    {"TextWithoutDigits", "abc", 0},
    {"Empty", "", 0},
};

class EntryDialogNoPins : public EntryDialog, public ::testing::WithParamInterface<CountCase> {};

// If a pin were asked for after all, the "E" meant for the additional field would go to the side
// question instead, and extInfo would not receive it.
TEST_P(EntryDialogNoPins, NoPinIsAsked) {
    const CountCase& c = GetParam();
    // The field after the count is the additional one.
    answerAll(host, {"AND", "4", {"&", "", "", ""}, c.typed, {}, "E"});
    run(setEInfo);
    EXPECT_EQ(host.stepsLeft(), 0u);
    EXPECT_EQ(e->kNum, c.kNum);
    EXPECT_EQ(e->firstKont, nullptr);
    EXPECT_STREQ(e->extInfo, "E");
}

// Cases print as their names in test listings.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(EntryDialog, EntryDialogNoPins, ::testing::ValuesIn(kNoPinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading a number skips leading blanks, takes one sign and stops at the first character that is
// no digit: "3x4" gives 3. Four characters fit, sign included, so the range that can be typed is
// -999 to 9999.
const CountCase kHeightCases[] = {
    {"Plain", "12", 12},        {"LeadingBlanks", "  7", 7},   {"Signs", "+8", 8},
    {"Negative", "-999", -999}, {"StopsAtNonDigit", "3x4", 3}, {"NoDigits", "x", 0},
    {"Empty", "", 0},           {"Widest", "9999", 9999},
};

class EntryDialogNumber : public EntryDialog, public ::testing::WithParamInterface<CountCase> {};

TEST_P(EntryDialogNumber, HeightIsTheDecimalValue) {
    const CountCase& c = GetParam();
    // The empty count reads as 0, so no pins are asked and none need answers.
    answerAll(host, {"", c.typed, {}, "", {}, ""});
    run(setEInfo);
    EXPECT_EQ(e->eHight, c.kNum);
}

INSTANTIATE_TEST_SUITE_P(EntryDialog, EntryDialogNumber, ::testing::ValuesIn(kHeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The field drops the surplus key while typing, so the value is that of the first four digits,
// 1234.
TEST_F(EntryDialog, AFifthCharacterOfANumberIsIgnored) {
    answerAll(host, {"", "12345", {}, "", {}, ""});
    run(setEInfo);
    EXPECT_EQ(e->eHight, 1234);
}

// Starts from an element that is already filled in, with three input pins at positions 1, 2 and 3,
// so a test can tell a value that was kept from one that was replaced.
class EntryDialogChange : public EntryDialog {
  protected:
    void SetUp() override {
        EntryDialog::SetUp();
        std::strcpy(e->stringID, "OLD");
        e->eHight = 7;
        std::strcpy(e->eInfo[0], "a");
        std::strcpy(e->eInfo[1], "b");
        std::strcpy(e->eInfo[2], "c");
        std::strcpy(e->eInfo[3], "d");
        e->kNum = 3;
        for (int k = 0; k < 3; ++k) {
            CKontact* pin = appendKontact(e);
            pin->IsInput = TRUE;
            pin->kHight = std::int16_t(k + 1);
        }
        std::strcpy(e->extInfo, "X");
    }
};

// Goes from three pins to two with other values, so a former pin left in the list would appear in
// pins(). Enter on the empty additional field clears the old "X".
TEST_F(EntryDialogChange, LeavesExactlyThePinsEnteredAgain) {
    answerAll(host, {"NEW", "2", {"1", "2", "3", "4"}, "2", {{{'0'}, "9"}, {{'1'}, "1"}}, ""});
    run(changeEInfo);
    EXPECT_STREQ(e->stringID, "NEW");
    EXPECT_EQ(e->eHight, 2);
    EXPECT_STREQ(e->eInfo[3], "4");
    EXPECT_EQ(e->kNum, 2);
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{FALSE, 9}, {TRUE, 1}}));
    EXPECT_TRUE(pinLinksSound());
    EXPECT_STREQ(e->extInfo, "");
}

// Code 255 as the first key leaves a field's value alone, unlike Enter, which stores the empty
// text. Once something has been typed, that no longer holds, even if it was erased again.
TEST_F(EntryDialogChange, FieldsEndedAtOnceWithCode255KeepTheirValues) {
    constexpr std::uint16_t k255 = 0x00FF;
    host.key(k255);                                // type name
    host.type("5").key(keys::Backspace).key(k255); // height: typed and erased again
    for (int i = 0; i < 4; ++i)
        host.key(k255);
    host.key(k255); // pin count: still 3, so three pins are asked again
    for (int k = 0; k < 3; ++k)
        host.type("F").key(k255); // the pins are new: no former position
    host.key(k255);               // additional field
    run(changeEInfo);
    EXPECT_EQ(host.stepsLeft(), 0u);
    EXPECT_STREQ(e->stringID, "OLD");
    // Not the former 7: the "5" had been typed before it was erased, so the empty field is read as
    // a number and gives 0.
    EXPECT_EQ(e->eHight, 0);
    EXPECT_STREQ(e->eInfo[0], "a");
    EXPECT_STREQ(e->eInfo[3], "d");
    EXPECT_EQ(e->kNum, 3);
    // The count is kept but the pins are made anew, so their positions are 0 instead of the former
    // 1, 2 and 3.
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{FALSE, 0}, {FALSE, 0}, {FALSE, 0}}));
    EXPECT_TRUE(pinLinksSound());
    EXPECT_STREQ(e->extInfo, "X");
}

// The value has six characters and the field takes four. Leaving the field untouched must not pass
// the number through its text, which would cut it short.
TEST_F(EntryDialogChange, HeightFromAFileWiderThanTheFieldIsKept) {
    e->eHight = -32768;
    host.key(keys::Enter); // type name: now empty
    host.key(0x00FF);      // height
    run(changeEInfo);      // the window closes at the third field
    EXPECT_STREQ(e->stringID, "");
    EXPECT_EQ(e->eHight, -32768);
}

TEST_F(EntryDialog, WindowClosedInAFieldEndsTheDialog) {
    answerField(host, "AB");
    answerField(host, "4");
    // The text typed before the close is still stored, but nothing queued after it is read.
    host.type("x").close().type("never typed");
    run(setEInfo);
    EXPECT_STREQ(e->stringID, "AB");
    EXPECT_EQ(e->eHight, 4);
    EXPECT_STREQ(e->eInfo[0], "x");
    EXPECT_EQ(e->kNum, 0);
    EXPECT_EQ(e->firstKont, nullptr);
    // The whole extent is erased even though the pin panel never came up in this run.
    EXPECT_TRUE(onlyAreas({{210, 100, 475, 280}}, 9, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

TEST_F(EntryDialog, WindowClosedAtTheSideQuestionEndsTheDialog) {
    // Passes the type, the height and the four info lines, so the next answer is the count.
    for (int field = 0; field < 6; ++field)
        host.key(keys::Enter);
    answerField(host, "2");
    // The script ends here: the first side question finds the window closed.
    run(setEInfo);
    EXPECT_EQ(e->kNum, 2);
    // Both pins exist although neither was answered: the list keeps the length kNum states, and
    // unanswered pins are outputs at position 0.
    EXPECT_EQ(pins(), (std::vector<std::pair<BOOL, int>>{{FALSE, 0}, {FALSE, 0}}));
    EXPECT_TRUE(pinLinksSound());
    EXPECT_TRUE(onlyAreas({{210, 100, 475, 280}}, 9, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

} // namespace

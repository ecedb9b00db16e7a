// symlib export --to kicad: the S-expression file read back: balanced, the header, one
// symbol per element, and the pins and body of a known element in millimetres, Y up; names
// the tools accept, and texts they show as they stand.

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// Parentheses outside strings balance, and the file is one list.
::testing::AssertionResult balanced(const std::string& text) {
    int depth = 0, closedAtTop = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0)
                return ::testing::AssertionFailure() << "')' without '(' at " << i;
            closedAtTop += depth == 0;
        }
    }
    if (depth != 0 || inString)
        return ::testing::AssertionFailure() << "unclosed at the end, depth " << depth;
    if (closedAtTop != 1)
        return ::testing::AssertionFailure() << closedAtTop << " lists at the top";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i)
        found.push_back(i->size() > 1 ? (*i)[1].str() : (*i)[0].str());
    return found;
}

class KicadExport : public TempDirTest {
  protected:
    std::string exportLibrary(const LibraryData& library) {
        writeBytes(path("lib.sym"), fileOf(library));
        const Outcome run = runSymlib(
            {"export", path("lib.sym"), "--to", "kicad", "-o", path("lib.kicad_sym")}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        return readText(path("lib.kicad_sym"));
    }
};

TEST_F(KicadExport, FileIsOneBalancedLibraryWithOneSymbolPerElement) {
    const std::string text =
        exportLibrary({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&"),
                       element("TM2", 6, {in(1), out(5)}, "S"), element("odd", -3), element("A", 2),
                       element("A", 2), element("", 1), element("a/b:\"c\\", 1)});
    EXPECT_TRUE(balanced(text));
    EXPECT_EQ(text.rfind("(kicad_symbol_lib (version 20211014) (generator symlib)\n", 0), 0u);
    EXPECT_EQ(
        all(text, R"re(\n  \(symbol "([^"]*)")re"),
        (std::vector<std::string>{"К155ЛА3", "TM2", "odd", "A", "A_2", "element_6", "a_b__c_"}));
    EXPECT_EQ(all(text, R"re(\(property "Reference" "([^"]*)")re").size(), 7u);
    EXPECT_EQ(
        all(text, R"re(\(property "Value" "((?:[^"\\]|\\.)*)")re"),
        (std::vector<std::string>{"К155ЛА3", "TM2", "odd", "A", "A", "", R"re(a/b:\"c\\)re"}));
}

// Height 4: the top edge is 2 units (5.08 mm) above y = 0 and the bottom 2 below; the body
// is three units wide from x = 0; pin k stands 2.54 k mm below the top; an input's free end
// is a unit left of the body, an output's a unit right of it, pointing back at it.
TEST_F(KicadExport, PinsAndBodyOfAKnownElement) {
    const std::string text =
        exportLibrary({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&")});
    EXPECT_NE(text.find("(rectangle (start 0 5.08) (end 7.62 -5.08)"), std::string::npos) << text;
    EXPECT_EQ(
        all(text, R"re(\(pin ([a-z]+ line \(at [-0-9.]+ [-0-9.]+ [0-9]+\) \(length [0-9.]+\)))re"),
        (std::vector<std::string>{"input line (at -2.54 2.54 0) (length 2.54)",
                                  "input line (at -2.54 -2.54 0) (length 2.54)",
                                  "output line (at 10.16 0 180) (length 2.54)"}));
    EXPECT_EQ(all(text, R"re(\(number "([0-9]+)")re"), (std::vector<std::string>{"1", "2", "3"}));
    // Unnamed pins, written as the tools' own libraries write them.
    EXPECT_EQ(all(text, R"re(\(name "([^"]*)")re"), (std::vector<std::string>{"~", "~", "~"}));
    // The info line as a text inside the body, 2 pixels of the view's step 10 in from its
    // corner.
    EXPECT_NE(text.find("(text \"&\" (at 0.508 4.572 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("(symbol \"К155ЛА3_0_1\""), std::string::npos);
    EXPECT_NE(text.find("(symbol \"К155ЛА3_1_1\""), std::string::npos);
}

// The additional field is a second rectangle three units left of the body, with its text;
// inputs then enter at its left edge.
TEST_F(KicadExport, AdditionalFieldMovesTheInputs) {
    const std::string text = exportLibrary({element("T", 3, {in(0), out(3)}, "S")});
    EXPECT_NE(text.find("(rectangle (start -7.62 2.54) (end 0 -5.08)"), std::string::npos) << text;
    EXPECT_NE(text.find("(rectangle (start 0 2.54) (end 7.62 -5.08)"), std::string::npos);
    EXPECT_NE(text.find("(text \"S\" (at -7.112 2.032 0)"), std::string::npos);
    EXPECT_NE(text.find("(pin input line (at -10.16 2.54 0)"), std::string::npos);
    EXPECT_NE(text.find("(pin output line (at 10.16 -5.08 180)"), std::string::npos);
}

// Each type name as its symbol name and its Value. A name holds none of the characters the
// tools' library identifiers refuse (they drop that symbol and every one after it) and no
// path separator; equal names after the replacement get "_2", "_3", ... The Value is the
// stored name as shown everywhere else, written so that KiCad 6 shows it as it stands: an
// empty superscript parts a markup sign from its brace, and a brace is the escape {brace}.
struct NameCase {
    const char* what;
    std::string stored; // code page 866
    std::string name;   // the symbol's name
    std::string value;  // the Value, as written between the quotes
};

const NameCase kNames[] = {
    {"control_codes", "a\x01\x1f\x7f", "a___", "a\u263a\u25bc\u2302"},
    {"colon", "lib:part", "lib_part", "lib:part"},
    {"backslash", "a\\b", "a_b", "a\\\\b"},
    {"less_and_greater", "<74HC>", "_74HC_", "<74HC>"},
    {"double_quote", "\"Q\"", "_Q_", "\\\"Q\\\""},
    {"slash", "A/B", "A_B", "A/B"},
    {"equal_after_replacing", "A<B", "A_B_2", "A<B"},
    {"taken_by_a_suffix", "A_B_2", "A_B_2_2", "A_B_2"},
    {"overbar", "~{Q}", "~{Q}", "~^{}{brace}Q}"},
    {"superscript", "x^{2}", "x^{2}", "x^^{}{brace}2}"},
    {"subscript", "V_{CC}", "V_{CC}", "V_^{}{brace}CC}"},
    {"variable", "${VALUE}", "${VALUE}", "$^{}{brace}VALUE}"},
    {"tilde_then_overbar", "~~{", "~~{", "~~^{}{brace}"},
    {"lone_tilde", "~", "~", "~"},
    {"tilde_inside", "a~b", "a~b", "a~b"},
    {"escape_in_braces", "{lt}", "{lt}", "{brace}lt}"},
};

TEST_F(KicadExport, NamesAreLegalAndUniqueAndValuesLiteral) {
    LibraryData library;
    for (const NameCase& c : kNames)
        library.push_back(element(c.stored, 2, {in(1)}));
    const std::string text = exportLibrary(library);
    EXPECT_TRUE(balanced(text));
    const std::vector<std::string> names = all(text, R"re(\n  \(symbol "((?:[^"\\]|\\.)*)")re");
    const std::vector<std::string> values =
        all(text, R"re(\(property "Value" "((?:[^"\\]|\\.)*)")re");
    ASSERT_EQ(names.size(), std::size(kNames));
    ASSERT_EQ(values.size(), std::size(kNames));
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        SCOPED_TRACE(kNames[i].what);
        EXPECT_EQ(names[i], kNames[i].name);
        EXPECT_EQ(names[i].find_first_of(":\\<>\"/\x7f"), std::string::npos);
        EXPECT_TRUE(std::none_of(names[i].begin(), names[i].end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
        EXPECT_EQ(values[i], kNames[i].value);
        EXPECT_NE(text.find("(symbol \"" + names[i] + "_0_1\""), std::string::npos);
    }
}

// The info lines and the additional field, three characters each, keep the markup signs
// literal the same way; texts of the drawing are not read for escapes, so braces stay.
TEST_F(KicadExport, TextsAreLiteral) {
    ElementData e = element("T", 8, {in(1)}, "~", "~{a");
    e.eInfo = {"~{a", "^{}", "_{x", "${"};
    const std::string text = exportLibrary({e});
    EXPECT_EQ(all(text, R"re(\(text "((?:[^"\\]|\\.)*)")re"),
              (std::vector<std::string>{"~", "~^{}{a", "^^{}{}", "_^{}{x", "$^{}{"}));
}

} // namespace

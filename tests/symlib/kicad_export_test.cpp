// symlib export --to kicad: the S-expression file read back: balanced, the header, one
// symbol per element, and the pins and body of a known element in millimetres, Y up; names
// the tools accept, and texts they show as they stand.

#include <algorithm>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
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
        const Outcome run =
            runSymlib({"export", path("lib.sym"), "--to", "kicad", "-o", path("lib.kicad_sym")});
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

// Each type name as its symbol name. A name holds none of the characters the tools'
// library identifiers refuse (they drop that symbol and every one after it) and no path
// separator; equal names after the replacement get "_2", "_3", ...
struct NameCase {
    const char* what;
    std::string stored; // code page 866
    std::string name;   // the symbol's name
};

const NameCase kNames[] = {
    {"control_codes", "a\x01\x1f\x7f", "a___"},
    {"colon", "lib:part", "lib_part"},
    {"backslash", "a\\b", "a_b"},
    {"less_and_greater", "<74HC>", "_74HC_"},
    {"double_quote", "\"Q\"", "_Q_"},
    {"slash", "A/B", "A_B"},
    {"equal_after_replacing", "A<B", "A_B_2"},
    {"taken_by_a_suffix", "A_B_2", "A_B_2_2"},
    {"overbar", "~{Q}", "~{Q}"},
    {"lone_tilde", "~", "~"},
};

TEST_F(KicadExport, NamesAreLegalAndUnique) {
    LibraryData library;
    for (const NameCase& c : kNames)
        library.push_back(element(c.stored, 2, {in(1)}));
    const std::string text = exportLibrary(library);
    EXPECT_TRUE(balanced(text));
    const std::vector<std::string> names = all(text, R"re(\n  \(symbol "((?:[^"\\]|\\.)*)")re");
    ASSERT_EQ(names.size(), std::size(kNames));
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        SCOPED_TRACE(kNames[i].what);
        EXPECT_EQ(names[i], kNames[i].name);
        EXPECT_EQ(names[i].find_first_of(":\\<>\"/\x7f"), std::string::npos);
        EXPECT_TRUE(std::none_of(names[i].begin(), names[i].end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
        EXPECT_NE(text.find("(symbol \"" + names[i] + "_0_1\""), std::string::npos);
    }
    // Control codes show as the PC's symbols for them, as everywhere else.
    EXPECT_NE(text.find("(property \"Value\" \"a\u263a\u25bc\u2302\""), std::string::npos);
}

// KiCad's reading of the escapes in a field's value, as its published sources do it: a
// group after a markup sign (~ ^ _ $) is kept with its inside read; {dblquote}, {lt},
// {brace} and the other escape names become their characters; any other group is kept; a
// '{' left unclosed is kept with what follows read. KiCad reads a Value so when it loads
// the library (what the drawing shows, its markup drawn) and once more when it writes the
// value into a netlist or a bill of materials.
std::string kicadReading(std::string_view text) {
    static const std::map<std::string, std::string, std::less<>> escapes = {
        {"dblquote", "\""}, {"quote", "'"}, {"lt", "<"},      {"gt", ">"},    {"backslash", "\\"},
        {"slash", "/"},     {"bar", "|"},   {"comma", ","},   {"colon", ":"}, {"space", " "},
        {"dollar", "$"},    {"tab", "\t"},  {"return", "\n"}, {"brace", "{"}};
    std::string out;
    char prev = 0, ch = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        prev = ch;
        ch = text[i];
        if (ch != '{') {
            out += ch;
            continue;
        }
        std::string token;
        int depth = 1;
        bool closed = false;
        for (++i; i < text.size(); ++i) {
            ch = text[i];
            depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
            if (depth <= 0) {
                closed = true;
                break;
            }
            token += ch;
        }
        const auto escape = escapes.find(token);
        if (!closed)
            out += "{" + kicadReading(token);
        else if (std::string_view("$~^_").find(prev) == std::string_view::npos &&
                 escape != escapes.end())
            out += escape->second;
        else
            out += "{" + kicadReading(token) + "}";
    }
    return out;
}

// The Value of each type name: written so that both of KiCad's readings give the name
// back (as the components' values of a netlist that KiCad 6.0.11 exported from a schematic
// of these names did). Markup (~{..} ^{..} _{..}) cannot be parted from its brace in a way both
// readings undo: it reaches the netlist as stored and the drawing shows it as markup. The name "~"
// alone, which a Value would read as empty, is an empty Value (a netlist writes an empty
// one as "~") and a text in the drawing.
struct ValueCase {
    const char* what;
    std::string name;    // as the editor shows it; its control codes as the PC's symbols
    std::string written; // between the quotes, unquoted
    std::string drawn;   // after the library's reading, before KiCad draws its markup
};

const ValueCase kValues[] = {
    {"plain", "К155ЛА3", "К155ЛА3", "К155ЛА3"},
    {"quote_and_backslash", "\"a\\b\"", "\"a\\b\"", "\"a\\b\""},
    {"less_and_colon", "<lib:74>", "<lib:74>", "<lib:74>"},
    {"overbar", "~{Q}", "~{Q}", "~{Q}"},
    {"superscript", "x^{2}", "x^{2}", "x^{2}"},
    {"subscript", "V_{CC}", "V_{CC}", "V_{CC}"},
    {"variable", "${VALUE}", "${VALUE}", "${VALUE}"},
    {"group_naming_no_escape", "a{b}c", "a{b}c", "a{b}c"},
    {"unclosed_brace", "a}b{c", "a}b{brace}brace}c", "a}b{brace}c"},
    {"brace_at_the_end", "ab{", "ab{brace}brace}", "ab{brace}"},
    {"escape_name_in_braces", "{lt}", "{brace}brace}lt}", "{brace}lt}"},
    {"escape_inside_a_group", "a{x{lt}}", "a{x{brace}brace}lt}}", "a{x{brace}lt}}"},
    {"tilde_then_overbar", "~~{", "~~{", "~~{"},
    {"tilde_inside", "a~b", "a~b", "a~b"},
    {"lone_tilde", "~", "", ""},
};

TEST_F(KicadExport, ValuesReachNetlistsAsStored) {
    LibraryData library;
    for (const ValueCase& c : kValues)
        library.push_back(element(cp866::fromUtf8(c.name), 2, {in(1)}));
    const std::string text = exportLibrary(library);
    const std::vector<std::string> values =
        all(text, R"re(\(property "Value" "((?:[^"\\]|\\.)*)")re");
    ASSERT_EQ(values.size(), std::size(kValues));
    for (std::size_t i = 0; i < std::size(kValues); ++i) {
        const ValueCase& c = kValues[i];
        SCOPED_TRACE(c.what);
        std::string written = std::regex_replace(values[i], std::regex(R"(\\(.))"), "$1");
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(kicadReading(written), c.drawn);
        // A netlist writes an empty Value as "~".
        const std::string netlist = kicadReading(kicadReading(written));
        EXPECT_EQ(netlist.empty() ? "~" : netlist, c.name);
    }
}

// The name "~" shows in the drawing as a text where the Value stands.
TEST_F(KicadExport, LoneTildeIsDrawnAsText) {
    const std::string text = exportLibrary({element("~", 2, {in(1)})});
    EXPECT_NE(text.find("(property \"Value\" \"\" (id 1) (at 0 -3.81 0)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(text \"~\" (at 0 -3.81 0)"), std::string::npos) << text;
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

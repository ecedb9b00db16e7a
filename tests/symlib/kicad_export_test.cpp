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
    std::string exportLibrary(const LibraryData& library, std::vector<std::string> extra = {}) {
        writeBytes(path("lib.sym"), fileOf(library));
        std::vector<std::string> args = {"export", path("lib.sym"),      "--to", "kicad",
                                         "-o",     path("lib.kicad_sym")};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = runSymlib(args);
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
    EXPECT_EQ(all(text, R"re(\n  \(symbol "([^"]*)")re"),
              (std::vector<std::string>{"К155ЛА3", "TM2", "odd", "A", "A_2", "element_6",
                                        "a{slash}b{colon}{dblquote}c{backslash}"}));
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

// Each type name as its symbol name, written as its Value is. A name holds none of the
// characters the tools' library identifiers refuse (they drop that symbol and every one
// after it) and no path separator: each is written as the escape KiCad reads as it. Equal
// names get "_2", "_3", ..., read as part of the name.
struct NameCase {
    const char* what;
    std::string stored; // code page 866
    std::string name;   // the symbol's name
};

const NameCase kNames[] = {
    {"control_codes", "a\x01\x1f\x7f", "a\u263a\u25bc\u2302"},
    {"colon", "lib:part", "lib{colon}part"},
    {"backslash", "a\\b", "a{backslash}b"},
    {"less_and_greater", "<74HC>", "{lt}74HC{gt}"},
    {"double_quote", "\"Q\"", "{dblquote}Q{dblquote}"},
    {"slash", "A/B", "A{slash}B"},
    {"after_a_markup_sign", "^:", "^_"},
    {"first", "A_B", "A_B"},
    {"equal", "A_B", "A_B_2"},
    {"taken_by_a_suffix", "A_B_2", "A_B_2_2"},
    {"braces", "a}b{c", "a}b{brace}brace}c"},
    {"equal_with_braces", "a}b{c", "a}b{brace}brace}c_2"},
    {"overbar", "~{Q}", "~{Q}"},
    {"variable", "${VALUE}", "$^{}{VALUE}"},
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

// KiCad 6.0.11's reading of the escapes in a text (its UnescapeString, checked against
// that release's own text objects over thousands of texts of braces, markup signs and
// escape names): a text of at most two characters is kept; '$', '^' or '_' followed by '{'
// is kept up to the first '}'; a '{' takes all to its matching '}' (or to the end): an
// escape name ({lt}, {brace}, ...) becomes its character, an empty group a '{', any other
// group "{" + its reading + "}". KiCad reads a field so when it loads the library (what the
// drawing shows, its markup drawn; a variable ${..} is then put in) and once more when it
// writes the value into a netlist or a bill of materials. A placed symbol takes its Value
// from the symbol's name, which is read the same two ways.
std::string kicadReading(std::string_view text) {
    static const std::map<std::string, std::string, std::less<>> escapes = {
        {"dblquote", "\""}, {"quote", "'"},   {"lt", "<"},    {"gt", ">"},    {"backslash", "\\"},
        {"slash", "/"},     {"bar", "|"},     {"colon", ":"}, {"space", " "}, {"dollar", "$"},
        {"tab", "\t"},      {"return", "\n"}, {"brace", "{"}};
    if (text.size() <= 2)
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if ((ch == '$' || ch == '^' || ch == '_') && i + 1 < text.size() && text[i + 1] == '{') {
            for (; i < text.size(); ++i) {
                out += text[i];
                if (text[i] == '}')
                    break;
            }
            continue;
        }
        if (ch != '{') {
            out += ch;
            continue;
        }
        std::string token;
        int depth = 1;
        for (++i; i < text.size(); ++i) {
            depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
            if (depth <= 0)
                break;
            token += text[i];
        }
        if (const auto escape = escapes.find(token); escape != escapes.end())
            out += escape->second;
        else if (token.empty())
            out += "{";
        else
            out += "{" + kicadReading(token) + "}";
    }
    return out;
}

// Whether a reading holds a text variable, which KiCad would look up.
bool holdsVariable(const std::string& reading) {
    return reading.find("${") != std::string::npos;
}

// What each type name becomes: the Value written, what the drawing shows after KiCad's
// first reading (before it draws markup), what the netlist carries after the second. A
// netlist writes an empty Value as "~". The symbol's name reads the same (see below).
struct ValueCase {
    const char* what;
    std::string name;    // as the editor shows it; its control codes as the PC's symbols
    std::string written; // between the quotes, unquoted
    std::string drawn;
    std::string netlist;
};

const ValueCase kValues[] = {
    {"plain", "К155ЛА3", "К155ЛА3", "К155ЛА3", "К155ЛА3"},
    {"quote_and_backslash", "\"a\\b\"", "\"a\\b\"", "\"a\\b\"", "\"a\\b\""},
    {"less_and_colon", "<lib:74>", "<lib:74>", "<lib:74>", "<lib:74>"},
    // Markup draws as markup and reaches the netlist as stored.
    {"overbar", "~{Q}", "~{Q}", "~{Q}", "~{Q}"},
    {"superscript", "x^{2}", "x^{2}", "x^{2}", "x^{2}"},
    {"subscript", "V_{CC}", "V_{CC}", "V_{CC}", "V_{CC}"},
    {"escape_inside_markup", "_{a{lt}}b", "_{a{lt}}b", "_{a{lt}}b", "_{a{lt}}b"},
    {"tilde_then_overbar", "~~{", "~~{", "~~{", "~~{"},
    {"tilde_inside", "a~b", "a~b", "a~b", "a~b"},
    // A text variable is never written: an empty superscript parts '$' from '{', so the
    // drawing shows "${" and the netlist carries "$^{}{".
    {"variable", "${VALUE}", "$^{}{VALUE}", "$^{}{VALUE}", "$^{}{VALUE}"},
    {"variable_then_more", "${VALUE}x", "$^{}{VALUE}x", "$^{}{VALUE}x", "$^{}{VALUE}x"},
    {"variable_after_a_letter", "a${VALUE}", "a$^{}{VALUE}", "a$^{}{VALUE}", "a$^{}{VALUE}"},
    {"unclosed_variable", "${VALUE", "$^{}{brace}brace}VALUE", "$^{}{brace}VALUE", "$^{}{VALUE"},
    {"double_dollar", "$${VALUE}", "$$^{}{VALUE}", "$$^{}{VALUE}", "$$^{}{VALUE}"},
    {"variable_under_an_overbar", "~{${VALUE}}", "~{$^{}{VALUE}}", "~{$^{}{VALUE}}",
     "~{$^{}{VALUE}}"},
    {"variable_sign_alone", "${", "$^{}{", "$^{}{", "$^{}{"},
    {"empty_variable", "${}", "$^{}{brace}brace}}", "$^{}{brace}}", "$^{}{}"},
    {"reference_variable", "${REFERENCE}", "$^{}{REFERENCE}", "$^{}{REFERENCE}", "$^{}{REFERENCE}"},
    // Braces: "{brace}" for each reading that would take a '{' otherwise.
    {"group_naming_no_escape", "a{b}c", "a{b}c", "a{b}c", "a{b}c"},
    {"nested_groups", "{{}}", "{{}}", "{{}}", "{{}}"},
    {"lone_brace", "{", "{", "{", "{"},
    {"two_braces", "{{", "{{", "{{", "{{"},
    {"closing_braces", "}}", "}}", "}}", "}}"},
    {"brace_then_letter", "{a", "{a", "{a", "{a"},
    {"letter_then_brace", "a{", "a{", "a{", "a{"},
    {"brace_at_the_end", "ab{", "ab{", "ab{", "ab{"},
    {"closing_then_opening", "}{", "}{", "}{", "}{"},
    {"unclosed_brace", "a}b{c", "a}b{brace}brace}c", "a}b{brace}c", "a}b{c"},
    {"empty_group_at_the_end", "a{}", "a{brace}brace}}", "a{brace}}", "a{}"},
    {"empty_group_first", "{}b", "{brace}brace}}b", "{brace}}b", "{}b"},
    {"empty_group_inside", "a{}b", "a{brace}brace}}b", "a{brace}}b", "a{}b"},
    {"two_empty_groups", "x{}y{}z", "x{brace}brace}}y{brace}brace}}z", "x{brace}}y{brace}}z",
     "x{}y{}z"},
    {"empty_group_then_escape", "{}{lt}", "{brace}brace}}{brace}brace}lt}", "{brace}}{brace}lt}",
     "{}{lt}"},
    {"escape_name_in_braces", "{lt}", "{brace}brace}lt}", "{brace}lt}", "{lt}"},
    {"brace_escape_itself", "{brace}", "{brace}brace}brace}", "{brace}brace}", "{brace}"},
    {"dollar_escape", "{dollar}", "{brace}brace}dollar}", "{brace}dollar}", "{dollar}"},
    {"escape_inside_a_group", "a{x{lt}}", "a{brace}brace}x{brace}brace}lt}}",
     "a{brace}x{brace}lt}}", "a{x{lt}}"},
    // KiCad's mark for an empty field: an empty Value (a netlist writes "~") and a text in
    // the drawing.
    {"lone_tilde", "~", "", "", "~"},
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
        const std::string written = std::regex_replace(values[i], std::regex(R"(\\(.))"), "$1");
        EXPECT_EQ(written, c.written);
        const std::string drawn = kicadReading(written);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_FALSE(holdsVariable(drawn));
        const std::string netlist = kicadReading(drawn);
        EXPECT_EQ(netlist.empty() ? "~" : netlist, c.netlist);
    }
}

// A placed symbol's Value is its name, read as a Value is: each name of the table reads
// as its Value does, characters a name may not hold included (as their escapes), and a
// name holds none of them itself.
TEST_F(KicadExport, PlacedSymbolsReadTheirNamesAsTheValue) {
    LibraryData library;
    std::vector<std::string> stored;
    for (const ValueCase& c : kValues)
        if (c.name != "~")
            stored.push_back(c.name);
    for (const char* name : {"a:b", "<74HC>", "\"Q\"", "a\\b/c", "^:", "x_{a:b}"})
        stored.push_back(name);
    for (const std::string& name : stored)
        library.push_back(element(cp866::fromUtf8(name), 2, {in(1)}));
    const std::string text = exportLibrary(library);
    const std::vector<std::string> names = all(text, R"re(\n  \(symbol "((?:[^"\\]|\\.)*)")re");
    const std::vector<std::string> values =
        all(text, R"re(\(property "Value" "((?:[^"\\]|\\.)*)")re");
    ASSERT_EQ(names.size(), stored.size());
    ASSERT_EQ(values.size(), stored.size());
    // Where a markup sign keeps what follows as it stands, no escape is read: '_'.
    const std::map<std::string, std::string> substituted = {{"^:", "^_"}, {"x_{a:b}", "x_{a_b}"}};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i]);
        const std::string name = std::regex_replace(names[i], std::regex(R"(\\(.))"), "$1");
        EXPECT_EQ(name.find_first_of(":\\<>\"/"), std::string::npos) << name;
        const std::string drawn = kicadReading(name);
        EXPECT_FALSE(holdsVariable(drawn));
        const auto other = substituted.find(stored[i]);
        if (other != substituted.end()) {
            EXPECT_EQ(kicadReading(drawn), other->second);
            continue;
        }
        const std::string value = std::regex_replace(values[i], std::regex(R"(\\(.))"), "$1");
        EXPECT_EQ(drawn, kicadReading(value));
        EXPECT_EQ(kicadReading(drawn), kicadReading(kicadReading(value)));
    }
}

// As KiCad's own symbols: --pin-length 2 gives 5.08 mm pins, --native puts the origin at
// the body's centre (everything 1.5 units left, still on KiCad's 1.27 mm grid) and the info
// lines that hold something into the description, read as stored.
TEST_F(KicadExport, NativeSymbolsAndLongerPins) {
    ElementData e = element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&");
    e.eInfo[2] = "{lt";
    const std::string text = exportLibrary({e}, {"--native", "--pin-length", "2"});
    EXPECT_TRUE(balanced(text));
    EXPECT_NE(text.find("(rectangle (start -3.81 5.08) (end 3.81 -5.08)"), std::string::npos)
        << text;
    EXPECT_EQ(
        all(text, R"re(\(pin ([a-z]+ line \(at [-0-9.]+ [-0-9.]+ [0-9]+\) \(length [0-9.]+\)))re"),
        (std::vector<std::string>{"input line (at -8.89 2.54 0) (length 5.08)",
                                  "input line (at -8.89 -2.54 0) (length 5.08)",
                                  "output line (at 8.89 0 180) (length 5.08)"}));
    EXPECT_NE(text.find("(text \"&\" (at -3.302 4.572 0)"), std::string::npos) << text;
    const std::vector<std::string> description =
        all(text, R"re(\(property "ki_description" "((?:[^"\\]|\\.)*)" \(id 4\))re");
    ASSERT_EQ(description.size(), 1u) << text;
    EXPECT_EQ(kicadReading(kicadReading(description[0])), "& {lt");
    // Without the options, the pins are a unit long from the body's left edge on x = 0.
    const std::string plain = exportLibrary({e});
    EXPECT_NE(plain.find("(pin input line (at -2.54 2.54 0) (length 2.54)"), std::string::npos);
    EXPECT_EQ(plain.find("ki_description"), std::string::npos);
}

// The name "~" shows in the drawing as a text where the Value stands.
TEST_F(KicadExport, LoneTildeIsDrawnAsText) {
    const std::string text = exportLibrary({element("~", 2, {in(1)})});
    EXPECT_NE(text.find("(property \"Value\" \"\" (id 1) (at 0 -3.81 0)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(text \"~\" (at 0 -3.81 0)"), std::string::npos) << text;
}

// The info lines and the additional field, three characters each, show as stored: KiCad's
// reading of each text gives it back with an empty superscript between a markup sign and
// its '{' (drawn as nothing), braces included, and no text variable.
TEST_F(KicadExport, TextsAreLiteral) {
    ElementData e = element("T", 8, {in(1)}, "~", "~{a");
    e.eInfo = {"~{a", "^{}", "_{x", "${"};
    ElementData f = element("U", 8, {in(1)}, "{", "{}}");
    f.eInfo = {"{}}", "a{}", "${V", "}{"};
    const std::string text = exportLibrary({e, f});
    std::vector<std::string> shown;
    for (const std::string& t : all(text, R"re(\(text "((?:[^"\\]|\\.)*)")re")) {
        shown.push_back(kicadReading(t));
        EXPECT_FALSE(holdsVariable(shown.back())) << t;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"~", "~^{}{a", "^^{}{}", "_^{}{x", "$^{}{", "{",
                                               "{}}", "a{}", "$^{}{V", "}{"}));
}

} // namespace

// symlib import: a JSON form that does not fit a library is refused with the place of each
// fault, and nothing is written.

#include <concepts>
#include <functional>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/memory_limit.h"
#include "symlib/outputs/json_form.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// One element of the JSON form with `field` replaced by `value` (raw JSON).
std::string elementJson(const std::string& field = "", const std::string& value = "") {
    // By itself this makes a valid element: two pins match a kNum of 2 and eInfo has its 4
    // strings. A test that alters one field can therefore expect that field's fault and no other.
    // The values are raw JSON, so texts carry their own quotes.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"stringID", "\"R1\""},
        {"eHight", "4"},
        {"eInfo", "[\"&\", \"\", \"\", \"\"]"},
        {"kNum", "2"},
        {"pins", "[{\"IsInput\": 1, \"kHight\": 1}, {\"IsInput\": 0, \"kHight\": 2}]"},
        {"extInfo", "\"\""}};
    std::string out = "{";
    bool replaced = false;
    for (auto& [k, v] : fields) {
        // An empty `value` drops the field, which is how the "missing" case is made; an empty JSON
        // text has to be given as "\"\"". The value is pasted unchecked, so "2, \"kNum\": 3" for
        // kNum gives the key twice.
        if (k == field) {
            replaced = true;
            if (value.empty())
                continue; // the field left out
            v = value;
        }
        // `out` starts as "{", so a size of 1 means that nothing is written yet and no comma is
        // due. This also holds when the first field, stringID, is the one left out.
        out += (out.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
    }
    if (!replaced && !field.empty())
        out += ", \"" + field + "\": " + value;
    return out + "}";
}

// `elements` goes between the brackets as it is: one element, several with their commas, none at
// all, or something that is no element. The text around it is 58 bytes and the default element
// 153, so a library of one is 211 bytes, the figure behind the byte positions in the cases with a
// NUL or other text after the document.
std::string libraryJson(const std::string& elements) {
    return "{\"format\": \"symlib library\", \"version\": 1, \"elements\": [" + elements + "]}";
}

// A case's JSON text, or what makes it when its test runs: the tables are built in the
// process of every test, and some texts are megabytes.
class JsonText {
  public:
    // Not explicit, as are the two constructors below, so that a table row can give a string, a
    // literal or a lambda in the same place.
    JsonText(std::string text) : make_([text = std::move(text)] { return text; }) {}
    // A literal needs its own constructor: going through std::string to JsonText would take two
    // user-defined conversions, and a table row's implicit conversion allows only one.
    JsonText(const char* text) : JsonText(std::string(text)) {}
    // The constraint keeps strings and literals away from this template, since neither can be
    // called with no arguments; only lambdas and the like are taken here.
    template <std::invocable Make> JsonText(Make make) : make_(std::move(make)) {}
    // Each call makes the text anew and nothing here keeps the result, so a text of megabytes
    // lives only as long as its caller holds it.
    std::string operator()() const { return make_(); }

  private:
    std::function<std::string()> make_;
};

// A row of the tables below and the parameter of all three parameterized suites. How strictly
// `fault` is matched depends on the suite: ImportRefused and HostileImport look for it within the
// messages, so it may be just the beginning of a line, while DeepImport compares the whole output.
struct ImportFault {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its suite; GoogleTest stops on a bad or repeated name.
    const char* name;
    JsonText json;
    std::string fault; // as printed after "symlib: <file>: "
};

// Places are paths from the root `$`, with indexes from 0. In syntax errors lines and columns
// count from 1 but bytes from 0: in "not_json" the first line takes 15 bytes with its newline and
// the stray } is the 16th character of the second, hence column 16 and byte 15 + 15 = 30. Limits
// are tried one step beyond: 20 characters for 19, 32768 for 32767.
const ImportFault kFaults[] = {
    {"type_name_too_long", libraryJson(elementJson("stringID", "\"" + std::string(20, 'x') + "\"")),
     "$.elements[0].stringID: 20 characters, the field holds at most 19"},
    {"info_line_too_long", libraryJson(elementJson("eInfo", "[\"\", \"\", \"abcd\", \"\"]")),
     "$.elements[0].eInfo[2]: 4 characters, the field holds at most 3"},
    {"character_not_in_cp866", libraryJson(elementJson() + ", " + elementJson("extInfo", "\"€\"")),
     "$.elements[1].extInfo: character \"€\" (U+20AC) is not in code page 866"},
    {"nul_character", libraryJson(elementJson("stringID", "\"a\\u0000b\"")),
     "$.elements[0].stringID: holds a NUL character (\\u0000), which would end the text"},
    {"height_as_a_string", libraryJson(elementJson("eHight", "\"5\"")),
     "$.elements[0].eHight: expected an integer, found \"5\""},
    {"height_as_a_fraction", libraryJson(elementJson("eHight", "4.5")),
     "$.elements[0].eHight: expected an integer, found 4.5"},
    {"height_beyond_int16", libraryJson(elementJson("eHight", "32768")),
     "$.elements[0].eHight: 32768 is outside the 16-bit range -32768..32767"},
    {"pin_position_below_int16",
     libraryJson(elementJson(
         "pins", "[{\"IsInput\": 1, \"kHight\": -32769}, {\"IsInput\": 0, \"kHight\": 2}]")),
     "$.elements[0].pins[0].kHight: -32769 is outside the 16-bit range -32768..32767"},
    {"is_input_as_a_boolean",
     libraryJson(elementJson(
         "pins", "[{\"IsInput\": true, \"kHight\": 1}, {\"IsInput\": 0, \"kHight\": 2}]")),
     "$.elements[0].pins[0].IsInput: expected an integer, found true"},
    {"fewer_pins_than_kNum", libraryJson(elementJson("kNum", "3")),
     "$.elements[0].pins: 2 pins, but kNum is 3"},
    {"pins_with_negative_kNum", libraryJson(elementJson("kNum", "-1")),
     "$.elements[0].pins: kNum is -1, so the element has no pins, but 2 are given"},
    {"missing_field", libraryJson(elementJson("extInfo", "")), "$.elements[0].extInfo: missing"},
    {"unknown_field", libraryJson(elementJson("extinfo", "\"a\"")),
     "$.elements[0].extinfo: unknown field"},
    {"field_given_twice", libraryJson(elementJson("kNum", "2, \"kNum\": 3")),
     "$.elements[0].kNum: given twice"},
    {"three_info_lines", libraryJson(elementJson("eInfo", "[\"\", \"\", \"\"]")),
     "$.elements[0].eInfo: expected an array of 4 strings, found [\"\",\"\",\"\"]"},
    {"element_not_an_object", libraryJson(elementJson() + ", 7"),
     "$.elements[1]: expected an element object, found 7"},
    {"no_elements", libraryJson(""), "$.elements: empty; a library holds at least one element"},
    {"not_an_object", "[1, 2]", "$: expected an object with \"elements\", found array"},
    {"other_version", "{\"version\": 2, \"elements\": [" + elementJson() + "]}",
     "$.version: expected 1, found 2; this symlib reads version 1"},
    {"not_json", "{\"elements\": [\n  {\"stringID\": }]}",
     "$.elements[0].stringID: at line 2, column 16 (byte 30): syntax error while "
     "parsing value"},
};

class ImportRefused : public TempDirTest, public ::testing::WithParamInterface<ImportFault> {};

// Import runs twice on the same bad text, because "writes nothing" has two sides: a library
// already at the output path must keep its bytes, and a path with no file must still have none.
TEST_P(ImportRefused, NamesThePlaceAndWritesNothing) {
    writeText(path("lib.json"), GetParam().json());
    // A valid library with other content than the JSON describes, so that any write to it would
    // show in the comparison below.
    const Bytes before = fileOf({element("old", 4)});
    writeBytes(path("lib.sym"), before);
    const Outcome run = runSymlib({"import", path("lib.json"), "-o", path("lib.sym")});
    EXPECT_EQ(run.status, 2);
    // Searched for, not compared, because a row may give only the start of its message and other
    // lines follow it. The prefix ties the fault to the input file, not the output.
    EXPECT_NE(run.err.find("symlib: " + path("lib.json") + ": " + GetParam().fault),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("symlib: " + path("lib.sym") + ": not written\n"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure prints the sentence and not two dumps of
    // bytes.
    EXPECT_TRUE(readBytes(path("lib.sym")) == before) << "the library was touched";
    // The second run has no file at its output path; one left behind, even an empty one, fails the
    // test.
    const Outcome fresh = runSymlib({"import", path("lib.json"), "-o", path("new.sym")});
    EXPECT_EQ(fresh.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("new.sym")));
}

// Cases print as their names in test listings.
void PrintTo(const ImportFault& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, ImportRefused, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

std::string repeated(const std::string& item, std::size_t count) {
    std::string out;
    // Room for every item and a comma each, one byte more than is used, so texts of millions of
    // items grow without reallocating.
    out.reserve((item.size() + 1) * count);
    // The comma goes before every item but the first, so a count of 0 gives an empty string and a
    // count of 1 the bare item.
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + item;
    return out;
}

// Writes all the openings, then `inner`, then as many closings: nested('[', 2) is [[]] and
// nested('{', 2) is {"a": {"a": 1}}. It loops and does not recurse, so a depth of 70000 costs no
// stack here.
std::string nested(char open, std::size_t depth, const std::string& inner = "") {
    const char close = open == '[' ? ']' : '}';
    const std::string level = open == '[' ? "[" : "{\"a\": ";
    std::string out;
    for (std::size_t i = 0; i < depth; ++i)
        out += level;
    // The innermost array may stay empty, but the innermost object has already written its key and
    // needs a value, or the text would be a syntax error and not a deep value.
    out += inner.empty() ? (open == '[' ? "" : "1") : inner;
    return out + std::string(depth, close);
}

// Texts a hostile or careless writer could hand to import: each is refused with exit 2, with
// one short message naming the place, whatever the size or depth of the offending value.
const ImportFault kHostile[] = {
    {"number_overflow_at_the_top", "{\"x\": 1e999}", "$.x: number overflow parsing '1e999'"},
    {"number_overflow_in_a_field", libraryJson(elementJson("eHight", "-1e999")),
     "$.elements[0].eHight: number overflow parsing '-1e999'"},
    {"integer_beyond_64_bits", libraryJson(elementJson("kNum", "18446744073709551615")),
     "$.elements[0].kNum: 18446744073709551615 is outside the 16-bit range"},
    {"deep_array_in_format",
     [] { return "{\"format\": " + nested('[', 70000) + ", \"elements\": []}"; },
     "$.format: expected \"symlib library\", found an array"},
    {"deep_object_in_version", [] { return "{\"version\": " + nested('{', 70000) + "}"; },
     "$.version: expected 1, found an object"},
    {"deep_array_in_a_type_name",
     [] { return libraryJson(elementJson("stringID", nested('[', 70000))); },
     "$.elements[0].stringID: expected a string, found an array"},
    {"deep_object_in_a_pin",
     [] { return libraryJson(elementJson("pins", "[{\"IsInput\": " + nested('{', 70000) + "}]")); },
     "$.elements[0].pins[0].IsInput: expected an integer, found an object"},
    {"deep_array_in_an_unknown_field",
     [] { return libraryJson(elementJson("note", nested('[', 70000))); },
     "$.elements[0].note[0][0]: nested deeper than the 5 levels of a library"},
    {"deep_array_as_the_document", [] { return nested('[', 70000); },
     "$: expected an object with \"elements\", found array"},
    {"huge_array_as_a_height",
     [] { return libraryJson(elementJson("eHight", "[" + repeated("1", 2000000) + "]")); },
     "$.elements[0].eHight: expected an integer, found an array"},
    {"huge_string_as_a_height",
     [] { return libraryJson(elementJson("eHight", "\"" + std::string(4000000, '7') + "\"")); },
     "$.elements[0].eHight: a token longer than 256 bytes, longer than any value of a library"},
    {"huge_number_as_a_pin_count",
     [] { return libraryJson(elementJson("kNum", std::string(4000000, '9'))); },
     "$.elements[0].kNum: a token longer than 256 bytes"},
    {"long_text_quoted_short",
     libraryJson(elementJson("eHight", "\"" + std::string(200, 'y') + "\"")),
     "$.elements[0].eHight: expected an integer, found \"" + std::string(60, 'y') + "\"...\n"},
    {"zeros_beyond_the_last_element", [] { return libraryJson(repeated("0", 40000)); },
     "$.elements[32768]: a library holds at most 32768 elements"},
    {"pins_beyond_the_last_pin",
     [] {
         // 40000 pins where 32767 are allowed: indexes 0 to 32766 pass and the fault falls on
         // pins[32767]. kNum stays at 2, yet the message looked for is the limit, not the mismatch
         // of counts.
         return libraryJson(
             elementJson("pins", "[" + repeated("{\"IsInput\": 1, \"kHight\": 1}", 40000) + "]"));
     },
     "$.elements[0].pins[32767]: an element holds at most 32767 pins"},
    {"five_info_lines",
     libraryJson(elementJson("eInfo", "[\"a\", \"b\", \"c\", \"d\", " + nested('[', 9) + "]")),
     "$.elements[0].eInfo: expected an array of 4 strings, found [\"a\",\"b\",\"c\",\"d\",...]"},
    {"key_given_twice_in_a_pin",
     libraryJson(elementJson("pins", "[{\"IsInput\": 1, \"kHight\": 1}, {\"IsInput\": 0, "
                                     "\"kHight\": 2, \"kHight\": 3}]")),
     "$.elements[0].pins[1].kHight: given twice"},
    {"elements_given_twice",
     "{\"elements\": [" + elementJson() + "], \"elements\": [" + elementJson() + "]}",
     "$.elements: given twice"},
    {"control_codes_in_an_unknown_key", libraryJson(elementJson("\\u001b[2J", "1")),
     "$.elements[0][\"\\u001b[2J\"]: unknown field"},
    {"malformed_utf8", libraryJson(elementJson("stringID", "\"\xff\xfe\"")),
     "$.elements[0].stringID: at line 1, column"},
    {"empty_text", "", "$: at line 1, column 1 (byte 0): syntax error while parsing value"},
    // The reader would take a NUL byte for the end of the text.
    {"nul_after_the_document", libraryJson(elementJson()) + std::string("\0 not json {{{", 14),
     "$: at line 1, column 212 (byte 211): a NUL byte after the document; only white "
     "space may follow it"},
    {"nul_after_white_space", libraryJson(elementJson()) + std::string(" \n\0", 3),
     "$: at line 2, column 1 (byte 213): a NUL byte after the document"},
    {"nul_inside_the_document", "{\"elements\":" + std::string(1, '\0') + "[]}",
     "$.elements: at line 1, column 13 (byte 12): a NUL byte, which JSON allows only "
     "inside a string"},
    {"text_after_the_document", libraryJson(elementJson()) + " x",
     "$: at line 1, column 213 (byte 212): syntax error while parsing value - invalid "
     "literal"},
    {"text_after_much_white_space",
     [] { return libraryJson(elementJson()) + std::string(1 << 20, ' ') + "{}"; },
     "$: at line 1, column 1048788 (byte 1048787): '{' after the document"},
    // The JSON reader keeps every byte since its last string or number.
    {"white_space_between_values", [] { return "{" + std::string(8 << 20, ' ') + "}"; },
     "$: at line 1, column 65537 (byte 65536): over 65536 bytes of white space and brackets "
     "in a row"},
    {"white_space_inside_an_element",
     [] { return libraryJson("{" + std::string(4 << 20, '\n') + elementJson().substr(1)); },
     "$.elements[0]: at line 65533, column 1 (byte 65589): over 65536 bytes"},
    // What ran on is named: here the ": [" before the words too.
    {"words_and_commas_between_values",
     [] { return libraryJson(elementJson("note", "[" + repeated("true", 1 << 16) + "]")); },
     "$.elements[0].note[13107]: at line 1, column 65753 (byte 65752): over 65536 bytes of "
     "white space, brackets, commas, colons and words in a row"},
    {"brackets_between_values",
     [] { return libraryJson(elementJson("note", "[" + repeated("[]", 1 << 20) + "]")); },
     "$.elements[0].note[21845]: at line 1, column 65753 (byte 65752): over 65536"},
};

class HostileImport : public TempDirTest, public ::testing::WithParamInterface<ImportFault> {};

// Unlike ImportRefused, this also bounds the output itself: the length of each line and the number
// of lines, whatever the size of the input.
TEST_P(HostileImport, IsRefusedWithOneShortMessage) {
    writeText(path("lib.json"), GetParam().json());
    const Outcome run = runSymlib({"import", path("lib.json"), "-o", path("lib.sym")});
    // Failure texts are cut to 2000 characters, since the failure tested for could be a message of
    // megabytes.
    EXPECT_EQ(run.status, 2) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("symlib: " + path("lib.json") + ": " + GetParam().fault),
              std::string::npos)
        << run.err.substr(0, 2000);
    // Some faults listed, one line each, none quoting more than a little of its value.
    std::istringstream lines(run.err);
    std::size_t count = 0;
    // "symlib: " and the ": " after the path take 10 bytes, which leaves at most 149 for the place
    // and the fault. In "long_text_quoted_short" 60 of the 200 characters are quoted and the fault
    // takes 114, so the line passes; quoted in full it would not.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LT(line.size(), path("lib.json").size() + 160) << line.substr(0, 2000);
    // Leaves room for the listed faults, an "... and N more" line and the closing "not written"
    // line, with one to spare.
    EXPECT_LE(count, symlib::kMaxFaultsListed + 3);
    EXPECT_FALSE(std::filesystem::exists(path("lib.sym")));
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileImport, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// 70 000 levels of arrays, then of objects, in the place of every field of the form.
std::vector<ImportFault> deepInEveryField() {
    struct Place {
        const char* name;
        // A plain function pointer: the lambdas in the table capture nothing, so they convert to
        // it.
        std::string (*text)(const std::string& value);
        // The two faults differ where the field itself takes an array (elements, eInfo, pins): the
        // first level of arrays is then right and the fault falls on item [0], while an object is
        // refused at the field.
        const char* arrays; // the fault for nested arrays, as printed
        const char* objects;
    };
    // Each text must give exactly one fault, as DeepImport compares the whole output. So the
    // "format" row, which has no elements, and the "pins" row, whose count does not fit kNum, also
    // state that no second fault is added.
    const Place places[] = {
        {"format", [](const std::string& v) { return "{\"format\": " + v + "}"; },
         "$.format: expected \"symlib library\", found an array",
         "$.format: expected \"symlib library\", found an object"},
        {"elements", [](const std::string& v) { return "{\"elements\": " + v + "}"; },
         "$.elements[0]: expected an element object, found an array",
         "$.elements: expected an array of elements, found object"},
        {"stringID", [](const std::string& v) { return libraryJson(elementJson("stringID", v)); },
         "$.elements[0].stringID: expected a string, found an array",
         "$.elements[0].stringID: expected a string, found an object"},
        {"eHight", [](const std::string& v) { return libraryJson(elementJson("eHight", v)); },
         "$.elements[0].eHight: expected an integer, found an array",
         "$.elements[0].eHight: expected an integer, found an object"},
        {"eInfo", [](const std::string& v) { return libraryJson(elementJson("eInfo", v)); },
         "$.elements[0].eInfo[0]: expected a string, found an array",
         "$.elements[0].eInfo: expected an array of 4 strings, found an object"},
        {"kNum", [](const std::string& v) { return libraryJson(elementJson("kNum", v)); },
         "$.elements[0].kNum: expected an integer, found an array",
         "$.elements[0].kNum: expected an integer, found an object"},
        {"pins", [](const std::string& v) { return libraryJson(elementJson("pins", v)); },
         "$.elements[0].pins[0]: expected a pin {\"IsInput\": 1, \"kHight\": 0}, found an array",
         "$.elements[0].pins: expected an array of pins, found an object"},
        {"kHight",
         [](const std::string& v) {
             // A single pin while kNum is 2: only the fault of kHight is expected, not one about
             // the number of pins.
             return libraryJson(elementJson("pins", "[{\"IsInput\": 1, \"kHight\": " + v + "}]"));
         },
         "$.elements[0].pins[0].kHight: expected an integer, found an array",
         "$.elements[0].pins[0].kHight: expected an integer, found an object"},
        {"extInfo", [](const std::string& v) { return libraryJson(elementJson("extInfo", v)); },
         "$.elements[0].extInfo: expected a string, found an array",
         "$.elements[0].extInfo: expected a string, found an object"},
    };
    std::vector<ImportFault> cases;
    for (const Place& p : places) {
        // The pointer is copied out because the lambdas run after this function has returned, when
        // `places`, and with it `p`, is gone.
        const auto text = p.text;
        // Arrays first, then objects, for every place: the naming at the instantiation below tells
        // them apart by even and odd index, so this order must stay.
        cases.push_back({p.name, [text] { return text(nested('[', 70000)); }, p.arrays});
        cases.push_back({p.name, [text] { return text(nested('{', 70000)); }, p.objects});
    }
    return cases;
}

class DeepImport : public TempDirTest, public ::testing::WithParamInterface<ImportFault> {};

TEST_P(DeepImport, IsRefusedAtItsFirstLevelOfMore) {
    writeText(path("lib.json"), GetParam().json());
    const Outcome run = runSymlib({"import", path("lib.json"), "-o", path("lib.sym")});
    EXPECT_EQ(run.status, 2);
    // The whole of the error output, so a second fault, or one found deeper down in the nesting,
    // fails the test.
    EXPECT_EQ(run.err, "symlib: " + path("lib.json") + ": " + GetParam().fault +
                           "\nsymlib: " + path("lib.sym") + ": not written\n");
}

INSTANTIATE_TEST_SUITE_P(Fields, DeepImport, ::testing::ValuesIn(deepInEveryField()),
                         [](const auto& info) {
                             // Both cases of a place share its name, and GoogleTest refuses
                             // duplicates, so the index adds the difference: 0 is format_arrays, 1
                             // is format_objects, 2 is elements_arrays.
                             return std::string(info.param.name) +
                                    (info.index % 2 ? "_objects" : "_arrays");
                         });

// However much white space a text holds, the reader's memory is that of the text and a
// little more: white space is the text's bulk here, in one run and in many.
TEST_F(TempDirTest, WhiteSpaceCostsNoMoreMemoryThanTheTextItself) {
    if (testing_support::kSanitized)
        GTEST_SKIP() << "memory under the sanitizers is theirs";
    const std::size_t size = std::size_t(96) << 20;
    // Each text is made, written and let go before symlib runs: the child's peak counts
    // what this process holds when it starts.
    auto measure = [&](auto makeText) {
        writeText(path("lib.json"), makeText());
        return runSymlibMeasured({"import", path("lib.json"), "-o", path("lib.sym")}, dir);
    };
    // In KB, like peakKb: 98304 for the 96 MiB of text and 32768 for the program and its buffers,
    // 131072 in all. A reader that held the text twice would go over it.
    const long limitKb = long(size / 1024) + 32 * 1024;
    // Refused, as the run between the braces is far over 65536 bytes; the memory bound holds for
    // the refusal too.
    const MeasuredRun oneRun = measure([&] { return "{" + std::string(size, ' ') + "}"; });
    EXPECT_EQ(oneRun.status, 2);
    EXPECT_LT(oneRun.peakKb, limitKb) << oneRun.peakKb << " KB";
    // White space after the document has no such limit, so the same amount there is accepted and
    // the library written.
    const MeasuredRun after =
        measure([&] { return libraryJson(elementJson()) + std::string(size, '\n'); });
    EXPECT_EQ(after.status, 0);
    EXPECT_LT(after.peakKb, limitKb) << after.peakKb << " KB";
    // Many runs of white space, each short, with values between them.
    const MeasuredRun many = measure([] {
        std::string spaced;
        for (int i = 0; i < 1500; ++i)
            spaced +=
                (i ? "," : "") + std::string(60000, ' ') + elementJson() + std::string(5000, '\n');
        return libraryJson(spaced);
    });
    EXPECT_EQ(many.status, 0);
    EXPECT_LT(many.peakKb, limitKb) << many.peakKb << " KB";
}

// Tries the limit from both sides: one element too many is refused, and the same text without its
// last element is read. The binary file stores the count less one as a 16-bit number, and 32767
// there stands for 32768 elements.
TEST(ImportJson, AtMost32768Elements) {
    std::string elements;
    for (int i = 0; i < 32769; ++i)
        elements += (i ? "," : "") + elementJson();
    symlib::JsonLibrary json = symlib::readLibraryJson(libraryJson(elements));
    EXPECT_EQ(json.faults, std::vector<std::string>{
                               "$.elements[32768]: a library holds at most 32768 elements"});
    // With a fault there is no list at all, not one of the elements that were read before it.
    EXPECT_EQ(json.list, nullptr);

    // Cuts off the last element with its comma. The search finds the right place because ",{"
    // stands only between elements: the pins within one are separated by ", {", with a space.
    elements.resize(elements.rfind(",{"));
    json = symlib::readLibraryJson(libraryJson(elements));
    EXPECT_TRUE(json.faults.empty());
    std::size_t count = 0;
    // Counts by walking the `next` links; `json` keeps the list alive meanwhile.
    for (const CElement* e = json.list.get(); e; e = e->next)
        ++count;
    EXPECT_EQ(count, 32768u);
}

TEST(ImportJson, ListsEveryFaultUpToALimit) {
    std::string elements;
    for (int i = 0; i < 30; ++i)
        elements += (i ? "," : "") + elementJson("eHight", "\"tall\"");
    const symlib::JsonLibrary json = symlib::readLibraryJson(libraryJson(elements));
    // One entry more than the limit, the last being the count of those left out. It is an ASSERT
    // because the lines below index into the vector.
    ASSERT_EQ(json.faults.size(), symlib::kMaxFaultsListed + 1);
    EXPECT_EQ(json.faults[3], "$.elements[3].eHight: expected an integer, found \"tall\"");
    // 30 faults with 10 left out means that 20 are listed; a change of kMaxFaultsListed changes
    // this number too.
    EXPECT_EQ(json.faults.back(), "... and 10 more");
}

} // namespace

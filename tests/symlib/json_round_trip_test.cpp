// Libraries through list, check and the JSON form with the real program: export then import
// gives the same file, byte for byte, odd stored values included.

#include <algorithm>

#include <ostream>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

struct RoundTripCase {
    const char* name;
    LibraryData library;
    int checkStatus; // 0 clean, 1 warnings
};

std::string cp(std::string_view utf8) {
    return cp866::fromUtf8(utf8);
}

LibraryData oddValues() {
    ElementData e = element("odd", -32768, {{7, 32767}, {-1, -32768}, {1, 0}, {0, 10}});
    e.eInfo = {"\x01\x1b\x7f", std::string("\xff\xb0\xdb", 3), "a", "abc"};
    e.extInfo = "\x1a\x0d\x0a";
    ElementData negative = element("negative kNum", 26);
    negative.kNum = -5;
    ElementData zero = element("\n\r\x1a", 10);
    return {e, negative, zero};
}

LibraryData longest() {
    ElementData e = element(std::string(19, 'W'), 32767, {in(0), out(32767)}, "xyz", "abc");
    e.eInfo = {"abc", "def", "ghi", "jkl"};
    return {e};
}

LibraryData many(int count) {
    LibraryData library;
    for (int i = 0; i < count; ++i)
        library.push_back(element("E" + std::to_string(i), std::int16_t(1 + i % 9),
                                  {in(std::int16_t(i % 2)), out(1)}));
    return library;
}

const RoundTripCase kCases[] = {
    {"one_element_no_pins", {element("R", 4)}, 0},
    {"cyrillic",
     {element(cp("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&"),
      element(cp("Триггер"), 6, {in(1), in(5), out(1), out(5)}, cp("Ж"), "T")},
     0},
    {"odd_stored_values", oddValues(), 1},
    // Its height of 32767 is taller than any sheet of the schematic tools: check warns.
    {"longest_texts_and_extreme_numbers", longest(), 1},
    {"a_thousand_elements", many(1000), 0},
};

class JsonRoundTrip : public TempDirTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(JsonRoundTrip, ExportThenImportGivesTheSameBytes) {
    const RoundTripCase& c = GetParam();
    const Bytes original = fileOf(c.library);
    writeBytes(path("lib.sym"), original);

    const Outcome exported =
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}, dir);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const Outcome imported = runSymlib({"import", path("lib.json"), "-o", path("back.sym")}, dir);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(readBytes(path("back.sym")) == original) << "the file changed on its way";

    const Outcome list = runSymlib({"list", path("lib.sym")}, dir);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'),
              std::ptrdiff_t(c.library.size()) + 1);

    const Outcome check = runSymlib({"check", path("lib.sym")}, dir);
    EXPECT_EQ(check.status, c.checkStatus) << check.out;
    EXPECT_NE(check.out.find(std::to_string(c.library.size()) + " element"), std::string::npos)
        << check.out;
}

// Cases print as their names in test listings.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Libraries, JsonRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The JSON form shows the stored values themselves, for a person editing it.
TEST_F(TempDirTest, JsonFormHoldsStoredValuesAndUtf8Texts) {
    writeBytes(path("lib.sym"),
               fileOf({element(cp("К155ЛА3"), 4, {{7, 1}, out(2)}, cp("Ж"), "&")}));
    ASSERT_EQ(
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}, dir).status,
        0);
    const std::string json = readText(path("lib.json"));
    EXPECT_NE(json.find("\"stringID\": \"К155ЛА3\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"eInfo\": [\"&\", \"\", \"\", \"\"]"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"IsInput\": 7, \"kHight\": 1}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"extInfo\": \"Ж\""), std::string::npos) << json;
}

// Bytes the editor's reader leaves out cannot come back; check says so, and the rest of the
// file survives.
TEST_F(TempDirTest, BytesAfterTerminatorsAndAfterTheLastRecordAreNotedAndDropped) {
    Bytes file = fileOf({element("AB", 4)});
    const Bytes clean = file;
    file[2 + 3] = 'x';    // after the type name's terminator
    file[2 + 40 + 3] = 7; // after the additional field's (empty) text
    file.push_back(0x55); // after the last record
    writeBytes(path("lib.sym"), file);

    const Outcome check = runSymlib({"check", path("lib.sym")}, dir);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("note: the type name of element 1 has bytes other than 0"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("note: the additional field of element 1"), std::string::npos);
    EXPECT_NE(check.out.find("note: 1 bytes after the last element"), std::string::npos);

    ASSERT_EQ(
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}, dir).status,
        0);
    ASSERT_EQ(runSymlib({"import", path("lib.json"), "-o", path("back.sym")}, dir).status, 0);
    EXPECT_TRUE(readBytes(path("back.sym")) == clean);
}

// A library may be as large as the format can describe, far above the 64 MiB the editor
// once took: 512 elements of 32767 pins each (67 MB, and 680 MB as JSON) are listed,
// checked and come back from their JSON form byte for byte.
TEST_F(TempDirTest, LibraryAbove64MiBGoesThroughListCheckAndTheJsonForm) {
    constexpr int kElements = 512;
    ElementData big = element("BIG", 32767);
    for (int i = 0; i < 32767; ++i)
        big.pins.push_back({std::int16_t(i % 2), std::int16_t(i / 2)});
    big.kNum = 32767;
    const Bytes original = fileOf(LibraryData(kElements, big));
    ASSERT_GT(original.size(), std::size_t(64) << 20);
    writeBytes(path("lib.sym"), original);

    const Outcome list = runSymlib({"list", path("lib.sym")}, dir);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kElements + 1);
    // Each of them is taller than any sheet of the schematic tools, the one warning.
    const Outcome check = runSymlib({"check", path("lib.sym")}, dir);
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), kElements + 1);
    EXPECT_NE(check.out.find(path("lib.sym") + ": well-formed, 512 elements, 512 warnings\n"),
              std::string::npos);

    const Outcome exported =
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}, dir);
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Outcome imported = runSymlib({"import", path("lib.json"), "-o", path("back.sym")}, dir);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(readBytes(path("back.sym")) == original) << "the file changed on its way";
}

} // namespace

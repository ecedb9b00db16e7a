// Libraries through list, check and the JSON form with the real program: export then import
// gives the same file, byte for byte, odd stored values included.

#include <algorithm>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib/commands/commands.h"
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
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const Outcome imported = runSymlib({"import", path("lib.json"), "-o", path("back.sym")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(readBytes(path("back.sym")) == original) << "the file changed on its way";

    const Outcome list = runSymlib({"list", path("lib.sym")});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'),
              std::ptrdiff_t(c.library.size()) + 1);

    const Outcome check = runSymlib({"check", path("lib.sym")});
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
    ASSERT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}).status,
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

    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("note: the type name of element 1 has bytes other than 0"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("note: the additional field of element 1"), std::string::npos);
    EXPECT_NE(check.out.find("note: 1 bytes after the last element"), std::string::npos);

    ASSERT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}).status,
              0);
    ASSERT_EQ(runSymlib({"import", path("lib.json"), "-o", path("back.sym")}).status, 0);
    EXPECT_TRUE(readBytes(path("back.sym")) == clean);
}

// A library may be as large as the format can describe, far above the 64 MiB the editor
// once took: 512 elements of 32767 pins each, 67 MB.
constexpr int kLargeElements = 512;

ElementData largeElement() {
    ElementData big = element("BIG", 32767);
    for (int i = 0; i < 32767; ++i)
        big.pins.push_back({std::int16_t(i % 2), std::int16_t(i / 2)});
    big.kNum = 32767;
    return big;
}

// The large library's file, written a record at a time.
Bytes writeLargeLibrary(const std::string& file) {
    const Bytes record = testing_support::FileBytes{}.record(largeElement()).bytes;
    const Bytes count = testing_support::FileBytes{}.i16(kLargeElements - 1).bytes;
    Bytes whole = count;
    for (int i = 0; i < kLargeElements; ++i)
        whole.insert(whole.end(), record.begin(), record.end());
    writeBytes(file, whole);
    return whole;
}

// An output stream that holds its text against an expected one made of pieces, keeping
// none of it: where the first difference is, and whether the text ended where it should.
class ExpectedText : public std::streambuf {
  public:
    explicit ExpectedText(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}
    // Empty when every piece came, in order, and nothing after them.
    std::string difference() const {
        if (!differs_ && piece_ == pieces_.size())
            return {};
        return "the text differs from byte " + std::to_string(written_) +
               (differs_ ? "" : ": it ended early");
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize left = n; left > 0 && !differs_;) {
            if (piece_ == pieces_.size()) {
                differs_ = true;
                break;
            }
            const std::string_view piece = pieces_[piece_];
            const std::size_t take = std::min(std::size_t(left), piece.size() - at_);
            if (piece.compare(at_, take, std::string_view(s, take)) != 0) {
                differs_ = true;
                break;
            }
            s += take, left -= std::streamsize(take), at_ += take, written_ += take;
            if (at_ == piece.size())
                ++piece_, at_ = 0;
        }
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        return traits_type::not_eof(c);
    }

  private:
    std::vector<std::string_view> pieces_;
    std::size_t piece_ = 0, at_ = 0, written_ = 0;
    bool differs_ = false;
};

// The large library is listed and checked whole, and its JSON form (680 MB) is that of its
// one element, repeated: the form of a library of one such element cut into its head, the
// element, and its tail.
TEST_F(TempDirTest, LibraryAbove64MiBIsListedCheckedAndExportedWhole) {
    const Bytes original = writeLargeLibrary(path("lib.sym"));
    ASSERT_GT(original.size(), std::size_t(64) << 20);

    const Outcome list = runSymlib({"list", path("lib.sym")});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kLargeElements + 1);
    // Each of them is taller than any sheet of the schematic tools, the one warning.
    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), kLargeElements + 1);
    EXPECT_NE(check.out.find(path("lib.sym") + ": well-formed, 512 elements, 512 warnings\n"),
              std::string::npos);

    writeBytes(path("one.sym"), fileOf({largeElement()}));
    const Outcome one = runSymlib({"export", path("one.sym"), "--to", "json", "-o", "-"});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string_view form = one.out, head = "\"elements\": [\n", tail = "\n  ]\n}\n";
    const std::size_t headEnd = form.find(head) + head.size();
    ASSERT_NE(form.find(head), std::string_view::npos) << form.substr(0, 200);
    ASSERT_TRUE(form.ends_with(tail));
    const std::string_view elementText = form.substr(headEnd, form.size() - headEnd - tail.size());
    std::vector<std::string_view> pieces{form.substr(0, headEnd)};
    for (int i = 0; i < kLargeElements; ++i) {
        if (i > 0)
            pieces.push_back(",\n");
        pieces.push_back(elementText);
    }
    pieces.push_back(tail);

    std::vector<const char*> argv{"symlib", "export", nullptr, "--to", "json", "-o", "-"};
    const std::string library = path("lib.sym");
    argv[2] = library.c_str();
    ExpectedText expected(std::move(pieces));
    std::ostream out(&expected);
    std::ostringstream err;
    EXPECT_EQ(symlib::symlibMain(int(argv.size()), argv.data(), out, err), 0) << err.str();
    EXPECT_EQ(expected.difference(), "");
}

// The whole round trip of the large library through the real program, its JSON form
// written and read back (some ten seconds, most of it reading 680 MB of JSON): only a
// full run of the suite takes it, as its own configuration ("ctest -C Large").
class LargeLibrary : public TempDirTest {};

TEST_F(LargeLibrary, Above64MiBGoesThroughListCheckAndTheJsonForm) {
    const Bytes original = writeLargeLibrary(path("lib.sym"));

    const Outcome list = runSymlibProgram({"list", path("lib.sym")}, dir);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kLargeElements + 1);
    const Outcome check = runSymlibProgram({"check", path("lib.sym")}, dir);
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.out.find(path("lib.sym") + ": well-formed, 512 elements, 512 warnings\n"),
              std::string::npos);

    const Outcome exported =
        runSymlibProgram({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}, dir);
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Outcome imported =
        runSymlibProgram({"import", path("lib.json"), "-o", path("back.sym")}, dir);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(readBytes(path("back.sym")) == original) << "the file changed on its way";
}

} // namespace

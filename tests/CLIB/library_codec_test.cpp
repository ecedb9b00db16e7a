/*
 * Checks the conversion of element libraries to and from their binary file form, byte by byte.
 * Expected files come from fileOf, which builds them from plain LibraryData, so encodeLibrary and
 * parseLibrary are measured against a second writer and not just against each other. Small
 * builders make elements, buildList turns them into the linked records the encoder walks, and
 * listData turns parsed records back for comparison. The writing tests come first, then reading;
 * the damage tests cut or patch one good two-element file and expect the exact offset of the
 * fault.
 */
#include "CLIB/format/library_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "support/element_lists.h"
#include "support/library_bytes.h"

using testing_support::buildList;
using testing_support::Bytes;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::listData;

namespace {

Bytes encode(const LibraryData& library) {
    ElementList list(buildList(library));
    // The count passed is the number of elements less one, as the file stores it: one element
    // gives 0. An empty library gives -1, for which encodeLibrary returns no bytes.
    return encodeLibrary(int(library.size()) - 1, list.get());
}

ElementData plain(std::string id, std::int16_t height) {
    ElementData e;
    e.stringID = std::move(id);
    e.eHight = height;
    return e;
}

// Keeps kNum equal to the number of pins, so the record is consistent; tests that need a wrong
// kNum change it afterwards.
ElementData withPins(std::string id, std::vector<testing_support::PinData> pins) {
    ElementData e = plain(std::move(id), 6);
    e.kNum = std::int16_t(pins.size());
    e.pins = std::move(pins);
    return e;
}

std::string cp(const char* utf8) {
    return cp866::fromUtf8(utf8);
}

// --- writing ------------------------------------------------------------------------------

TEST(EncodeLibrary, OneElementWithoutPinsIsCountThenOneRecord) {
    // The bytes are spelled out by hand here, so the layout is checked without fileOf. Numbers are
    // stored low byte first: height 4 is 04 00.
    ElementData e = plain("74LS00", 4);
    e.eInfo = {"&", "", "", ""};
    const Bytes expected = {0x00, 0x00,                                             // count 0
                            '7',  '4',  'L', 'S', '0', '0', 0, 0, 0, 0, 0, 0, 0, 0, // stringID ...
                            0,    0,    0,   0,   0,   0,                           // ... 20 bytes
                            0x04, 0x00,                                             // eHight 4
                            '&',  0,    0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // eInfo
                            0x00, 0x00,                                                   // kNum 0
                            0,    0,    0,   0};                                          // extInfo
    EXPECT_EQ(encode({e}), expected);
    // Counts the literal itself: 2 for the count, 20 + 2 + 16 + 2 for the fixed fields and 4 for
    // extInfo make 46.
    EXPECT_EQ(expected.size(), 46u);
}

// The size is worked out by hand for each case: 2 bytes, plus 44 for each element, plus 4 for each
// pin written. It catches an error that fileOf and the encoder might share.
struct FileCase {
    const char* name;
    LibraryData library;
    std::size_t size;
};

// GoogleTest finds this overload by the argument's namespace; without it a failing case would be
// listed as a dump of its bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeCases : public testing::TestWithParam<FileCase> {};

TEST_P(EncodeCases, WritesTheLayoutByteForByteAndReadsItBack) {
    const FileCase& c = GetParam();
    const Bytes file = encode(c.library);
    EXPECT_EQ(file.size(), c.size);
    EXPECT_EQ(file, fileOf(c.library));

    // The round trip starts from the encoded bytes. ASSERT stops the test when nothing was parsed,
    // since the lines after it read the list.
    LibraryParse back = parseLibrary(file);
    ASSERT_NE(back.list.get(), nullptr) << back.fault;
    EXPECT_EQ(back.count, std::int16_t(c.library.size() - 1));
    EXPECT_EQ(listData(back.list.get()), c.library);
}

// Puts v in the height, in kNum and in the second number of each pin. For v = 10 the sides run 1,
// 0, 10, 1, 0, 10 and so on over ten pins, so kNum and the pins agree. Repeated v + 1 times, the
// library's count is v as well.
ElementData valued(std::int16_t v) {
    ElementData e = plain("V", v);
    e.kNum = v;
    // The pins alternate input, output and the value itself as their side.
    for (int i = 0; i < v; ++i)
        e.pins.push_back({std::int16_t(i % 3 == 2 ? v : i % 3 == 0), v});
    return e;
}

LibraryData repeated(const ElementData& e, int times) {
    return LibraryData(times, e);
}

// Later tests rely on these lengths in code page 866, one byte a character: the type name is 15
// bytes with its terminator at index 15, the second info line is one byte, and extInfo is three
// bytes with its terminator in the last place.
ElementData cyrillic() {
    ElementData e = plain(cp("Триггер ЖК-типа"), 8);
    e.eInfo = {cp("ТТ"), cp("Ж"), cp("ёЁ"), cp("Я")};
    e.extInfo = cp("Упр");
    e.kNum = 2;
    e.pins = {{1, 1}, {0, 7}};
    return e;
}

// A negative kNum means no pins follow, yet the value itself must survive: the file holds -7, not
// 0.
ElementData negativeKNum() {
    ElementData e = plain("NEG", 3);
    e.kNum = -7;
    return e;
}

// Each text fills its field up to the last byte, which is left for the terminator: 19 of 20, and 3
// of 4. The height and the pin's second number sit at the two ends of the 16-bit range.
ElementData fullTexts() {
    ElementData e = plain("ABCDEFGHIJKLMNOPQRS", -32768); // 19 characters, the most
    e.eInfo = {"abc", "def", "ghi", "jkl"};
    e.extInfo = "xyz";
    e.kNum = 1;
    e.pins = {{1, 32767}};
    return e;
}

// In the last case five elements take 2 + 220 bytes, the one pin of SECOND adds 4 and the two pins
// of the Cyrillic element add 8, which makes 234.
INSTANTIATE_TEST_SUITE_P(
    Libraries, EncodeCases,
    testing::Values(
        FileCase{"ThreePinsAddTwelveBytes", {withPins("DD1", {{1, 1}, {1, 3}, {0, 2}})}, 58},
        FileCase{"KNumZeroWritesNoPins", {plain("Z", 4)}, 46},
        FileCase{"NegativeKNumWritesNoPinsAndComesBack", {negativeKNum()}, 46},
        // 10, 13 and 26 are the line feed, carriage return and DOS end-of-file bytes: a
        // translating stream would change them. Here they fill the count too.
        FileCase{"Value10InEveryField", repeated(valued(10), 11), 2 + 11 * (44 + 40)},
        FileCase{"Value13InEveryField", repeated(valued(13), 14), 2 + 14 * (44 + 52)},
        FileCase{"Value26InEveryField", repeated(valued(26), 27), 2 + 27 * (44 + 104)},
        FileCase{"CyrillicTexts", {cyrillic()}, 54},
        FileCase{"FullFieldsAndExtremeValues", {fullTexts()}, 50},
        FileCase{"SeveralElementsKeepTheirOrder",
                 {plain("FIRST", 1), withPins("SECOND", {{0, 5}}), negativeKNum(), cyrillic(),
                  plain("LAST", 9)},
                 2 + 44 * 5 + 4 + 8}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(EncodeLibrary, CyrillicTextsAreWrittenAsCodePage866Bytes) {
    const Bytes file = encode({cyrillic()});
    // "Тр" in code page 866; the literal checks the conversion, not the codec, once.
    EXPECT_EQ(file[2], 0x92);
    // The type name starts right after the two count bytes, so its 15 characters are bytes 2 to
    // 16.
    EXPECT_EQ(file[3], 0xE0);
    EXPECT_EQ(std::string(file.begin() + 2, file.begin() + 17), cp("Триггер ЖК-типа"));
}

TEST(EncodeLibrary, BytesAfterATerminatorAreZerosWhateverMemoryHeld) {
    ElementList clean(buildList({cyrillic()}));
    ElementList dirty(buildList({cyrillic()}));
    CElement* e = dirty.get();
    // With 15 characters and a terminator, the four bytes from index 16 fill the field exactly; a
    // longer name in cyrillic() would make this write run into the next field.
    std::memset(e->stringID + std::strlen(e->stringID) + 1, 'X', 4);
    e->eInfo[1][2] = 'Y';
    e->eInfo[1][3] = 'Z';
    // This one replaces the terminator itself, at index 3 of 4. The encoder must still write a 0
    // there, which gives the same bytes as the clean list.
    e->extInfo[3] = char(0xFF);
    EXPECT_EQ(encodeLibrary(0, dirty.get()), encodeLibrary(0, clean.get()));
}

TEST(EncodeLibrary, AFieldWithoutTerminatorInMemoryIsCutToKeepOne) {
    ElementList list(buildList({plain("X", 1)}));
    // All 20 bytes are 'A', so the encoder has to drop the last one and write 19 and a 0; the four
    // 'B's become three in the same way.
    std::memset(list.get()->stringID, 'A', sizeof list.get()->stringID);
    std::memset(list.get()->extInfo, 'B', sizeof list.get()->extInfo);
    ElementData expected = plain(std::string(19, 'A'), 1);
    expected.extInfo = "BBB";
    EXPECT_EQ(encodeLibrary(0, list.get()), fileOf({expected}));
}

TEST(EncodeLibrary, TheCountWrittenIsAlwaysThatOfTheRecordsWritten) {
    const LibraryData three = {plain("A", 1), plain("B", 2), plain("C", 3)};
    ElementList list(buildList(three));
    // A count above the list cannot make records up: the list decides.
    EXPECT_EQ(encodeLibrary(7, list.get()), fileOf(three));
    // A lower count writes that many, as a file that loads back.
    EXPECT_EQ(encodeLibrary(1, list.get()), fileOf({three[0], three[1]}));
    // Both calls give no bytes at all, not even a count: -1 announces no elements, and a null list
    // has no record for the one that count 0 announces.
    EXPECT_TRUE(encodeLibrary(-1, list.get()).empty());
    EXPECT_TRUE(encodeLibrary(0, nullptr).empty());
}

// The pins written are the smaller of kNum and the pins in the list, and the kNum written matches
// them: 5 claimed with 2 held writes 2, while 1 claimed with 3 held writes 1.
TEST(EncodeLibrary, AKNumAboveThePinsHeldIsLoweredSoTheFileLoads) {
    ElementData claimed = withPins("P", {{1, 1}, {0, 2}});
    claimed.kNum = 5;
    ElementData expected = withPins("P", {{1, 1}, {0, 2}});
    EXPECT_EQ(encode({claimed}), fileOf({expected}));

    ElementData fewer = withPins("Q", {{1, 1}, {0, 2}, {1, 3}});
    fewer.kNum = 1; // the record holds what kNum announces
    ElementData first = withPins("Q", {{1, 1}});
    EXPECT_EQ(encode({fewer}), fileOf({first}));
}

// Made in pieces for a file, the bytes are those made in memory, handed over a piece of at
// most a megabyte and a record at a time, whatever the library's size; a list shorter than
// its count is refused, since the count is written before the list is walked.
TEST(EncodeLibrary, InPiecesTheSameBytesInPiecesOfBoundedSize) {
    LibraryData library;
    for (int i = 0; i < 20000; ++i)
        library.push_back(withPins("E" + std::to_string(i), {{1, 1}, {0, std::int16_t(i % 9)}}));
    std::vector<testing_support::PinData> most(32767, {1, 3});
    // The largest pin list a 16-bit kNum can announce sits in the middle of the file. Its 131112
    // bytes also lift the total over a megabyte: the others alone take 2 + 20000 * 52 = 1040002
    // bytes, below 1048576, and could fit in one piece.
    library.insert(library.begin() + 7000, withPins("MOST", most));
    ElementList list(buildList(library));
    const int count = int(library.size()) - 1;
    Bytes pieces;
    std::size_t calls = 0, largest = 0;
    const ByteSink keep = [&](std::span<const std::uint8_t> piece) {
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        largest = std::max(largest, piece.size());
        ++calls;
        return true;
    };
    ASSERT_TRUE(encodeLibrary(count, list.get(), keep));
    EXPECT_EQ(pieces, encodeLibrary(count, list.get()));
    EXPECT_EQ(pieces, fileOf(library));
    EXPECT_GT(calls, 1u);
    // A piece may pass a megabyte by the one record that was being added when it filled, at most
    // 44 + 4 * 32767 bytes.
    EXPECT_LE(largest, (1u << 20) + 44u + 4u * 32767u);

    pieces.clear();
    // Cleared first, so that EINVAL below can have come from no earlier call.
    errno = 0;
    EXPECT_FALSE(encodeLibrary(count + 1, list.get(), keep));
    EXPECT_EQ(errno, EINVAL);
    // A sink that returns false stops the encoding, and the errno it set must reach the caller
    // unchanged.
    const ByteSink refuse = [](std::span<const std::uint8_t>) {
        errno = ENOSPC;
        return false;
    };
    EXPECT_FALSE(encodeLibrary(count, list.get(), refuse));
    EXPECT_EQ(errno, ENOSPC);
}

// --- reading ------------------------------------------------------------------------------

TEST(ParseLibrary, IgnoresBytesAfterTheLastRecord) {
    Bytes file = fileOf({cyrillic()});
    file.insert(file.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
    LibraryParse back = parseLibrary(file);
    ASSERT_NE(back.list.get(), nullptr) << back.fault;
    EXPECT_EQ(listData(back.list.get()), LibraryData{cyrillic()});
}

TEST(ParseLibrary, ZeroesTextBytesAfterTheTerminatorAndLeavesCurKontOnTheFirstPin) {
    Bytes file = fileOf({cyrillic()});
    // The name starts at byte 2 and ends at its index 14, so index 16 lies past the terminator.
    // The info lines start 22 bytes into the record, 4 bytes each, which puts the second at 26.
    file[2 + 16] = 'X';     // after the terminator of the 15-byte type name
    file[2 + 26 + 2] = 'Y'; // after the terminator of info line 2, "Ж"
    LibraryParse back = parseLibrary(file);
    ASSERT_NE(back.list.get(), nullptr) << back.fault;
    const CElement* e = back.list.get();
    EXPECT_EQ(e->stringID[16], 0);
    EXPECT_EQ(e->eInfo[1][2], 0);
    EXPECT_EQ(e->curKont, e->firstKont);
    EXPECT_EQ(encodeLibrary(back.count, back.list.get()), fileOf({cyrillic()}));
}

TEST(ParseLibrary, PinSidesComeBackAsStoredWhateverTheirValue) {
    // Sides other than 0 and 1 are kept as full 16-bit numbers; 256 would come back as 0 if a
    // single byte of it were kept.
    const ElementData e = withPins("IO", {{1, 1}, {0, 2}, {7, 3}, {-1, 4}, {256, 5}});
    const Bytes file = fileOf({e});
    LibraryParse back = parseLibrary(file);
    ASSERT_NE(back.list.get(), nullptr) << back.fault;
    EXPECT_EQ(listData(back.list.get()), LibraryData{e});
    EXPECT_EQ(encodeLibrary(back.count, back.list.get()), file);
}

TEST(ParseLibrary, TheLargestCountReadsBack) {
    // 32768 elements, the most the 16-bit count can give.
    LibraryData many(32768, withPins("E", {{1, 1}}));
    const Bytes file = fileOf(many);
    LibraryParse back = parseLibrary(file);
    ASSERT_NE(back.list.get(), nullptr) << back.fault;
    EXPECT_EQ(back.count, 32767);
    EXPECT_EQ(encodeLibrary(back.count, back.list.get()), file);
}

// The offset is where the damaged record or field begins, not where the data runs out: a file cut
// at byte 30 inside its first record reports 2.
struct DamageCase {
    const char* name;
    Bytes file;
    std::size_t offset;
    const char* says; // a part of the fault sentence
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, FailWithTheOffsetOfTheDamageAndKeepNothing) {
    const DamageCase& c = GetParam();
    LibraryParse result = parseLibrary(c.file);
    EXPECT_EQ(result.list.get(), nullptr);
    EXPECT_EQ(result.faultOffset, c.offset) << result.fault;
    EXPECT_NE(result.fault.find(c.says), std::string::npos) << result.fault;
    EXPECT_NE(result.fault.find("at byte " + std::to_string(c.offset)), std::string::npos)
        << result.fault;
}

Bytes cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// Writes the count low byte first in two's complement, so -5 becomes FB FF; the records behind it
// stay as they were.
Bytes withCount(Bytes file, int count) {
    file[0] = std::uint8_t(count & 0xFF);
    file[1] = std::uint8_t((count >> 8) & 0xFF);
    return file;
}

// Overwrites in place and leaves the length alone, so the bytes given must end within the file.
Bytes patched(Bytes file, std::size_t at, std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
    return file;
}

// Must stay above kTwoFile: globals of one source file are initialised in the order they are
// defined.
const LibraryData kTwo = {plain("FIRST", 2), withPins("SECOND", {{1, 1}, {0, 2}, {1, 3}})};
const Bytes kTwoFile = fileOf(kTwo); // records at 2 (44 bytes) and 46 (56 bytes), 102 in all

// In the second record kNum is at 46 + 38 = 84, the three pins at 86 and extInfo at 98. Bytes 30
// 75 read as 0x7530, which is 30000 pins and far more than the data left. The case with a negative
// kNum is a valid 46-byte file whose count is raised to 1, so the missing second element is
// reported at 46.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFiles,
    testing::Values(
        DamageCase{"Empty", {}, 0, "before the element count"},
        DamageCase{"OneByte", {0x00}, 0, "inside the element count"},
        DamageCase{"CountMinusOne", {0xFF, 0xFF}, 0, "count -1 is negative"},
        DamageCase{"CountMinusFive", withCount(kTwoFile, -5), 0, "count -5 is negative"},
        DamageCase{"CountBeyondTheData", withCount(kTwoFile, 2), 102, "element 3 of 3"},
        DamageCase{"CountFarBeyondTheData", withCount(kTwoFile, 32767), 102, "element 3 of 32768"},
        DamageCase{"CutInsideTheFirstRecord", cut(kTwoFile, 30), 2, "element 1 of 2"},
        DamageCase{"CutInsideAPin", cut(kTwoFile, 46 + 40 + 6), 86,
                   "inside the 3 pins of element 2"},
        DamageCase{"CutInsideTheAdditionalField", cut(kTwoFile, 100), 98,
                   "inside the additional field of element 2"},
        DamageCase{"KNum30000WithNoPinsBehindIt", patched(kTwoFile, 46 + 38, {0x30, 0x75}), 86,
                   "30000 pins of element 2"},
        DamageCase{"KNumMinusOneIsNoDamageButCountIs", withCount(fileOf({negativeKNum()}), 1), 46,
                   "element 2 of 2"},
        DamageCase{"TypeNameWithoutItsZero", patched(kTwoFile, 46, Bytes(20, 'N')), 46,
                   "type name of element 2 has no terminating 0"},
        DamageCase{"InfoLineWithoutItsZero", patched(kTwoFile, 2 + 22 + 8, {'a', 'b', 'c', 'd'}),
                   32, "info line 3 of element 1 has no terminating 0"},
        DamageCase{"AdditionalFieldWithoutItsZero", patched(kTwoFile, 98, {'x', 'y', 'z', 'w'}), 98,
                   "additional field of element 2 has no terminating 0"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace

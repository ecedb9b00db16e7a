// symlib find, merge, pick and diff: what they print and write for each kind of request, and
// their exit statuses as grep's and diff's are read.

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// Names inside a library are CP866 bytes, so an element built here needs its Cyrillic converted.
// Command arguments and expected output stay in UTF-8, as the tables below write them.
std::string cyr(const char* utf8) {
    return cp866::fromUtf8(utf8);
}

// Latin and Cyrillic names in both cases, Ё among them.
LibraryData names() {
    // The order matters: the numbers in kFind and kPick count along this list, К155ЛА3 being 1 and
    // tm2x 5, and pick's messages quote its size. An element added or moved here changes those
    // expectations.
    return {element(cyr("К155ЛА3"), 4, {in(1), out(2)}), element("TM2", 6, {in(1), out(5)}, "S"),
            element(cyr("к155ла1"), 6), element(cyr("ЁЛКА"), 2), element("tm2x", 3)};
}

struct FindCase {
    const char* name;
    std::vector<std::string> args; // after the library
    int status;
    // Joined by single spaces, as the test rebuilds them from the output; empty goes with status
    // 1.
    std::string numbers; // of the elements listed, in order
};

// Plain text may match anywhere in a name: "лА" is found in К155ЛА3 and к155ла1, but not in ЁЛКА,
// where К follows Л. With --regex the anchors count, so "^tm[0-9]$" takes TM2 and leaves tm2x.
// Without it "^tm" looks for a literal caret, which no name has.
const FindCase kFind[] = {
    {"cyrillic_in_any_case", {"лА"}, 0, "1 3"},
    {"latin_in_any_case", {"Tm"}, 0, "2 5"},
    {"yo_in_any_case", {"ёл"}, 0, "4"},
    {"whole_name", {"К155ЛА3"}, 0, "1"},
    {"none", {"ЛЕ"}, 1, ""},
    {"a_character_no_name_holds", {"☃"}, 1, ""},
    {"regex_anchored", {"--regex", "^tm[0-9]$"}, 0, "2"},
    {"regex_alternatives_in_any_case", {"--regex", "(ЛА3|КА)$"}, 0, "1 4"},
    {"regex_none", {"--regex", "^x"}, 1, ""},
    {"regex_text_is_not_plain", {"^tm"}, 1, ""},
};

class Find : public TempDirTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(Find, ListsTheMatchingElementsAsListDoes) {
    writeBytes(path("lib.sym"), fileOf(names()));
    std::vector<std::string> args = {"find", path("lib.sym")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Outcome run = runSymlib(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // Finding nothing is an answer and not an error, so rows with status 1 must leave standard
    // error empty too.
    EXPECT_EQ(run.err, "");
    std::string numbers;
    // Only the number that opens each row is kept, up to its first space: rows for TM2 and tm2x
    // become "2 5". The other columns are checked in FindPrintsListsRows.
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        numbers += (numbers.empty() ? "" : " ") + line.substr(0, line.find(' '));
    EXPECT_EQ(numbers, GetParam().numbers) << run.out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FindCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, Find, ::testing::ValuesIn(kFind),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows are list's own, numbered as in the library, aligned among themselves.
TEST_F(TempDirTest, FindPrintsListsRows) {
    writeBytes(path("lib.sym"), fileOf(names()));
    // The second row keeps its library number 3, though it is the second one printed. After the
    // name come the height and the pin counts: 4 with one input and one output, then 6 with none.
    EXPECT_EQ(runSymlib({"find", path("lib.sym"), "ла"}).out, "1  К155ЛА3  4  1  1\n"
                                                              "3  к155ла1  6  0  0\n");
}

// The real program: 0 found, 1 none, 2 trouble, as grep.
TEST_F(TempDirTest, FindExitsAsGrepDoes) {
    writeBytes(path("lib.sym"), fileOf(names()));
    struct Run {
        std::vector<std::string> args;
        int status;
        // The start of the expected message. The row for '(tm' ends at the colon, leaving open the
        // reason that follows.
        std::string err;
    };
    const Run runs[] = {
        {{"find", path("lib.sym"), "TM2"}, 0, ""},
        {{"find", path("lib.sym"), "nothing"}, 1, ""},
        {{"find", path("missing.sym"), "TM2"},
         2,
         "symlib: " + path("missing.sym") + ": cannot open: No such file or directory\n"},
        {{"find", path("lib.sym"), "--regex", "(tm"},
         2,
         "symlib: find: '(tm' is not an extended regular expression: "},
        {{"find", path("lib.sym"), "--regex", "☃"},
         2,
         "symlib: find: the expression holds characters that no type name can\n"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.args.back());
        const Outcome run = runSymlibProgram(r.args, dir);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err.substr(0, r.err.size()), r.err);
        // Rows are printed exactly when the status is 0; both 1 and 2 go with an empty standard
        // output.
        EXPECT_EQ(run.out.empty(), r.status != 0) << run.out;
    }
}

// An expression that sends a backtracking matcher into exponential time, over a full
// library of names it nearly matches, ends well within its bound, as grep's would.
TEST_F(TempDirTest, FindByAHostileExpressionEndsInBoundedTime) {
    // Nineteen letters can be split into "a" and "aa" in 6765 ways, and no name has the final c,
    // so a matcher that tries them all fails each time: about 222 million attempts over 32768
    // names, counting only those that span the whole name.
    writeBytes(path("lib.sym"), fileOf(LibraryData(32768, element(std::string(19, 'a'), 2))));
    const std::string command = "timeout 30 " + shellQuoted(SYMLIB_BINARY) + " find " +
                                shellQuoted(path("lib.sym")) + " --regex '(a|aa)*c' >/dev/null";
    // The result is a wait status and not the exit code itself, hence WIFEXITED before
    // WEXITSTATUS. The shell passes on the status of timeout, which is that of symlib unless the
    // time runs out.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1); // 124: cut short by the bound
}

// What pick writes: the elements the list names, in its order, or all but those.
struct PickCase {
    const char* name;
    std::vector<std::string> args; // after the library, before -o
    std::vector<int> kept;         // numbers from 1; empty: refused (exit 2), nothing written
    std::string said = {};         // the first line on standard error when refused
};

// The list sets the order and may repeat: "3,1-2" writes 3, 1, 2, and "2,2" writes element 2
// twice. Under --except it is a set, so naming 2 twice leaves it out once. A range past the end is
// reported by the bound that fails, 9 for "2-9" and 7 for "7-". The huge number exceeds 64 bits,
// yet must be echoed digit for digit.
const PickCase kPick[] = {
    {"numbers_and_a_range_in_the_order_given", {"3,1-2"}, {3, 1, 2}},
    {"a_range_to_the_end", {"4-"}, {4, 5}},
    {"one_twice", {"2,2"}, {2, 2}},
    {"the_last", {"5"}, {5}},
    {"except", {"--except", "1,3-4"}, {2, 5}},
    {"except_twice_named", {"--except", "2,2"}, {1, 3, 4, 5}},
    {"zero", {"0"}, {}, "symlib: pick: 0 is not an element number; elements are numbered from 1"},
    {"past_the_end", {"6"}, {}, "symlib: pick: there is no element 6: the library has 5"},
    {"range_past_the_end", {"2-9"}, {}, "symlib: pick: there is no element 9: the library has 5"},
    {"open_range_past_the_end",
     {"7-"},
     {},
     "symlib: pick: there is no element 7: the library has 5"},
    {"huge_number",
     {"99999999999999999999999"},
     {},
     "symlib: pick: there is no element 99999999999999999999999: the library has 5"},
    {"downwards", {"4-2"}, {}, "symlib: pick: 4-2: a range runs upwards, as 2-4"},
    {"not_a_number",
     {"1,x"},
     {},
     "symlib: pick: 'x' is not an element number or a range such as 7-9"},
    {"empty_item",
     {"1,,2"},
     {},
     "symlib: pick: '' is not an element number or a range such as 7-9"},
    {"empty_list",
     {""},
     {},
     "symlib: pick: the list names no element; give numbers and ranges such as 3,7-9,20-"},
    {"except_all",
     {"--except", "1-"},
     {},
     "symlib: pick: no element is left, and a library holds at least one"},
    {"list_and_except",
     {"1", "--except", "2"},
     {},
     "symlib: pick: give the LIST of elements to keep, or --except LIST for those to leave "
     "out, not both"},
    {"neither", {}, {}},
};

class Pick : public TempDirTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, WritesTheNamedElementsInOrder) {
    const LibraryData library = names();
    writeBytes(path("lib.sym"), fileOf(library));
    std::vector<std::string> args = {"pick", path("lib.sym")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    args.insert(args.end(), {"-o", path("out.sym")});
    const Outcome run = runSymlib(args);
    // An empty kept marks a refusal, since a successful pick leaves at least one element.
    if (GetParam().kept.empty()) {
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(std::filesystem::exists(path("out.sym")));
        // A row may leave its message open, as "neither" does; then only the status and the
        // missing output are checked.
        if (!GetParam().said.empty()) {
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().said);
        }
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    LibraryData kept;
    // Kept numbers start at 1 and the vector at 0: {3, 1, 2} takes library[2], library[0],
    // library[1].
    for (int n : GetParam().kept)
        kept.push_back(library[std::size_t(n - 1)]);
    // Compared byte for byte. EXPECT_TRUE over == keeps a failure from printing both files whole.
    EXPECT_TRUE(readBytes(path("out.sym")) == fileOf(kept));
}

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Lists, Pick, ::testing::ValuesIn(kPick),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempDirTest, MergeWritesTheElementsOfEachInTurn) {
    const LibraryData a = {element("A", 2), element("B", 4, {in(1)})};
    // b[0] equals a[1] and b[2] equals a[0], while b[1] shares only its name with them. With
    // --unique, then, b adds just b[1], and two elements are left out.
    const LibraryData b = {element("B", 4, {in(1)}), element("B", 4, {out(1)}), element("A", 2)};
    const LibraryData c = {element("C", 3, {}, "", "&")};
    writeBytes(path("a.sym"), fileOf(a));
    writeBytes(path("b.sym"), fileOf(b));
    writeBytes(path("c.sym"), fileOf(c));

    const Outcome all =
        runSymlib({"merge", path("a.sym"), path("b.sym"), path("c.sym"), "-o", path("all.sym")});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    EXPECT_TRUE(readBytes(path("all.sym")) == fileOf({a[0], a[1], b[0], b[1], b[2], c[0]}));

    // The same name with other pins is another element.
    const Outcome unique = runSymlib(
        {"merge", path("a.sym"), path("b.sym"), path("c.sym"), "--unique", "-o", path("u.sym")});
    ASSERT_EQ(unique.status, 0) << unique.err;
    EXPECT_EQ(unique.err, "symlib: merge: left out 2 elements equal to ones before them\n");
    EXPECT_TRUE(readBytes(path("u.sym")) == fileOf({a[0], a[1], b[1], c[0]}));

    const Outcome one = runSymlib({"merge", path("a.sym"), path("a.sym"), "--unique", "-o", "-"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "symlib: merge: left out 2 elements equal to ones before them\n");
    // The count is reported even when it is zero.
    const Outcome none = runSymlib({"merge", path("c.sym"), path("a.sym"), "--unique", "-o", "-"});
    EXPECT_EQ(none.err, "symlib: merge: left out 0 elements equal to ones before them\n");
    const Outcome single = runSymlib(
        {"merge", path("a.sym"), path("c.sym"), path("c.sym"), "--unique", "-o", path("u.sym")});
    EXPECT_EQ(single.err, "symlib: merge: left out 1 element equal to one before it\n");

    // A library that cannot be read stops the merge before anything is written.
    writeBytes(path("keep.sym"), fileOf(c));
    // The first input reads well and the second does not, so this fails if output is begun as soon
    // as one library has been read.
    const Outcome broken =
        runSymlib({"merge", path("a.sym"), path("missing.sym"), "-o", path("keep.sym")});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err,
              "symlib: " + path("missing.sym") + ": cannot open: No such file or directory\n");
    EXPECT_TRUE(readBytes(path("keep.sym")) == fileOf(c));
}

// A library holds at most 32 768 elements: a merge of more is refused, the old output kept;
// one of exactly that many is written.
TEST_F(TempDirTest, MergeOverTheLimitIsRefusedBeforeAnythingIsWritten) {
    // Two halves make exactly 32768, the limit; the single element between them brings the total
    // to 32769.
    LibraryData half(16384, element("E", 2, {in(1)}));
    writeBytes(path("half.sym"), fileOf(half));
    writeBytes(path("one.sym"), fileOf({element("X", 1)}));
    writeBytes(path("out.sym"), fileOf({element("OLD", 1)}));
    const Outcome over = runSymlibProgram(
        {"merge", path("half.sym"), path("one.sym"), path("half.sym"), "-o", path("out.sym")}, dir);
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err,
              "symlib: merge: 32769 elements, more than the 32768 a library holds; nothing "
              "written\n");
    EXPECT_TRUE(readBytes(path("out.sym")) == fileOf({element("OLD", 1)}));

    // Equal ones left out first, it fits.
    const Outcome unique = runSymlib({"merge", path("half.sym"), path("one.sym"), path("half.sym"),
                                      "--unique", "-o", path("out.sym")});
    EXPECT_EQ(unique.status, 0) << unique.err;
    EXPECT_TRUE(readBytes(path("out.sym")) == fileOf({half[0], element("X", 1)}));

    const Outcome full =
        runSymlib({"merge", path("half.sym"), path("half.sym"), "-o", path("out.sym")});
    EXPECT_EQ(full.status, 0) << full.err;
    LibraryData both = half;
    both.insert(both.end(), half.begin(), half.end());
    EXPECT_TRUE(readBytes(path("out.sym")) == fileOf(both));
}

// diff: each change from the first library to the second, by number and name.
struct DiffCase {
    const char* name;
    LibraryData a, b;
    std::string report; // empty: the libraries are equal
};

// These constants must stay above kDiff: objects at namespace scope in one file are initialised in
// order of definition, and the table copies them.
const ElementData A = element("A", 4, {in(1), out(2)});
const ElementData B = element("B", 4, {in(1), in(3), out(2)}, "S");
const ElementData C = element("C", 6, {}, "", "&");
const ElementData D = element("D", 2);
const ElementData X = element("X", 3);

// Works on its own copy, so the shared constant is unchanged. The change is a plain function
// pointer, so a lambda passed here cannot capture anything.
ElementData with(ElementData e, void (*change)(ElementData&)) {
    change(e);
    return e;
}

// Removed elements are numbered in the first library and added ones in the second, so a move shows
// as both. Between matching neighbours, elements are paired by name, or else by place: B against X
// and B2 becomes a change from B to X, and B2 is left as added.
const DiffCase kDiff[] = {
    {"equal", {A, B, C}, {A, B, C}, ""},
    {"inserted_in_the_middle", {A, B, C, D}, {A, B, X, C, D}, "added: element 3 (X)\n"},
    {"removed_in_the_middle", {A, B, C, D}, {A, C, D}, "removed: element 2 (B)\n"},
    {"inserted_first_and_removed_last",
     {A, B, C},
     {X, A, B},
     "added: element 1 (X)\nremoved: element 3 (C)\n"},
    {"moved", {A, B, C, D}, {A, C, D, B}, "removed: element 2 (B)\nadded: element 4 (B)\n"},
    {"one_of_many_equal_added", {A, A, A}, {A, A, A, A}, "added: element 4 (A)\n"},
    {"height_and_info_line",
     {A, B},
     {A, with(B,
              [](ElementData& e) {
                  e.eHight = 7;
                  e.eInfo[1] = "&";
              })},
     "changed: element 2 (B)\n  height: 4 -> 7\n  info line 2: \"\" -> \"&\"\n"},
    {"pins_and_additional_field",
     {B},
     {with(B,
           [](ElementData& e) {
               // Each pair is the IsInput value and the position. Against B the first pin turns
               // from input to output, and the next two are equal and go unreported. The fourth
               // shows that a value other than 0 or 1 reads as an output, with the raw 7 printed.
               e.pins = {{0, 1}, {1, 3}, {0, 2}, {7, 4}};
               // kNum is the number of pins and must be set along with them, here and in the next
               // row.
               e.kNum = 4;
               e.extInfo = "R";
           })},
     "changed: element 1 (B)\n  pin 1: input at 1 -> output at 1\n"
     "  pin 4: added, output (IsInput 7) at 4\n  additional field: \"S\" -> \"R\"\n"},
    {"pins_removed",
     {B},
     {with(B,
           [](ElementData& e) {
               e.pins = {{1, 1}};
               e.kNum = 1;
           })},
     "changed: element 1 (B)\n  pin 2: removed, input at 3\n  pin 3: removed, output at 2\n"},
    {"changed_after_an_insertion_found_by_name",
     {A, B, C},
     {X, A, with(B, [](ElementData& e) { e.eHight = 9; }), C},
     "added: element 1 (X)\nchanged: element 2 (B), now element 3\n  height: 4 -> 9\n"},
    {"renamed_in_its_place",
     {A, B, C},
     {A, with(B, [](ElementData& e) { e.stringID = cyr("Б"); }), C},
     "changed: element 2 (B)\n  type name: \"B\" -> \"Б\"\n"},
    {"renamed_beside_an_insertion",
     {A, B, C},
     {A, X, with(B, [](ElementData& e) { e.stringID = "B2"; }), C},
     "changed: element 2 (B)\n  type name: \"B\" -> \"X\"\n  height: 4 -> 3\n"
     "  pin 1: removed, input at 1\n  pin 2: removed, input at 3\n"
     "  pin 3: removed, output at 2\n  additional field: \"S\" -> \"\"\n"
     "added: element 3 (B2)\n"},
};

class Diff : public TempDirTest, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(Diff, SaysWhatChangedElementByElement) {
    writeBytes(path("a.sym"), fileOf(GetParam().a));
    writeBytes(path("b.sym"), fileOf(GetParam().b));
    const Outcome run = runSymlib({"diff", path("a.sym"), path("b.sym")});
    // An empty report stands for equal libraries, so it also decides the status: 0 for equal, 1
    // for any difference.
    EXPECT_EQ(run.status, GetParam().report.empty() ? 0 : 1);
    EXPECT_EQ(run.out, GetParam().report);
    EXPECT_EQ(run.err, "");
}

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Libraries, Diff, ::testing::ValuesIn(kDiff),
                         [](const auto& info) { return std::string(info.param.name); });

// An element inserted in the middle of a full library, all of one name, is one line; and the
// real program exits as diff does.
TEST_F(TempDirTest, DiffOfFullLibrariesFindsTheInsertion) {
    // One short of the limit, so that b with its insertion is exactly full. Height and pin
    // position together make each element distinct, within 16 bits: i = 0 gives height 0 and pin
    // 0, i = 30000 gives height 0 and pin 1.
    LibraryData a;
    for (int i = 0; i < 32767; ++i)
        a.push_back(element("U", std::int16_t(i % 30000), {in(std::int16_t(i / 30000))}));
    LibraryData b = a;
    // Index 20000 counted from 0 is element 20001 in the report.
    b.insert(b.begin() + 20000, element("NEW", 5));
    writeBytes(path("a.sym"), fileOf(a));
    writeBytes(path("b.sym"), fileOf(b));
    const Outcome differ = runSymlibProgram({"diff", path("a.sym"), path("b.sym")}, dir);
    EXPECT_EQ(differ.status, 1);
    EXPECT_EQ(differ.out, "added: element 20001 (NEW)\n");
    EXPECT_EQ(differ.err, "");

    // Swapping the libraries turns the addition into a removal under the same number, as the
    // element now lies in the first one.
    const Outcome back = runSymlibProgram({"diff", path("b.sym"), path("a.sym")}, dir);
    EXPECT_EQ(back.out, "removed: element 20001 (NEW)\n");

    const Outcome equal = runSymlibProgram({"diff", path("a.sym"), path("a.sym")}, dir);
    EXPECT_EQ(equal.status, 0);
    EXPECT_EQ(equal.out, "");

    // Status 2 keeps a file that cannot be read apart from a real difference, which is 1.
    const Outcome trouble = runSymlibProgram({"diff", path("a.sym"), path("missing.sym")}, dir);
    EXPECT_EQ(trouble.status, 2);
    EXPECT_EQ(trouble.out, "");
    EXPECT_EQ(trouble.err,
              "symlib: " + path("missing.sym") + ": cannot open: No such file or directory\n");
}

} // namespace

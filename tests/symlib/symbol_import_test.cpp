// symlib import --from kicad and --from lepton: the exports come back byte for byte; symbols
// in the style of KiCad's own libraries become elements, with one line for each kind of
// thing dropped; faults are told by file and line and nothing is written.

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "platform/draw/cp866.h"
#include "symlib/kicad_export.h"
#include "symlib/kicad_import.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;
namespace fs = std::filesystem;

// Names and texts that are awkward for one format or the other: every byte a name may
// hold, a few at a time; the escapes and markup of KiCad, its mark for an empty field and
// its text variables; Lepton's attribute form and overbar mark; blanks, duplicates, the
// export's own stand-in for an empty name. Heights from 0, pins inside and outside the
// body, an additional field.
LibraryData awkwardNames() {
    LibraryData library;
    for (const char* name :
         {"", "A", "A", "element_3", "a{}", "{}b", "x{}y{}z", "{}{lt}", "${", "${}", "{", "}",
          "{brace}", "{{lt}}", "~{Q}", "x^{2}", "V_{CC}", "${VALUE}", "${VALUE", "a${VALUE}",
          "$${VALUE}", "~{${VALUE}}", "a}b{c", "a{b}c", "{lt}", "~~{", "~", "~~", "\\", "\\_Q\\_",
          "a\"b", "a=b", "refdes=X", " lead", "   ", "device=Q", "x = y", "(paren)"})
        library.push_back(element(name, 2, {in(1)}));
    for (int first = 1; first < 256; first += 19) {
        std::string name;
        for (int b = first; b < std::min(first + 19, 256); ++b)
            name += char(b);
        library.push_back(element(name, 3, {in(1), out(2)}));
    }
    ElementData texts = element("texts", 8, {in(0), in(8), out(4), out(4)}, "$", "~{");
    texts.eInfo = {"~{", "^{}", "a=b", "\\_"};
    library.push_back(texts);
    ElementData gaps = element("gaps", 5, {}, "{", "");
    gaps.eInfo = {"", "1", "", "x{"};
    library.push_back(gaps);
    library.push_back(element("flat", 0, {in(0), out(0)}));
    library.push_back(element("flat field", 0, {in(0)}, "S"));
    library.push_back(element("one", 1, {in(0), in(1), out(1)}, "", "&"));
    library.push_back(element("outside", 2, {in(-5), out(40), in(2), out(-1)}, "y=2", "x=1"));
    library.push_back(element("tall", 400, {in(399), out(0)}, "", "top"));
    ElementData full = element(cp866::fromUtf8("К155ИЕ7 длинное имя"), 7, {}, cp866::fromUtf8("ОК"));
    for (int k = 0; k < 40; ++k)
        full.pins.push_back(k % 2 ? in(std::int16_t(k / 2)) : out(std::int16_t(k / 2)));
    full.kNum = std::int16_t(full.pins.size());
    full.eInfo = {"CT2", cp866::fromUtf8("ЁЖ"), cp866::fromUtf8("№"), cp866::fromUtf8("■")};
    library.push_back(full);
    return library;
}

class SymbolImport : public TempDirTest {
  protected:
    // The library file `name` holds, read back into values.
    LibraryData libraryIn(const std::string& name) {
        const LibraryParse parse = parseLibrary(readBytes(path(name)));
        EXPECT_TRUE(parse.ok()) << parse.fault;
        return testing_support::listData(parse.list.get());
    }
};

// Export, then import: the same file, byte for byte, said by no warning.
TEST_F(SymbolImport, ExportsComeBackByteForByte) {
    ASSERT_EQ(runSymlib({"import", std::string(SYMED_DATA_DIR) + "/sample.json", "-o",
                         path("sample.sym")})
                  .status,
              0);
    writeBytes(path("awkward.sym"), fileOf(awkwardNames()));
    for (const char* lib : {"sample.sym", "awkward.sym"}) {
        for (const char* format : {"kicad", "lepton"}) {
            SCOPED_TRACE(std::string(lib) + " through " + format);
            const bool kicad = std::string(format) == "kicad";
            fs::remove_all(dir / "out");
            const std::string exported = kicad ? path("out.kicad_sym") : path("out");
            const Outcome out = runSymlib({"export", path(lib), "--to", format, "-o", exported});
            ASSERT_EQ(out.status, 0) << out.err;
            std::vector<std::string> args = {"import", "-o", path("back.sym")};
            if (kicad) {
                args.push_back(exported);
            } else {
                std::vector<std::string> files;
                for (const auto& entry : fs::directory_iterator(dir / "out"))
                    files.push_back(entry.path().string());
                std::sort(files.begin(), files.end());
                args.insert(args.end(), files.begin(), files.end());
            }
            const Outcome back = runSymlib(args);
            EXPECT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(back.err, "");
            EXPECT_EQ(libraryIn("back.sym"), libraryIn(lib));
            EXPECT_TRUE(readBytes(path("back.sym")) == readBytes(path(lib)));
        }
    }
}

// KiCad's reading of escapes, once; the netlist's reading of an exported Value (twice)
// gives the name back.
TEST(KicadUnescaped, ReadsAsKicadDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"{brace}", "{"},       {"a{slash}b", "a/b"}, {"{dblquote}{lt}{gt}", "\"<>"},
        {"${VALUE}", "${VALUE}"}, {"~{Q}", "~{Q}"},   {"x^{2}", "x^{2}"},
        {"{x}", "{x}"},         {"{", "{"},           {"ab{lt", "ab{lt"},
        {"{}", "{}"},           {"{}b", "{}b"},       {"{{brace}}", "{{}"},
        {"${brace}", "${brace}"}, {"{dollar}{", "${"}, {"a}b", "a}b"},
        {"{tab}{return}{space}", "\t\n "}};
    for (const auto& [written, read] : cases)
        EXPECT_EQ(symlib::kicadUnescaped(written), read) << written;
    for (const char* name : {"a{}", "{}b", "x{}y{}z", "{}{lt}", "${", "${}", "{", "{lt}",
                             "a}b{c", "~~{", "{{{{", "}}}{", "{brace}brace}"})
        EXPECT_EQ(symlib::kicadUnescaped(symlib::kicadUnescaped(symlib::kicadField(name))), name)
            << name;
}

} // namespace

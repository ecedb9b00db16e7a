// symlib import --from kicad and --from lepton: the exports come back byte for byte; symbols
// in the style of KiCad's own libraries become elements, with one line for each kind of
// thing dropped; faults are told by file and line and nothing is written.

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "platform/draw/cp866.h"
#include "symlib/commands/kicad_import.h"
#include "symlib/outputs/kicad_export.h"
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
         {"",        "A",         "A",         "element_3",   "a{}",    "{}b",
          "x{}y{}z", "{}{lt}",    "${",        "${}",         "{",      "}",
          "{brace}", "{{lt}}",    "~{Q}",      "x^{2}",       "V_{CC}", "${VALUE}",
          "${VALUE", "a${VALUE}", "$${VALUE}", "~{${VALUE}}", "a}b{c",  "a{b}c",
          "{lt}",    "~~{",       "~",         "~~",          "\\",     "\\_Q\\_",
          "a\"b",    "a=b",       "INFO=",     "=",           "a==b",   "refdes=X",
          " lead",   "   ",       "device=Q",  "x = y",       "(paren)"})
        library.push_back(element(name, 2, {in(1)}));
    for (int first = 1; first < 256; first += 19) {
        std::string name;
        for (int b = first; b < std::min(first + 19, 256); ++b)
            name += char(b);
        library.push_back(element(name, 3, {in(1), out(2)}));
    }
    ElementData texts = element("texts", 8, {in(0), in(8), out(4), out(4)}, "$", "~{");
    texts.eInfo = {"~{", "^{}", "x=", "\\_"};
    library.push_back(texts);
    ElementData gaps = element("gaps", 5, {}, "{", "");
    gaps.eInfo = {"", "1", "", "x{"};
    library.push_back(gaps);
    library.push_back(element("flat", 0, {in(0), out(0)}));
    library.push_back(element("flat field", 0, {in(0)}, "S"));
    library.push_back(element("one", 1, {in(0), in(1), out(1)}, "", "&"));
    library.push_back(element("outside", 2, {in(-5), out(40), in(2), out(-1)}, "y=2", "x=1"));
    library.push_back(element("tall", 400, {in(399), out(0)}, "", "top"));
    ElementData full =
        element(cp866::fromUtf8("К155ИЕ7 длинное имя"), 7, {}, cp866::fromUtf8("ОК"));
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
    const std::vector<std::vector<std::string>> layouts = {
        {}, {"--native"}, {"--pin-length", "2"}, {"--native", "--pin-length", "3"}};
    for (const char* lib : {"sample.sym", "awkward.sym"}) {
        for (const char* format : {"kicad", "lepton"}) {
            for (const std::vector<std::string>& layout : layouts) {
                SCOPED_TRACE(std::string(lib) + " through " + format + " " +
                             testing::PrintToString(layout));
                const bool kicad = std::string(format) == "kicad";
                // Lepton's native layout names a symbol by device= alone, which holds no
                // leading blanks and stands element_<n> in for an empty name: such names
                // come back without their blanks or empty, all else as it was.
                const bool namedByDevice = !kicad && !layout.empty() && layout[0] == "--native";
                LibraryData expected = libraryIn(lib);
                if (namedByDevice)
                    for (ElementData& e : expected) {
                        e.stringID.erase(0, e.stringID.find_first_not_of(' '));
                        if (e.stringID.rfind("element_", 0) == 0)
                            e.stringID.clear();
                    }
                fs::remove_all(dir / "out");
                const std::string exported = kicad ? path("out.kicad_sym") : path("out");
                std::vector<std::string> exportArgs = {"export", path(lib), "--to",
                                                       format,   "-o",      exported};
                exportArgs.insert(exportArgs.end(), layout.begin(), layout.end());
                const Outcome out = runSymlib(exportArgs);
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
                EXPECT_EQ(libraryIn("back.sym"), expected);
                EXPECT_TRUE(namedByDevice || readBytes(path("back.sym")) == readBytes(path(lib)));
            }
        }
    }
}

} // namespace

namespace {

// Symbols written as KiCad's own libraries write them: the origin at the body's centre,
// 2.54 mm pins named and numbered by the part, power pins on the top and bottom edges,
// keywords, descriptions and footprint filters, derived symbols, units of gates.
std::string kicadPin(const char* type, double x, double y, int angle, const char* name,
                     const char* number) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "      (pin %s line (at %g %g %d) (length 2.54)\n"
                  "        (name \"%s\" (effects (font (size 1.27 1.27))))\n"
                  "        (number \"%s\" (effects (font (size 1.27 1.27))))\n      )\n",
                  type, x, y, angle, name, number);
    return text;
}

std::string kicadProperty(const char* key, const char* value, int id) {
    return std::string("    (property \"") + key + "\" \"" + value + "\" (id " +
           std::to_string(id) +
           ") (at 0 0 0)\n      (effects (font (size 1.27 1.27)) hide)\n    )\n";
}

const char* const kRectangle = "      (rectangle (start -7.62 12.7) (end 7.62 -12.7)\n"
                               "        (stroke (width 0.254) (type default) (color 0 0 0 0))\n"
                               "        (fill (type background))\n      )\n";

std::string nativeLibrary() {
    std::string t = "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n";
    // A shift register: inputs left, outputs right, power top and bottom, 6 units wide.
    t += "  (symbol \"74HC595\" (in_bom yes) (on_board yes)\n";
    t += kicadProperty("Reference", "U", 0) + kicadProperty("Value", "74HC595", 1) +
         kicadProperty("Footprint", "", 2) +
         kicadProperty("Datasheet", "http://www.ti.com/lit/ds/symlink/sn74hc595.pdf", 3) +
         kicadProperty("ki_keywords", "HCMOS SR 3State", 4) +
         kicadProperty("ki_description", "8-bit serial in/out Shift Register 3-State Outputs", 5) +
         kicadProperty("ki_fp_filters", "DIP*W7.62mm* SOIC*3.9x9.9mm*P1.27mm*", 6);
    t += "    (symbol \"74HC595_0_1\"\n" + std::string(kRectangle) + "    )\n";
    t += "    (symbol \"74HC595_1_1\"\n";
    t += kicadPin("output", 10.16, 7.62, 180, "QB", "1") +
         kicadPin("power_in", 0, -15.24, 90, "GND", "8") +
         kicadPin("output", 10.16, -10.16, 180, "QH'", "9") +
         kicadPin("input", -10.16, 2.54, 0, "~{SRCLR}", "10") +
         kicadPin("input", -10.16, 5.08, 0, "SRCLK", "11") +
         kicadPin("input", -10.16, -2.54, 0, "RCLK", "12") +
         kicadPin("input", -10.16, -5.08, 0, "~{OE}", "13") +
         kicadPin("input", -10.16, 10.16, 0, "SER", "14") +
         kicadPin("tri_state", 10.16, 10.16, 180, "QA", "15") +
         kicadPin("power_in", 0, 15.24, 270, "VCC", "16");
    t += "    )\n  )\n";
    // Derived from it: its own Value, the same drawing.
    t += "  (symbol \"74HCT595\" (extends \"74HC595\")\n" + kicadProperty("Reference", "U", 0) +
         kicadProperty("Value", "74HCT595", 1) + kicadProperty("Footprint", "", 2) + "  )\n";
    // Gates: each unit a shape of lines and arcs, the power pins a unit of their own.
    t += "  (symbol \"74LS00\" (pin_names (offset 1.016)) (in_bom yes) (on_board yes)\n";
    t += kicadProperty("Reference", "U", 0) + kicadProperty("Value", "74LS00", 1);
    t +=
        "    (symbol \"74LS00_1_1\"\n"
        "      (arc (start 0 -3.81) (mid 3.81 0) (end 0 3.81)\n"
        "        (stroke (width 0.254) (type default) (color 0 0 0 0)) (fill (type background)))\n"
        "      (polyline (pts (xy 0 3.81) (xy -3.81 3.81) (xy -3.81 -3.81) (xy 0 -3.81))\n"
        "        (stroke (width 0.254) (type default) (color 0 0 0 0)) (fill (type background)))\n";
    t += kicadPin("input", -7.62, 2.54, 0, "~", "1") +
         kicadPin("input", -7.62, -2.54, 0, "~", "2") + kicadPin("output", 7.62, 0, 180, "~", "3");
    t += "    )\n    (symbol \"74LS00_5_0\"\n" + kicadPin("power_in", 0, 12.7, 270, "VCC", "14") +
         kicadPin("power_in", 0, -12.7, 90, "GND", "7") + "    )\n  )\n";
    // A counter of two units and a body style, a pin between grid points, a text and a
    // line inside the body, and a name longer than a type name holds, with a character
    // outside code page 866.
    t += "  (symbol \"CD4520_counter_dual_µ\" (in_bom yes) (on_board yes)\n";
    t += kicadProperty("Reference", "U", 0) + kicadProperty("Value", "CD4520_counter_dual_µ", 1);
    t += "    (symbol \"CD4520_counter_dual_µ_1_1\"\n" + std::string(kRectangle) +
         "      (text \"CTR4\" (at -5.08 10.16 0) (effects (font (size 1.27 1.27))))\n"
         "      (polyline (pts (xy -7.62 0) (xy 7.62 0))\n"
         "        (stroke (width 0) (type default) (color 0 0 0 0)) (fill (type none)))\n";
    t += kicadPin("input", -10.16, 7.62, 0, "CLK", "1") +
         kicadPin("input", -10.16, 6.35, 0, "EN", "2") +
         kicadPin("output", 10.16, 7.62, 180, "Q0", "3") +
         kicadPin("input", 10.16, 0, 0, "R", "7") + "    )\n";
    t += "    (symbol \"CD4520_counter_dual_µ_1_2\"\n" + std::string(kRectangle) + "    )\n";
    t += "    (symbol \"CD4520_counter_dual_µ_2_1\"\n" + std::string(kRectangle) + "    )\n  )\n";
    return t + ")\n";
}

TEST_F(SymbolImport, NativeSymbolsWithWhatTheyDrop) {
    const std::string text = nativeLibrary();
    writeText(path("native.kicad_sym"), text);
    const Outcome run = runSymlib({"import", path("native.kicad_sym"), "-o", path("lib.sym")});
    EXPECT_EQ(run.status, 1);
    const std::string file = path("native.kicad_sym");
    // Each symbol is named by the line it starts on.
    auto said = [&](const std::string& symbol, const std::string& what) {
        const std::size_t at = text.find("  (symbol \"" + symbol + "\"");
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n') + 1;
        return "symlib: " + file + ":" + std::to_string(line) + ": symbol \"" + symbol +
               "\": " + what + "\n";
    };
    const std::string expected =
        said("74HC595",
             "fields a library does not hold dropped: Datasheet, ki_keywords, ki_description, "
             "ki_fp_filters") +
        said("74HC595", "pin names dropped") +
        said("74HC595",
             "pin numbers dropped; the pins are numbered 1..n in the order of their numbers") +
        said("74HC595", "power pins dropped") + said("74HC595", "body drawn three units wide") +
        said("74HCT595", "pin names dropped") +
        said("74HCT595",
             "pin numbers dropped; the pins are numbered 1..n in the order of their numbers") +
        said("74HCT595", "power pins dropped") + said("74HCT595", "body drawn three units wide") +
        said("74LS00", "nothing rectangular, so no element; left out") +
        said("CD4520_counter_dual_µ", "units, slots and body styles past the first dropped") +
        said("CD4520_counter_dual_µ",
             "graphics other than the body and the additional field dropped") +
        said("CD4520_counter_dual_µ", "pin names dropped") +
        said("CD4520_counter_dual_µ",
             "pin numbers dropped; the pins are numbered 1..n in the order of their numbers") +
        said("CD4520_counter_dual_µ", "pins other than on the left and right of the body dropped") +
        said("CD4520_counter_dual_µ", "pins off the grid of the body's top edge dropped") +
        said("CD4520_counter_dual_µ", "body drawn three units wide") +
        said("CD4520_counter_dual_µ", "type name cut to 19 characters") +
        said("CD4520_counter_dual_µ", "info lines and additional field cut to 3 characters") +
        said("CD4520_counter_dual_µ", "characters outside code page 866 written as '?'");
    EXPECT_EQ(run.err, expected);

    // Pins in the order of their numbers, each at its grid position below the top edge.
    ElementData shift =
        element("74HC595", 10, {out(2), out(9), in(4), in(3), in(6), in(7), in(1), out(1)});
    ElementData derived = shift;
    derived.stringID = "74HCT595";
    ElementData counter = element("CD4520_counter_dual", 10, {in(2), out(2)});
    counter.eInfo[0] = "CTR";
    EXPECT_EQ(libraryIn("lib.sym"), (LibraryData{shift, derived, counter}));
}

} // namespace

namespace {

const char* const kNarrowBody = "      (rectangle (start 0 12.7) (end 7.62 -12.7))\n";

std::string kicadSymbol(const std::string& name, const std::string& drawing = kNarrowBody) {
    return "  (symbol \"" + name + "\"\n" + kicadProperty("Value", name.c_str(), 1) +
           "    (symbol \"" + name + "_1_1\"\n" + drawing + "    )\n  )\n";
}

std::string kicadLibrary(const std::string& symbols) {
    return "(kicad_symbol_lib (version 20211014) (generator test)\n" + symbols + ")\n";
}

// --symbol picks symbols in the order given; one with nothing rectangular, or a name the
// file lacks, is refused and nothing is written.
TEST_F(SymbolImport, SymbolsArePickedByName) {
    writeText(path("lib.kicad_sym"),
              kicadLibrary(kicadSymbol("A") + kicadSymbol("B") + kicadSymbol("C") +
                           kicadSymbol("gate", "      (polyline (pts (xy 0 0) (xy 1 1)))\n")));
    const Outcome picked = runSymlib({"import", path("lib.kicad_sym"), "--symbol", "C", "--symbol",
                                      "A", "-o", path("picked.sym")});
    EXPECT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(libraryIn("picked.sym"), (LibraryData{element("C", 10), element("A", 10)}));

    const std::string file = path("lib.kicad_sym");
    const struct {
        std::string symbol, said;
    } refused[] = {
        {"gate", "symlib: " + file + ":" + std::to_string(2 + 3 * 8) +
                     ": symbol \"gate\": nothing rectangular, so no element\n"},
        {"D", "symlib: " + file + ": no symbol \"D\"\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.symbol);
        const Outcome run = runSymlib(
            {"import", file, "--symbol", "A", "--symbol", r.symbol, "-o", path("refused.sym")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, r.said + "symlib: " + path("refused.sym") + ": not written\n");
        EXPECT_FALSE(fs::exists(path("refused.sym")));
    }
}

// A file that is no library is refused at its first fault, by file and line, in bounded
// time whatever its size; the library already there stays as it was.
TEST_F(SymbolImport, FaultsAreToldByLineAndNothingIsWritten) {
    const std::string deep(1 << 20, '(');
    const struct {
        const char* ending;
        std::string text;
        std::string said; // after "FILE:"
    } cases[] = {
        {".kicad_sym", "",
         "1: not a KiCad symbol library: it does not start with (kicad_symbol_lib"},
        {".kicad_sym", "EESchema-LIBRARY Version 2.4\n#encoding utf-8\n",
         "1: a library of KiCad 5 or before; KiCad 6 converts it to a .kicad_sym when it opens it"},
        {".kicad_sym", "(kicad_pcb (version 1))",
         "1: not a KiCad symbol library: it does not start "
         "with (kicad_symbol_lib"},
        {".kicad_sym", "(kicad_symbol_lib\n  (symbol \"A\"\n", "3: a symbol never closed"},
        {".kicad_sym", kicadLibrary(kicadSymbol("A")) + "x",
         "11: text after the end of the library"},
        {".kicad_sym", "(kicad_symbol_lib\n (symbol \"A\n", "2: a string never closed"},
        {".kicad_sym", "(kicad_symbol_lib\n (symbol A (symbol A_1_1 (rectangle (start 0 x))))\n)",
         "2: expected a Y position, a number, found 'x'"},
        {".kicad_sym", "(kicad_symbol_lib\n (symbol A (rectangle (start 0 1e3) (end 1 1)))\n)",
         "2: expected a Y position, a number, found '1e3'"},
        {".kicad_sym",
         "(kicad_symbol_lib\n (symbol A (rectangle (start 0 12345678901) (end 1 1)))\n)",
         "2: a Y position 12345678901 is beyond any drawing"},
        {".kicad_sym", "(kicad_symbol_lib\n (symbol A (rectangle (end 1 1)))\n)",
         "2: a rectangle without its start or end"},
        {".kicad_sym", "(kicad_symbol_lib\n (symbol B (extends A))\n)",
         "2: symbol \"B\" extends \"A\", which no symbol before it is"},
        {".kicad_sym", "(kicad_symbol_lib (symbol A)\n (foo " + deep,
         "2: the library never closed"},
        {".kicad_sym", "(kicad_symbol_lib (symbol A word))", "1: unexpected 'word' in a symbol"},
        {".kicad_sym", "(kicad_symbol_lib (symbol A\n (pin input line (alternate \"a\\",
         "2: a string in a pin never closed"},
        {".sym", "", "1: not a Lepton-EDA symbol: it does not start with a version line (v ...)"},
        {".sym", "v 20210407 3\n", "1: file format 3; this symlib reads formats 1 and 2"},
        {".sym", "v 20210407 2\nB 0 0 300 400 3 0 0 0 -1 -1 0 -1 -1 -1 -1\n",
         "2: 'B' takes 16 numbers, found 15"},
        {".sym", "v 20210407 2\nQ 1 2\n", "2: not an object of a symbol file: 'Q 1 2'"},
        {".sym", "v 20210407 2\nT 0 0 9 6 1 0 0 2 3\none\ntwo\n",
         "4: the file ends inside a text of 3 lines"},
        {".sym", "v 20210407 2\nP 0 0 100 0 1 0 0\n{\nT 0 0 5 5 0 1 0 0 1\npinnumber=1\n",
         "5: the file ends inside an attribute list"},
        {".sym", "v 20210407 2\n{\n}\n", "2: an attribute list belonging to no object"},
        {".sym", "v 20210407 2\nL 0 0 x 0 3 0 0 0 -1 -1\n",
         "2: expected whole numbers after 'L', found 'x'"},
    };
    writeBytes(path("kept.sym"), fileOf({element("kept", 2)}));
    const Bytes kept = readBytes(path("kept.sym"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const std::string file = path(std::string("bad") + c.ending);
        writeText(file, c.text);
        const Outcome run = runSymlib({"import", file, "-o", path("kept.sym")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "symlib: " + file + ":" + c.said + "\nsymlib: " + path("kept.sym") +
                               ": not written\n");
        EXPECT_TRUE(readBytes(path("kept.sym")) == kept);
    }
}

// The format is told by the files' ending unless --from names it; JSON stays the default.
TEST_F(SymbolImport, FormatByEndingOrFrom) {
    writeText(path("lib.kicad_sym"), kicadLibrary(kicadSymbol("A")));
    writeText(path("lib.txt"), kicadLibrary(kicadSymbol("A")));
    writeText(path("a.sym"), "v 20210407 2\nB 0 0 300 200 3 0 0 0 -1 -1 0 -1 -1 -1 -1 -1\n"
                             "T 0 -50 9 8 1 0 0 1 1\nL\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err; // "" for none; else the start of what is said
    } cases[] = {
        {{"lib.kicad_sym"}, 0, ""},
        {{"--from", "kicad", "lib.txt"}, 0, ""},
        {{"lib.txt"}, 2, "symlib: lib.txt: $: at line 1"},
        {{"a.sym"}, 0, ""},
        {{"a.sym", "a.sym"}, 0, ""},
        {{"--from", "lepton", "lib.kicad_sym"}, 2, "symlib: lib.kicad_sym:1: not a Lepton-EDA"},
        {{"a.sym", "lib.kicad_sym"}, 2, "symlib: import: the files' endings differ"},
        {{"--from", "json", "lib.txt", "a.sym"}, 2, "symlib: import: a JSON form holds a whole"},
        {{"a.sym", "--symbol", "L"}, 2, "symlib: import: --symbol picks symbols from a KiCad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"import", "-o", "out.sym"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = runSymlib(args);
        EXPECT_EQ(run.status, c.status);
        if (c.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    }
    EXPECT_EQ(libraryIn("out.sym"), (LibraryData{element("L", 2), element("L", 2)}));
}

} // namespace

namespace {

// A gEDA pin with its attributes: number, sequence, label and type.
std::string leptonPin(int x1, int y1, int x2, int y2, const char* number, const char* label,
                      const char* type) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "P %d %d %d %d 1 0 0\n{\nT %d %d 5 8 1 1 0 6 1\npinnumber=%s\n"
                  "T %d %d 5 8 0 1 0 6 1\npinseq=%s\nT %d %d 9 8 1 1 0 0 1\npinlabel=%s\n"
                  "T %d %d 5 8 0 1 0 2 1\npintype=%s\n}\n",
                  x1, y1, x2, y2, x1, y1, number, x1, y1, number, x2, y2, label, x2, y2, type);
    return text;
}

// A symbol as gEDA's own library draws one: 300-mil pins, the body from x = 300, labelled
// pins, power pins above and below, the name shown in the body, attributes the library
// does not hold.
TEST_F(SymbolImport, NativeLeptonSymbolWithWhatItDrops) {
    std::string t = "v 20031231 1\nB 300 0 1000 1800 3 0 0 0 -1 -1 0 -1 -1 -1 -1 -1\n"
                    "T 300 1900 8 10 1 1 0 0 1\nrefdes=U?\nT 300 2100 5 10 0 0 0 0 1\n"
                    "device=74165\nT 300 2300 5 10 0 0 0 0 1\nfootprint=DIP16\n"
                    "T 300 2500 5 10 0 0 0 0 1\ndescription=8-bit parallel-in shift register\n"
                    "T 300 2700 5 10 0 0 0 0 1\nnumslots=0\nT 500 1000 9 10 1 0 0 0 1\n74165\n";
    t += leptonPin(0, 1600, 300, 1600, "1", "\\_SH/LD\\_", "in") +
         leptonPin(0, 1400, 300, 1400, "2", "CLK", "in") +
         leptonPin(1600, 1600, 1300, 1600, "9", "QH", "out") +
         leptonPin(1600, 1400, 1300, 1400, "7", "\\_QH\\_", "out") +
         leptonPin(800, 2100, 800, 1800, "16", "VCC", "pwr") +
         leptonPin(800, -300, 800, 0, "8", "GND", "pwr");
    writeText(path("74165-1.sym"), t);
    const Outcome run = runSymlib({"import", path("74165-1.sym"), "-o", path("lib.sym")});
    EXPECT_EQ(run.status, 1);
    const std::string place = "symlib: " + path("74165-1.sym") + ":1: symbol \"74165-1.sym\": ";
    EXPECT_EQ(run.err, place + "fields a library does not hold dropped: footprint, description\n" +
                           place + "pin names dropped\n" + place +
                           "pin numbers dropped; the pins are numbered 1..n in the order of their "
                           "numbers\n" +
                           place + "power pins dropped\n" + place +
                           "body drawn three units wide\n");
    EXPECT_EQ(libraryIn("lib.sym"),
              (LibraryData{element("74165", 18, {in(2), in(4), out(4), out(2)})}));
}

} // namespace

namespace {

// KiCad's own libraries, as Debian ships them (kicad-symbols).
const fs::path kKicadSymbols = "/usr/share/kicad/symbols";

struct Shape {
    std::int16_t height;
    std::size_t inputs, outputs;
};

Shape shapeOf(const ElementData& e) {
    Shape s{e.eHight, 0, 0};
    for (const PinData& p : e.pins)
        ++(p.isInput == 1 ? s.inputs : s.outputs);
    return s;
}

// What was said of each symbol, without the file and line: "74HC595: pin names dropped".
std::vector<std::string> saidOf(const std::string& err) {
    std::vector<std::string> said;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(": symbol \"");
        said.push_back(at == std::string::npos ? line : line.substr(at + 10));
    }
    return said;
}

// A table of KiCad's rectangular symbols: each becomes an element of the body's height,
// inputs and outputs as KiCad draws them, with the same things dropped: the fields a part
// carries, pin names and numbers, the power pins on the top and bottom edges, and the
// body's width. Every symbol of those libraries imports (gates are left out by name), and
// the library made of them comes back the same through both exports.
TEST_F(SymbolImport, KicadsOwnRectangularSymbols) {
    ASSERT_TRUE(fs::exists(kKicadSymbols / "74xx.kicad_sym"))
        << "KiCad's symbols are missing; scripts/setup test installs them (kicad-symbols)";
    const struct {
        const char* library;
        const char* symbol;
        Shape shape;
        const char* fields;
    } cases[] = {
        {"74xx", "74HC595", {11, 5, 9}, "Datasheet, ki_keywords, ki_description, ki_fp_filters"},
        {"74xx", "74LS161", {12, 9, 5}, "Datasheet, ki_keywords, ki_description, ki_fp_filters"},
        {"4xxx", "4017", {13, 3, 11}, "Datasheet, ki_keywords, ki_description, ki_fp_filters"},
        {"MCU_Microchip_ATtiny",
         "ATtiny85-20P",
         {10, 0, 6},
         "Footprint, Datasheet, ki_keywords, ki_description, ki_fp_filters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const std::string library = (kKicadSymbols / (std::string(c.library) + ".kicad_sym"));
        const Outcome run =
            runSymlib({"import", library, "--symbol", c.symbol, "-o", path("one.sym")});
        EXPECT_EQ(run.status, 1);
        const std::string s = std::string(c.symbol) + "\": ";
        EXPECT_EQ(
            saidOf(run.err),
            (std::vector<std::string>{
                s + "fields a library does not hold dropped: " + c.fields, s + "pin names dropped",
                s + "pin numbers dropped; the pins are numbered 1..n in the order of "
                    "their numbers",
                s + "power pins dropped", s + "body drawn three units wide"}));
        const LibraryData imported = libraryIn("one.sym");
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported[0].stringID, c.symbol);
        const Shape shape = shapeOf(imported[0]);
        EXPECT_EQ(shape.height, c.shape.height);
        EXPECT_EQ(shape.inputs, c.shape.inputs);
        EXPECT_EQ(shape.outputs, c.shape.outputs);
    }

    const Outcome gate = runSymlib({"import", (kKicadSymbols / "74xx.kicad_sym").string(),
                                    "--symbol", "74LS00", "-o", path("gate.sym")});
    EXPECT_EQ(gate.status, 2);
    EXPECT_NE(gate.err.find("symbol \"74LS00\": nothing rectangular, so no element\n"),
              std::string::npos)
        << gate.err;

    for (const char* library : {"74xx", "4xxx", "MCU_Microchip_ATtiny"}) {
        SCOPED_TRACE(library);
        const Outcome all =
            runSymlib({"import", (kKicadSymbols / (std::string(library) + ".kicad_sym")).string(),
                       "-o", path("all.sym")});
        EXPECT_EQ(all.status, 1);
        for (const std::string& said : saidOf(all.err))
            EXPECT_EQ(said.find("symlib:"), std::string::npos) << said;
        ASSERT_EQ(
            runSymlib({"export", path("all.sym"), "--to", "kicad", "-o", path("all.kicad_sym")})
                .status,
            0);
        const Outcome back = runSymlib({"import", path("all.kicad_sym"), "-o", path("back.sym")});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(readBytes(path("back.sym")) == readBytes(path("all.sym")));
    }
}

} // namespace

namespace {

// Texts that KiCad's reading of escapes would recurse into without end: a Value and a text
// of millions of nested braces are read as far as a field can show, by the real program.
TEST_F(SymbolImport, DeeplyNestedBracesAreReadAsFarAsAFieldShows) {
    const std::string braces(3'000'000, '{');
    writeText(path("deep.kicad_sym"),
              kicadLibrary("  (symbol \"A\"\n" + kicadProperty("Value", braces.c_str(), 1) +
                           "    (symbol \"A_1_1\"\n" + kNarrowBody + "      (text \"" + braces +
                           "\" (at 0.508 12.192 0))\n    )\n  )\n"));
    const Outcome run =
        runSymlibProgram({"import", path("deep.kicad_sym"), "-o", path("deep.sym")}, dir);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string place = "symlib: " + path("deep.kicad_sym") + ":2: symbol \"A\": ";
    EXPECT_EQ(run.err, place + "type name cut to 19 characters\n" + place +
                           "info lines and additional field cut to 3 characters\n");
    ElementData deep = element(std::string(19, '{'), 10);
    deep.eInfo[0] = "{{{";
    EXPECT_EQ(libraryIn("deep.sym"), LibraryData{deep});
}

} // namespace

namespace {

// gEDA's own symbols, as Lepton-EDA ships them (lepton-eda): bodies as boxes with pins on a
// 400-mil pitch, labelled pins, power as net= attributes, slots.
TEST_F(SymbolImport, LeptonsOwnSymbols) {
    const fs::path symbols = "/usr/share/lepton-eda/sym";
    ASSERT_TRUE(fs::exists(symbols / "74" / "74165-1.sym"))
        << "Lepton's symbols are missing; scripts/setup test installs them (lepton-eda)";
    const std::string names = "pin names dropped";
    const std::string numbers =
        "pin numbers dropped; the pins are numbered 1..n in the order of their numbers";
    const std::string graphics = "graphics other than the body and the additional field dropped";
    const std::string width = "body drawn three units wide";
    const std::string fields = "fields a library does not hold dropped: ";
    const struct {
        const char* file;
        Shape shape;
        std::vector<std::string> said;
    } cases[] = {
        {"74/74165-1.sym",
         {49, 12, 2},
         {fields + "footprint, net, description, documentation", graphics,
          "texts other than the info lines and the additional field dropped", names, numbers,
          width}},
        {"74/7474-1.sym",
         {16, 2, 2},
         {fields + "slot, pins, net, footprint, description, documentation",
          "units, slots and body styles past the first dropped", graphics, names, numbers,
          "pins other than on the left and right of the body dropped", width}},
        {"4000/4017-1.sym",
         {48, 3, 11},
         {fields + "footprint, net, description", graphics, names, numbers, width}},
        // The body drawn as four lines.
        {"spice/vcvs-1.sym",
         {8, 2, 2},
         {fields + "refdes, description, symversion, documentation, value", graphics,
          "texts other than the info lines and the additional field dropped", names, width}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run =
            runSymlib({"import", (symbols / c.file).string(), "-o", path("one.sym")});
        EXPECT_EQ(run.status, 1);
        std::vector<std::string> said;
        for (const std::string& line : saidOf(run.err))
            said.push_back(line.substr(line.find("\": ") + 3));
        EXPECT_EQ(said, c.said);
        const LibraryData imported = libraryIn("one.sym");
        ASSERT_EQ(imported.size(), 1u);
        const Shape shape = shapeOf(imported[0]);
        EXPECT_EQ(shape.height, c.shape.height);
        EXPECT_EQ(shape.inputs, c.shape.inputs);
        EXPECT_EQ(shape.outputs, c.shape.outputs);
    }
    // A power flag's bar is no body.
    const Outcome flag =
        runSymlib({"import", (symbols / "power" / "vcc-1.sym").string(), "-o", path("flag.sym")});
    EXPECT_EQ(flag.status, 2);
    EXPECT_NE(flag.err.find("\"vcc-1.sym\": nothing rectangular"), std::string::npos) << flag.err;
}

} // namespace

namespace {

// The real program: what is dropped goes to standard error and the exit status is 1, the
// library to its file or, for "-o -", to standard output whole.
TEST_F(SymbolImport, TheProgramSaysWhatIsDroppedAndStillWrites) {
    writeText(path("native.kicad_sym"), nativeLibrary());
    const Outcome toFile =
        runSymlibProgram({"import", path("native.kicad_sym"), "-o", path("lib.sym")}, dir);
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err,
              runSymlib({"import", path("native.kicad_sym"), "-o", path("lib.sym")}).err);
    const Outcome toStdout = runSymlibProgram({"import", path("native.kicad_sym"), "-o", "-"}, dir);
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.err, toFile.err);
    const Bytes written = readBytes(path("lib.sym"));
    EXPECT_TRUE(toStdout.out == std::string(written.begin(), written.end()));
}

} // namespace

// symlib export --to lepton: a symbol file per element, named as render names pictures;
// what the files hold; Lepton-EDA's own checker finding nothing in them; and Lepton's
// picture of one showing the body and the pins where the element puts them.

#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib/commands/file_names.h"
#include "symlib/outputs/text_display.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;
namespace fs = std::filesystem;

class LeptonExport : public TempDirTest {
  protected:
    // Exports `library` into the folder "sym"; returns its files' names in order.
    std::vector<std::string> exportLibrary(const LibraryData& library,
                                           std::vector<std::string> extra = {}) {
        writeBytes(path("lib.sym"), fileOf(library));
        std::vector<std::string> args = {"export", path("lib.sym"), "--to", "lepton",
                                         "-o",     path("sym")};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = runSymlib(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "sym"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The output of a command run in the test's folder, standard error dropped, and its
    // exit status.
    Outcome run(const std::string& command) {
        const std::string out = path("command.txt");
        const int raw = std::system(("cd " + shellQuoted(dir.string()) + " && " + command + " >" +
                                     shellQuoted(out) + " 2>/dev/null </dev/null")
                                        .c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), {}};
    }
    // A command of Lepton's tools, run in a UTF-8 locale as a user must run them: in the C
    // locale they cannot open a file whose name is not ASCII. One that hangs is ended.
    Outcome runLepton(const std::string& command) {
        return run("LC_ALL=C.UTF-8 timeout 120 " + command);
    }
    bool installed(const char* program) {
        return run(std::string("command -v ") + program).status == 0;
    }
};

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i)
        found.push_back((*i)[1].str());
    return found;
}

// Height 4: the top edge 200 mils above y = 0, the body 300 wide from x = 0; pin k stands
// 100 k mils below the top, its free end (the first point, the one that connects) a unit
// out from the body.
TEST_F(LeptonExport, KnownElementInMils) {
    const auto names =
        exportLibrary({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&")},
                      {"--reference", "DD", "--footprint", "DIP14"});
    ASSERT_EQ(names, std::vector<std::string>{"1_К155ЛА3.sym"});
    const std::string text = readText(dir / "sym" / names[0]);
    EXPECT_EQ(text.rfind("v 20210407 2\n", 0), 0u);
    EXPECT_NE(text.find("\nB 0 -200 300 400 3 "), std::string::npos) << text;
    EXPECT_EQ(all(text, "\nP ([-0-9 ]+)\n"),
              (std::vector<std::string>{"-100 100 0 100 1 0 0", "-100 -100 0 -100 1 0 0",
                                        "400 0 300 0 1 0 0"}));
    EXPECT_EQ(all(text, "\npinnumber=([0-9]+)\n"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(all(text, "\npinseq=([0-9]+)\n"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(all(text, "\npinlabel=([0-9]+)\n"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(all(text, "\npintype=([a-z]+)\n"), (std::vector<std::string>{"in", "in", "out"}));
    EXPECT_NE(text.find("\n&\n"), std::string::npos);
    EXPECT_NE(text.find("\nК155ЛА3\n"), std::string::npos);
    EXPECT_NE(text.find("\nrefdes=DD?\n"), std::string::npos);
    EXPECT_NE(text.find("\ndevice=К155ЛА3\n"), std::string::npos);
    EXPECT_NE(text.find("\nfootprint=DIP14\n"), std::string::npos);
}

// The awkward elements: every odd name, no pins, pins outside the body, an additional
// field, a height of 0 and below, texts that look like attributes or hold the format's
// overbar mark and backslashes.
LibraryData awkwardLibrary() {
    LibraryData library = {
        element("", 2),
        element("T", 3, {in(0), out(3)}, "S", "&"),
        element("outside", 2, {in(-5), out(40), in(2)}),
        element("flat", 0, {in(0), out(0)}),
        element("below", -3, {in(1), out(-2)}),
        element("a=b", 4, {in(1)}, "y=2", "x=1"),
        element("refdes=X", 2, {in(1)}),
        element("device=Q", 2, {in(1)}, "", "="),
        element("INFO=", 2, {in(1)}, "x=", "a="),
        element("==", 2, {in(1)}),
        element("\\_Q\\_", 2, {in(1)}, "\\", "\\_"),
        element(" lead", 2, {in(1)}, " ", "   "),
        element("   ", 2, {in(1)}),
    };
    // Every byte a name may hold, a few at a time: control codes, blanks, path and shell
    // characters, the box-drawing characters and letters of code page 866.
    for (int first = 1; first < 256; first += 19) {
        std::string name;
        for (int b = first; b < std::min(first + 19, 256); ++b)
            name += char(b);
        library.push_back(element(name, 3, {in(1), out(2)}));
    }
    return library;
}

TEST_F(LeptonExport, FilesAreNamedAsPictures) {
    const LibraryData library = awkwardLibrary();
    const auto names = exportLibrary(library);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < library.size(); ++i)
        expected.push_back(symlib::pictureFileName(i, library.size(), library[i].stringID, "sym"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// The checker's warnings but its advice to double a backslash in device= (or value=): it checks
// every text as one it draws, where "\\_" marks an overbar, while netlists and bills of materials
// copy an attribute's value as it stands, so a type name's backslash is written single there (and
// only there).
std::vector<std::string> warningsButBackslashesInDevice(const std::string& out) {
    static const std::regex backslashAdvice(
        R"(Warning: Text with (a '\\' in it|a trailing '\\'|unbalanced overbar markers)"
        R"( '\\_' in it')[^\n]*: (device|value)=[^\n]*\\[^\n]*)");
    std::vector<std::string> warnings;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Warning") != std::string::npos && !std::regex_match(line, backslashAdvice))
            warnings.push_back(line);
    return warnings;
}

// Lepton-EDA's checker reports no error for any file, and no warning: none at all for the
// sample library, none but the advice on device= above for the awkward elements, laid out
// as today's or as native symbols.
TEST_F(LeptonExport, LeptonsCheckerFindsNothing) {
    ASSERT_TRUE(installed("lepton-symcheck"))
        << "lepton-symcheck is missing; scripts/setup test installs it (lepton-eda)";
    const Outcome imported = runSymlib(
        {"import", std::string(SYMED_DATA_DIR) + "/sample.json", "-o", path("sample.sym")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    LibraryData library = awkwardLibrary();
    writeBytes(path("awkward.sym"), fileOf(library));
    for (const char* lib : {"sample.sym", "awkward.sym"})
        for (const bool native : {false, true}) {
            SCOPED_TRACE(std::string(lib) + (native ? " native" : ""));
            fs::remove_all(dir / "sym");
            std::vector<std::string> args = {"export", path(lib), "--to",
                                             "lepton", "-o",      path("sym")};
            if (native)
                args.insert(args.end(), {"--native", "--pin-length", "3"});
            const Outcome exported = runSymlib(args);
            ASSERT_EQ(exported.status, 0) << exported.err;
            const Outcome check = runLepton("lepton-symcheck -vv sym/*.sym");
            if (lib == std::string("sample.sym")) {
                EXPECT_EQ(check.status, 0) << check.out;
                EXPECT_EQ(check.out.find("Warning"), std::string::npos) << check.out;
            }
            EXPECT_EQ(warningsButBackslashesInDevice(check.out), std::vector<std::string>{})
                << check.out;
            EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
            EXPECT_NE(check.out.find("No errors found"), std::string::npos) << check.out;
        }
}

// A schematic that places each exported symbol, embedded, as U1, U2, ...: the symbol's
// objects between "[" and "]", the refdes attached between braces.
std::string schematicPlacing(const std::vector<std::string>& symbols) {
    std::string sch = "v 20210407 2\n";
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::string x = std::to_string(2000 * (i + 1));
        sch += "C " + x + " 1000 1 0 0 EMBEDDEDs" + std::to_string(i + 1) + ".sym\n[\n";
        sch += symbols[i].substr(symbols[i].find('\n') + 1); // without its version line
        sch += "]\n{\nT " + x + " 1500 8 8 1 1 0 0 1\nrefdes=U" + std::to_string(i + 1) + "\n}\n";
    }
    return sch;
}

// Lepton's netlists of a schematic placing every awkward symbol carry each type name as
// stored in device= (the gEDA netlist) and in the bill of materials, backslashes and
// names ending in '=' included; a name of blanks alone is its file's fallback, and a
// name's leading blanks, which Lepton reads no value with, are dropped.
TEST_F(LeptonExport, NetlistsCarryTheNamesAsStored) {
    ASSERT_TRUE(installed("lepton-netlist"))
        << "lepton-netlist is missing; scripts/setup test installs it (lepton-eda)";
    const LibraryData library = awkwardLibrary();
    const auto files = exportLibrary(library);
    ASSERT_EQ(files.size(), library.size());
    std::vector<std::string> symbols, expected;
    for (std::size_t i = 0; i < library.size(); ++i) {
        const std::string file =
            symlib::pictureFileName(i, library.size(), library[i].stringID, "sym");
        symbols.push_back(readText(dir / "sym" / file));
        const std::string name = symlib::displayUtf8(library[i].stringID);
        const std::size_t start = name.find_first_not_of(' ');
        expected.push_back(start == std::string::npos ? "element_" + std::to_string(i + 1)
                                                      : name.substr(start));
    }
    writeText(path("all.sch"), schematicPlacing(symbols));
    writeText(path("attribs"), "device\n");
    ASSERT_EQ(runLepton("lepton-netlist -g geda -o geda.net all.sch").status, 0);
    ASSERT_EQ(runLepton("lepton-netlist -g bom -o bom.txt all.sch").status, 0);
    const std::string geda = readText(path("geda.net")), bom = readText(path("bom.txt"));
    for (std::size_t i = 0; i < library.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        const std::string refdes = "U" + std::to_string(i + 1);
        EXPECT_NE(geda.find("\n" + refdes + " device=" + expected[i] + "\n"), std::string::npos)
            << geda;
        EXPECT_NE(bom.find("\n" + refdes + "\t" + expected[i] + "\n"), std::string::npos) << bom;
    }
}

// As Lepton's own symbols: --pin-length 3 gives 300-mil pins, --native pin numbers of size
// 8 half a unit from the body and above the pin, the refdes above the body and the type
// name below it both starting clear of it, and value=, which simulators' netlists read.
TEST_F(LeptonExport, NativeSymbolsCarryAValue) {
    const auto names =
        exportLibrary({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&")},
                      {"--native", "--pin-length", "3"});
    ASSERT_EQ(names.size(), 1u);
    const std::string text = readText(dir / "sym" / names[0]);
    EXPECT_EQ(all(text, "\nP ([-0-9 ]+)\n"),
              (std::vector<std::string>{"-300 100 0 100 1 0 0", "-300 -100 0 -100 1 0 0",
                                        "600 0 300 0 1 0 0"}));
    EXPECT_NE(text.find("\nT -50 150 5 8 1 1 0 6 1\npinnumber=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nT 350 50 5 8 1 1 0 0 1\npinnumber=3\n"), std::string::npos);
    EXPECT_NE(text.find("\nT 0 250 8 8 1 1 0 0 1\nrefdes=U?\n"), std::string::npos);
    EXPECT_NE(text.find("\nT 0 -250 5 8 1 1 0 2 1\nvalue=К155ЛА3\n"), std::string::npos);
    EXPECT_EQ(text.find("\nК155ЛА3\n"), std::string::npos) << "the name is shown once";

    // spice-sdb takes a component's value from value=; without it, the netlist has no name.
    ASSERT_TRUE(installed("lepton-netlist"))
        << "lepton-netlist is missing; scripts/setup test installs it (lepton-eda)";
    writeText(path("native.sch"), schematicPlacing({text}));
    ASSERT_EQ(runLepton("lepton-netlist -g spice-sdb -o native.cir native.sch").status, 0);
    EXPECT_NE(readText(path("native.cir"))
                  .find("\nU1 unconnected_pin-1 unconnected_pin-2 unconnected_pin-3 К155ЛА3\n"),
              std::string::npos)
        << readText(path("native.cir"));
    fs::remove_all(dir / "sym");
    const auto plain = exportLibrary({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1)})});
    writeText(path("plain.sch"), schematicPlacing({readText(dir / "sym" / plain[0])}));
    ASSERT_EQ(runLepton("lepton-netlist -g spice-sdb -o plain.cir plain.sch").status, 0);
    EXPECT_EQ(readText(path("plain.cir")).find("К155ЛА3"), std::string::npos)
        << readText(path("plain.cir"));
}

bool isGreen(platform::Rgb c) {
    return c.g > 100 && c.r < 80 && c.b < 80;
}
bool isRed(platform::Rgb c) {
    return c.r > 180 && c.g < 80 && c.b < 80;
}
bool isDark(platform::Rgb c) {
    return c.r < 80 && c.g < 80 && c.b < 80;
}

// Lepton's picture of an element with no texts: the body is the one thing drawn green; at
// the scale its width gives, each pin's stroke and connection mark are at the element's
// positions, and no other row has one.
TEST_F(LeptonExport, LeptonDrawsTheBodyAndThePinsInPlace) {
    ASSERT_TRUE(installed("lepton-cli"))
        << "lepton-cli is missing; scripts/setup test installs it (lepton-eda)";
    const std::vector<PinData> pins = {in(1), in(3), out(2), out(4)};
    const auto names = exportLibrary({element("", 5, pins)});
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(runLepton("lepton-cli export -c -d 300 -o picture.png sym/" + names[0]).status, 0);
    Picture picture;
    ASSERT_TRUE(readPng(path("picture.png"), picture));

    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (isGreen(picture.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left) << "no body drawn";
    const double perMil = (right - left) / 300.0;
    EXPECT_NEAR((bottom - top) / perMil, 500, 10); // height 5
    auto at = [&](double xMils, double yMils) {
        return picture.at(int(left + xMils * perMil + 0.5), int(top + yMils * perMil + 0.5));
    };
    for (int position = 0; position <= 5; ++position) {
        SCOPED_TRACE("position " + std::to_string(position));
        const double y = 100.0 * position;
        const bool input = position == 1 || position == 3, output = position == 2 || position == 4;
        EXPECT_EQ(isDark(at(-50, y)), input);
        EXPECT_EQ(isRed(at(-100, y)), input);
        EXPECT_EQ(isDark(at(350, y)), output);
        EXPECT_EQ(isRed(at(400, y)), output);
    }
}

} // namespace

// symlib render --format svg: the symbol view's geometry as vectors, parsed back from the
// file: rectangles, pin lines and texts at the view's coordinates, and the same pixels as
// the PNG of the same element wherever the PNG shows the symbol.

#include <cmath>
#include <regex>

#include <ostream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// Holds either a rectangle element or one run of a path. Sizes count pixels, so x 420 with width
// 61 covers columns 420..480, and the fill is the upper-case hex text from the file.
struct SvgRect {
    std::string cls;
    int x, y, width, height;
    std::string fill;
};
// y is the pixel row, with the half of the stroke's centre line dropped, and x2 is one past the
// last painted column.
struct SvgLine {
    bool input;
    int x1, y, x2;
};
// The text is kept as it stands in the file: UTF-8, with XML escapes not decoded.
struct SvgText {
    std::string cls;
    int x, baseline;
    std::string text;
};
// Shapes keep the file's order within each list. Grid and frame runs have their own list, so
// rects[0] can be the background and the fields follow from index 1.
struct Svg {
    int viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    std::string title;
    std::vector<SvgRect> rects;
    std::vector<SvgRect> runs; // the rectangles of the grid's and the frame's paths
    std::vector<SvgLine> lines;
    std::vector<SvgText> texts;
};

// Searches the text with regular expressions instead of an XML parser, so attribute order and
// spacing must match exactly. An element written differently is passed over without an error,
// which is why callers check the sizes of the lists before indexing them. Without a matching
// viewBox the view stays 0 by 0.
Svg parseSvg(const std::string& text) {
    Svg svg;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"re(viewBox="(-?\d+) (-?\d+) (\d+) (\d+)")re"))) {
        svg.viewX = std::stoi(m[1]);
        svg.viewY = std::stoi(m[2]);
        svg.viewW = std::stoi(m[3]);
        svg.viewH = std::stoi(m[4]);
    }
    if (std::regex_search(text, m, std::regex(R"re(<title>([^<]*)</title>)re")))
        svg.title = m[1];
    // The expressions are named objects because a regex iterator keeps a pointer to its expression
    // and cannot be built from a temporary.
    const std::regex rect(
        R"re(<rect class="(\w+)" x="(-?\d+)" y="(-?\d+)" width="(\d+)" height="(\d+)" fill="(#[0-9A-F]{6})"/>)re");
    for (std::sregex_iterator i(text.begin(), text.end(), rect), end; i != end; ++i)
        svg.rects.push_back({(*i)[1], std::stoi((*i)[2]), std::stoi((*i)[3]), std::stoi((*i)[4]),
                             std::stoi((*i)[5]), (*i)[6]});
    // A path of pixel runs: "M<x> <y>h<w>v<h>h-<w>z" for each.
    const std::regex path(R"re(<path class="(\w+)" fill="(#[0-9A-F]{6})" d="([^"]*)"/>)re");
    // For example, "M480 100h61v1h-61z" is row 100 from column 480 to 540: x 480, y 100, width 61,
    // height 1.
    const std::regex run(R"re(M(-?\d+) (-?\d+)h(\d+)v(\d+)h-(\d+)z)re");
    for (std::sregex_iterator i(text.begin(), text.end(), path), end; i != end; ++i) {
        // The inner iterator points into this string, so it must be a named copy that outlives the
        // loop over the runs.
        const std::string d = (*i)[3];
        std::size_t covered = 0;
        // A default-constructed iterator marks the end of any search, so the outer loop's end
        // serves here too.
        for (std::sregex_iterator r(d.begin(), d.end(), run); r != end; ++r) {
            // The checks in this function are EXPECT because a fatal ASSERT needs a function
            // returning void.
            EXPECT_EQ((*r)[3], (*r)[5]) << "a run closes where it began";
            svg.runs.push_back({(*i)[1], std::stoi((*r)[1]), std::stoi((*r)[2]), std::stoi((*r)[3]),
                                std::stoi((*r)[4]), (*i)[2]});
            covered += std::size_t((*r).length());
        }
        // The search skips whatever does not match. The summed lengths equal the whole length only
        // if the runs stand back to back with nothing between, before or after them.
        EXPECT_EQ(covered, d.size()) << "a path holds nothing but runs: " << d;
    }
    // A pin's stroke runs through the middle of its row: y + 0.5.
    const std::regex line(
        R"re(<line class="pin (input|output)" x1="(-?\d+)" y1="(-?\d+\.5)" x2="(-?\d+)" y2="(-?\d+\.5)")re");
    // Rounding goes down, not toward zero, because rows above the screen are negative: row -30 has
    // its centre at -29.5, which a plain cast would turn into -29.
    for (std::sregex_iterator i(text.begin(), text.end(), line), end; i != end; ++i) {
        EXPECT_EQ((*i)[3], (*i)[5]) << "a pin is horizontal";
        svg.lines.push_back({(*i)[1] == "input", std::stoi((*i)[2]),
                             int(std::floor(std::stod((*i)[3]))), std::stoi((*i)[4])});
    }
    const std::regex label(
        R"re(<text class="(\w+)" x="(-?\d+)" y="(-?\d+)"[^>]*>([^<]*)</text>)re");
    for (std::sregex_iterator i(text.begin(), text.end(), label), end; i != end; ++i)
        svg.texts.push_back({(*i)[1], std::stoi((*i)[2]), std::stoi((*i)[3]), (*i)[4]});
    return svg;
}

// Shared by the tests that draw a single element and want the parsed result.
class SvgTest : public TempDirTest {
  protected:
    // Leaves lib.sym in place, so a test can run symlib again on the same element, for instance to
    // get its PNG.
    Svg render(const ElementData& e, int scale) {
        writeBytes(path("lib.sym"), fileOf({e}));
        const Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("out"), "--scale",
                                       std::to_string(scale), "--format", "svg"});
        EXPECT_EQ(run.status, 0) << run.err;
        // Returns the first file found, and directory order is unspecified, so "out" must hold
        // just this picture. A test that renders twice has to empty the directory in between.
        for (const auto& entry : std::filesystem::directory_iterator(path("out")))
            return parseSvg(readText(entry.path()));
        ADD_FAILURE() << "no picture written";
        return {};
    }
};

TEST_F(SvgTest, ShapesStandWhereTheSymbolViewDrawsThem) {
    // Height 6 at step 20: body rows 100..220, body columns 480..540, the additional field
    // 420..480, inputs 400..420 and outputs 540..560 on rows 100 + 20k.
    const Svg svg =
        render(element(cp866::fromUtf8("Триггер"), 6, {in(1), in(3), in(5), out(1), out(5)},
                       cp866::fromUtf8("Ж"), "T"),
               20);
    EXPECT_EQ(svg.title, "Триггер");
    EXPECT_EQ(svg.viewX, 396);
    EXPECT_EQ(svg.viewY, 96);
    // Columns 396..564, both included: the pins span 400..560 and each side gets 4 pixels of
    // margin. The height follows likewise from rows 96..224.
    EXPECT_EQ(svg.viewW, 169);
    EXPECT_EQ(svg.viewH, 129);

    ASSERT_EQ(svg.rects.size(), 3u);
    EXPECT_EQ(svg.rects[0].cls, "background");
    EXPECT_EQ(svg.rects[1].cls, "extfield");
    EXPECT_EQ(svg.rects[1].x, 420);
    EXPECT_EQ(svg.rects[1].y, 100);
    EXPECT_EQ(svg.rects[1].width, 61); // columns 420..480, both included
    EXPECT_EQ(svg.rects[1].height, 121);
    EXPECT_EQ(svg.rects[1].fill, "#AAAAAA");
    EXPECT_EQ(svg.rects[2].cls, "body");
    EXPECT_EQ(svg.rects[2].x, 480);
    EXPECT_EQ(svg.rects[2].y, 100);
    EXPECT_EQ(svg.rects[2].width, 61);
    EXPECT_EQ(svg.rects[2].height, 121);
    EXPECT_EQ(svg.rects[2].fill, "#FFFFFF");

    ASSERT_EQ(svg.lines.size(), 5u);
    // Inputs come first, then outputs, each on row 100 + 20k: pins 1, 3 and 5 give 120, 160 and
    // 200.
    const int rows[] = {120, 160, 200, 120, 200};
    for (std::size_t i = 0; i < 5; ++i) {
        const bool input = i < 3;
        EXPECT_EQ(svg.lines[i].input, input);
        EXPECT_EQ(svg.lines[i].y, rows[i]);
        EXPECT_EQ(svg.lines[i].x1, input ? 400 : 540);
        EXPECT_EQ(svg.lines[i].x2, input ? 421 : 561); // one past the last pixel
    }

    ASSERT_EQ(svg.texts.size(), 2u);
    EXPECT_EQ(svg.texts[0].cls, "extinfo");
    EXPECT_EQ(svg.texts[0].text, "Ж");
    // Texts start 2 pixels inside their field, whose left edge is column 420 here and 480 for the
    // body.
    EXPECT_EQ(svg.texts[0].x, 422);
    EXPECT_EQ(svg.texts[1].cls, "info");
    EXPECT_EQ(svg.texts[1].text, "T");
    EXPECT_EQ(svg.texts[1].x, 482);
    // The text's top is 2 rows below the body's top at 100, and its baseline 7 rows further down.
    EXPECT_EQ(svg.texts[1].baseline, 102 + 7);
}

TEST_F(SvgTest, TextsAreEscapedAndControlCodesShownAsTheirGlyphs) {
    ElementData e = element("<&\">", 4, {}, "", "a<b");
    // Code 1 is a smiling face in the code page's glyphs, but as a raw character it is not allowed
    // in XML 1.0, so the file must hold the glyph's Unicode character.
    e.eInfo[1] = "\x01";
    writeBytes(path("lib.sym"), fileOf({e}));
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("out"), "--format", "svg"}).status,
              0);
    // In the file name the characters <, " and > each become an underscore while & stays, hence
    // "1__&__".
    const std::string text = readText(path("out/1__&__.svg"));
    EXPECT_NE(text.find("<title>&lt;&amp;&quot;&gt;</title>"), std::string::npos) << text;
    EXPECT_NE(text.find(">a&lt;b</text>"), std::string::npos);
    EXPECT_NE(text.find(">☺</text>"), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct SamePixelsCase {
    const char* name;
    ElementData element;
    int scale;
};

// ChromiumDrawsThePngsPixels picks entries 1 and 5 by index, so inserting or reordering cases
// changes what it draws. The type names go into the PNG's path unchanged, so they must be
// characters that file names keep.
const SamePixelsCase kSamePixels[] = {
    {"plain", element("A", 4, {in(1), in(3), out(2)}), 10},
    {"additional_field", element("B", 5, {in(0), in(5), out(2), out(4)}, "xy"), 13},
    {"negative_height", element("C", -4, {in(1), out(-1)}), 7},
    {"pins_off_the_body", element("D", 1, {in(-2), out(3)}, "z"), 5},
    {"finest_grid", element("E", 3, {in(1), out(2)}), 1},
    // Past the window's frame at the top and bottom: the frame's lines and the plain
    // background beyond them.
    {"taller_than_the_view", element("F", 40, {in(1), out(39)}, "w"), 10},
};

class SamePixels : public SvgTest, public ::testing::WithParamInterface<SamePixelsCase> {};

// Rasterised the way its comment promises (a rectangle covers its columns and rows, a pin
// its row from x1 to x2 - 1), the SVG paints the PNG's pixels: the background, the grid,
// the window's frame, the body, the additional field and the pins, every pixel of the
// picture but the font's.
TEST_P(SamePixels, AsThePngOfTheSameElement) {
    const SamePixelsCase& c = GetParam();
    const Svg svg = render(c.element, c.scale);
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("png"), "--scale",
                         std::to_string(c.scale)})
                  .status,
              0);
    Picture png;
    ASSERT_TRUE(readPng(path("png/1_" + c.element.stringID + ".png"), png));
    ASSERT_EQ(png.width, svg.viewW);
    ASSERT_EQ(png.height, svg.viewH);

    // One colour per picture pixel, row by row. An empty string means the pixel is not compared.
    std::vector<std::string> paint(std::size_t(png.width * png.height));
    // Takes screen coordinates, shifts them by the view's origin and drops points outside the
    // picture, which would otherwise index past the vector or into another row.
    auto put = [&](int x, int y, const std::string& colour) {
        x -= svg.viewX;
        y -= svg.viewY;
        if (x >= 0 && y >= 0 && x < png.width && y < png.height)
            paint[std::size_t(y * png.width + x)] = colour;
    };
    auto paintRect = [&](const SvgRect& r) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                put(x, y, r.fill);
    };
    // In the file's order: the background, the grid and the frame, then the fields.
    ASSERT_FALSE(svg.rects.empty());
    paintRect(svg.rects[0]);
    for (const SvgRect& r : svg.runs)
        paintRect(r);
    // Starts at 1 because painting the background again would wipe out the grid and the frame.
    for (std::size_t i = 1; i < svg.rects.size(); ++i)
        paintRect(svg.rects[i]);
    // The parser does not keep a pin's stroke colour, so the dark grey expected in the PNG is
    // given here.
    for (const SvgLine& l : svg.lines)
        for (int x = l.x1; x < l.x2; ++x)
            put(x, l.y, "#555555");
    // A cell is 8 columns per byte of text and 8 rows, ending on the baseline: "xy" clears 16
    // columns. Clearing comes last so that nothing painted beneath a text is compared.
    for (const SvgText& t : svg.texts) // the font's pixels are not compared
        for (int y = t.baseline - 7; y < t.baseline + 1; ++y)
            for (int x = t.x; x < t.x + 8 * int(t.text.size()); ++x)
                put(x, y, "");

    int painted = 0, grid = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const std::string& want = paint[std::size_t(y * png.width + x)];
            if (want.empty())
                continue;
            ++painted;
            grid += want == "#AAAAAA";
            const platform::Rgb got = png.at(x, y);
            // Room for "#", six digits and the closing zero. The digits are upper case to match
            // the fills read from the file.
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02X%02X%02X", got.r, got.g, got.b);
            ASSERT_EQ(hex, want) << "at screen (" << x + svg.viewX << ", " << y + svg.viewY << ")";
        }
    // Guards against a pass with little compared: over half the picture must have an expected
    // colour, and some of it must be the grid's grey.
    EXPECT_GT(painted, png.width * png.height / 2);
    EXPECT_GT(grid, 0);
}

// Cases print as their names in test listings.
void PrintTo(const SamePixelsCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Elements, SamePixels, ::testing::ValuesIn(kSamePixels),
                         [](const auto& info) { return std::string(info.param.name); });

// A browser's rasteriser agrees: Chromium's picture of the SVG has the PNG's pixels
// everywhere but in the texts' cells (its font is not the editor's), the grid and the
// window's frame included.
TEST_F(SvgTest, ChromiumDrawsThePngsPixels) {
    // Without the browser the test fails instead of being skipped.
    ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0)
        << "chromium is missing; scripts/setup test installs it";
    for (const SamePixelsCase& c : {kSamePixels[1], kSamePixels[5]}) {
        SCOPED_TRACE(c.name);
        const Svg svg = render(c.element, c.scale);
        ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("png"), "--scale",
                             std::to_string(c.scale)})
                      .status,
                  0);
        std::string svgFile, pngFile;
        for (const auto& entry : std::filesystem::directory_iterator(path("out")))
            svgFile = entry.path().string();
        for (const auto& entry : std::filesystem::directory_iterator(path("png")))
            pngFile = entry.path().string();
        const std::string shot = path("chromium.png");
        // The window has the view's size and the scale factor is 1, so one SVG unit becomes one
        // pixel of the screenshot. Chromium does not start as root with its sandbox on, hence the
        // switch for user 0. The time limit turns a hung browser into a non-zero status.
        const std::string command =
            "timeout 120 chromium --headless --disable-gpu --hide-scrollbars "
            "--force-device-scale-factor=1 --no-first-run " +
            std::string(getuid() == 0 ? "--no-sandbox " : "") +
            "--user-data-dir=" + shellQuoted(path("profile")) +
            " --window-size=" + std::to_string(svg.viewW) + "," + std::to_string(svg.viewH) +
            " --screenshot=" + shellQuoted(shot) + " " + shellQuoted("file://" + svgFile) +
            " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Picture png, drawn;
        ASSERT_TRUE(readPng(pngFile, png));
        ASSERT_TRUE(readPng(shot, drawn));
        ASSERT_EQ(drawn.width, png.width);
        ASSERT_EQ(drawn.height, png.height);
        // Takes screen coordinates, so callers add the view's origin to picture coordinates.
        auto inText = [&](int x, int y) {
            for (const SvgText& t : svg.texts)
                if (x >= t.x && x < t.x + 8 * int(t.text.size()) && y >= t.baseline - 7 &&
                    y <= t.baseline + 3) // with its font's descenders
                    return true;
            return false;
        };
        int differing = 0, compared = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (!inText(x + svg.viewX, y + svg.viewY)) {
                    ++compared;
                    // The count goes up only for a differing pixel. The first 8 are reported one
                    // by one, the rest only in the total below.
                    if (!(png.at(x, y) == drawn.at(x, y)) && ++differing <= 8)
                        ADD_FAILURE()
                            << "at screen (" << x + svg.viewX << ", " << y + svg.viewY
                            << "): " << int(png.at(x, y).r) << "," << int(png.at(x, y).g) << ","
                            << int(png.at(x, y).b) << " drawn " << int(drawn.at(x, y).r) << ","
                            << int(drawn.at(x, y).g) << "," << int(drawn.at(x, y).b);
                }
        EXPECT_EQ(differing, 0) << "of " << compared;
        // The next case has another type name and so another file name. A picture left behind
        // could be the one that render or the loops above pick up.
        std::filesystem::remove_all(path("out"));
        std::filesystem::remove_all(path("png"));
    }
}

// An SVG has no pixels to count: an element of the greatest height is drawn at --scale 1,
// where its PNG would be too large.
TEST_F(SvgTest, AnyHeightIsDrawn) {
    const Svg svg = render(element("tall", 32767, {in(1), out(32766)}), 1);
    // At step 1 the body covers 32768 rows, both ends included, and the two margins add 8, which
    // makes the 32776 named in the PNG's message below.
    EXPECT_EQ(svg.viewH, 32767 + 9);
    ASSERT_EQ(svg.lines.size(), 2u);
    EXPECT_EQ(svg.lines[1].y, svg.viewY + 4 + 32766);
    EXPECT_FALSE(svg.runs.empty());
    const Outcome png = runSymlib({"render", path("lib.sym"), "-o", path("png"), "--scale", "1"});
    EXPECT_EQ(png.status, 2);
    // The width of 14 is 6 columns, from one step of input pin, three of body and one of output
    // pin with both ends included, plus 8 of margin.
    EXPECT_NE(png.err.find("not drawn: the picture would be 14 x 32776 pixels"), std::string::npos)
        << png.err;
}

TEST_F(TempDirTest, SvgSheetGroupsEachSymbolWithItsLabel) {
    writeBytes(path("lib.sym"), fileOf({element("A", 4, {in(1)}), element("B", 3, {out(1)})}));
    // No --format is given: the SVG is asked for only by the output file's extension.
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "--sheet", "-o", path("sheet.svg")}).status, 0);
    const std::string text = readText(path("sheet.svg"));
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    const Svg svg = parseSvg(text);
    int groups = 0, bodies = 0;
    for (std::size_t at = text.find("<g transform=\"translate("); at != std::string::npos;
         at = text.find("<g transform=\"translate(", at + 1))
        ++groups;
    for (const SvgRect& r : svg.rects)
        bodies += r.cls == "body";
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(bodies, 2);
    std::vector<std::string> labels;
    // The class separates the sheet's labels from texts belonging to the symbols themselves.
    for (const SvgText& t : svg.texts)
        if (t.cls == "label")
            labels.push_back(t.text);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "B"}));
}

} // namespace

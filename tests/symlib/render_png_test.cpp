// symlib render: PNG pictures drawn by the editor's symbol view, held pixel for pixel
// against the editor's own screen, cropped to the symbol; file names; the overview sheet.

#include <ostream>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "screen/symbol_view.h"
#include "support/screen_checks.h"
#include "symlib/commands/file_names.h"
#include "symlib/outputs/pictures.h"
#include "symlib/outputs/render_png.h"
#include "symlib_fixtures.h"

void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "(" << r.l << ", " << r.t << ")-(" << r.r << ", " << r.b << ")";
}

namespace {

using namespace symlib_test;
using testing_support::buildList;

constexpr int kBkColor = 9; // the editor's background, light blue
constexpr platform::Rgb kLightBlue = platform::kEgaPalette[9];
constexpr platform::Rgb kGridGrey = platform::kEgaPalette[7];
constexpr platform::Rgb kWhite = platform::kEgaPalette[15];
constexpr platform::Rgb kDarkGrey = platform::kEgaPalette[8];

struct PictureCase {
    const char* name;
    ElementData element;
    int scale;
    PixelRect area; // the screen area the picture must show; {} to skip the check
};

const PictureCase kPictures[] = {
    // Body 480..510 x 140..180, inputs from 470, output to 520, and 4 pixels of margin.
    {"nand_at_the_default_scale",
     element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&"),
     10,
     {466, 136, 524, 184}},
    // The additional field 420..480 moves the inputs to 400..420.
    {"additional_field_at_scale_20",
     element("TM2", 6, {in(1), in(3), in(5), out(1), out(5)}, "S", "T"),
     20,
     {396, 96, 564, 224}},
    // Texts wider than a tiny body widen the picture: "abc" ends at column 505.
    {"texts_past_a_small_body", element("tiny", 2, {in(1)}, "", "abc"), 3, {473, 153, 509, 170}},
    {"negative_height", element("neg", -3, {in(1), out(-2)}, "", "q"), 10, {}},
    {"pins_outside_the_body", element("far", 2, {in(-3), out(7)}, "e"), 10, {}},
    // At the largest step the symbol runs past the screen's top and right edges.
    {"past_the_screen_at_scale_99",
     element("big", 5, {in(0), in(5), out(2)}, "x", "&"),
     99,
     {80, -42, 880, 461}},
};

class PngPicture : public TempDirTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PngPicture, ShowsTheWindowsPixelsCroppedToTheSymbol) {
    const PictureCase& c = GetParam();
    writeBytes(path("lib.sym"), fileOf({c.element}));
    const Outcome render = runSymlib(
        {"render", path("lib.sym"), "-o", path("out"), "--scale", std::to_string(c.scale)});
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string file =
        path("out/" + symlib::pictureFileName(0, 1, c.element.stringID, "png"));
    Picture png;
    ASSERT_TRUE(readPng(file, png)) << file;

    // The same element drawn by the editor on its 640 x 480 screen.
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    setbkcolor(kBkColor);
    ElementList list(buildList({c.element}));
    DELTA = std::int16_t(c.scale);
    drawElement(list.get());
    DELTA = 10;

    ElementList geometryList(buildList({c.element}));
    const PixelRect area = symlib::pictureArea(symbolLayout(*geometryList.get(), c.scale));
    if (c.area.r != 0) {
        EXPECT_EQ(area, c.area);
    }
    ASSERT_EQ(png.width, area.width());
    ASSERT_EQ(png.height, area.height());

    int compared = 0, wrong = 0;
    for (int y = std::max(area.t, 0); y <= std::min(area.b, platform::kScreenHeight - 1); ++y)
        for (int x = std::max(area.l, 0); x <= std::min(area.r, platform::kScreenWidth - 1); ++x) {
            ++compared;
            const platform::Rgb want =
                platform::displayColor(platform::activeFramebuffer().at(x, y), kBkColor);
            if (!(png.at(x - area.l, y - area.t) == want) && wrong++ == 0)
                ADD_FAILURE() << "first difference at screen (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";

    // The margin holds only the view's background and grid: nothing of the symbol is cut.
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const bool margin = x < symlib::kCropMargin || y < symlib::kCropMargin ||
                                x >= png.width - symlib::kCropMargin ||
                                y >= png.height - symlib::kCropMargin;
            if (margin) {
                ASSERT_TRUE(png.at(x, y) == kLightBlue || png.at(x, y) == kGridGrey)
                    << "symbol pixel in the margin at (" << x << ", " << y << ")";
            }
        }
}

// Cases print as their names in test listings.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Elements, PngPicture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

// What the window cannot show is kept: the body at scale 99 reaches column 777, its output
// pin row 2 runs to column 876, both beyond the screen's 639.
TEST_F(TempDirTest, PictureKeepsWhatRunsPastTheScreen) {
    writeBytes(path("lib.sym"), fileOf({element("big", 5, {out(2)})}));
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("out"), "--scale", "99"}).status, 0);
    Picture png;
    ASSERT_TRUE(readPng(path("out/1_big.png"), png));
    const int left = 476, top = 160 - 2 * 99 - 4; // the picture's screen origin
    EXPECT_TRUE(png.at(777 - left, 300 - top) == kWhite);
    EXPECT_TRUE(png.at(700 - left, -30 - top) == kWhite); // above the screen
    const int pinRow = 160 - 2 * 99 + 2 * 99;
    EXPECT_TRUE(png.at(876 - left, pinRow - top) == kDarkGrey);
    EXPECT_TRUE(png.at(877 - left, pinRow - top) == kLightBlue);
}

TEST_F(TempDirTest, ElementTooLargeForAPictureIsRefusedAndTheOthersDrawn) {
    writeBytes(path("lib.sym"),
               fileOf({element("ok", 4), element("huge", 4, {in(30000)}), element("fine", 2)}));
    const Outcome render =
        runSymlib({"render", path("lib.sym"), "-o", path("out"), "--scale", "99"});
    EXPECT_EQ(render.status, 2);
    EXPECT_NE(render.err.find("symlib: " + path("lib.sym") +
                              ": element 2 (huge) not drawn: the picture would be "),
              std::string::npos)
        << render.err;
    EXPECT_TRUE(std::filesystem::exists(path("out/1_ok.png")));
    EXPECT_FALSE(std::filesystem::exists(path("out/2_huge.png")));
    EXPECT_TRUE(std::filesystem::exists(path("out/3_fine.png")));
}

TEST_F(TempDirTest, OneElementOnlyWithElementN) {
    writeBytes(path("lib.sym"), fileOf({element("a", 4), element("b", 4), element("c", 4)}));
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("out"), "--element", "2"}).status,
              0);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"2_b.png"});

    const Outcome beyond =
        runSymlib({"render", path("lib.sym"), "-o", path("out"), "--element", "4"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err,
              "symlib: " + path("lib.sym") + ": there is no element 4; the library has 3\n");
}

struct NameCase {
    std::size_t index, count;
    std::string stringID; // code page 866
    const char* file;
};

const NameCase kNames[] = {
    {0, 1, cp866::fromUtf8("К155ЛА3"), "1_К155ЛА3.png"},
    {2, 12, "R", "03_R.png"},
    {99, 100, "R", "100_R.png"},
    {0, 1, "../etc/passwd", "1__._etc_passwd.png"},
    {0, 1, ".hidden", "1__hidden.png"},
    {0, 1, "a\\b:c*d?e\"f<g>h|i", "1_a_b_c_d_e_f_g_h_i.png"},
    {0, 1, "tab\there\x1b\x7f", "1_tab_here__.png"},
    {0, 1, "two words\xff", "1_two_words_.png"},
    {0, 1, "", "1.png"},
};

TEST(PictureFileName, IsSafeUtf8LedByTheIndex) {
    for (const NameCase& c : kNames)
        EXPECT_EQ(symlib::pictureFileName(c.index, c.count, c.stringID, "png"), c.file);
}

// Every cell of the sheet is the element's own picture, its type name drawn under it.
TEST_F(TempDirTest, SheetHoldsEachPictureWithItsTypeName) {
    const LibraryData library = {element("A1", 4, {in(1), out(2)}, "", "&"),
                                 element("LONGER_NAME", 6, {in(1)}, "S"), element("", 3)};
    ElementList list(buildList(library));
    std::vector<CElement*> elements;
    for (CElement* e = list.get(); e; e = e->next)
        elements.push_back(e);

    std::vector<symlib::SheetCell> cells;
    for (std::size_t i = 0; i < elements.size(); ++i)
        cells.push_back({i, symlib::pictureArea(symbolLayout(*elements[i], 10)), 0, 0, 0, 0,
                         i == 2 ? "3" : library[i].stringID});
    const symlib::SheetLayout layout = symlib::layoutSheet(cells);
    const platform::Framebuffer sheet = symlib::drawSheetPicture(layout, elements, 10);
    ASSERT_EQ(sheet.width(), layout.width);

    for (const symlib::SheetCell& c : layout.cells) {
        const platform::Framebuffer own =
            symlib::drawSymbolPicture(*elements[c.element], 10, c.area);
        for (int y = c.area.t; y <= c.area.b; ++y)
            for (int x = c.area.l; x <= c.area.r; ++x)
                ASSERT_EQ(sheet.at(c.x + x - c.area.l, c.y + y - c.area.t), own.at(x, y))
                    << "cell " << c.element << " at (" << x << ", " << y << ")";
        EXPECT_TRUE(
            screen_checks::textIs(sheet, c.labelX, c.labelY, c.label, symlib::kSheetLabelColor, 0))
            << "label of cell " << c.element;
    }
    // Cells do not overlap: the pictures and labels of neighbours are apart.
    for (std::size_t i = 1; i < layout.cells.size(); ++i) {
        const auto& a = layout.cells[i - 1];
        const auto& b = layout.cells[i];
        EXPECT_TRUE(b.x > a.x + a.area.width() - 1 || b.y > a.labelY + 7);
    }

    writeBytes(path("lib.sym"), fileOf(library));
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "--sheet", "-o", path("sheet.png")}).status, 0);
    Picture png;
    ASSERT_TRUE(readPng(path("sheet.png"), png));
    EXPECT_EQ(png.width, layout.width);
    EXPECT_EQ(png.height, layout.height);
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            ASSERT_TRUE(png.at(x, y) == platform::displayColor(sheet.at(x, y), kBkColor));
}

} // namespace

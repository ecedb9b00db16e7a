/*
 * Measures pictures and arranges the cells of the overview sheet. layoutSheet takes the widest and
 * highest content as the common cell size, picks a column count from it, and places the cells once
 * pictureSizeProblem has accepted the size of the whole sheet.
 */
#include "symlib/outputs/pictures.h"
#include "platform/language/translations.h"

#include <algorithm>
#include <cmath>

namespace symlib {

namespace {

constexpr int kSheetMargin = 8; // around the sheet and between cells
constexpr int kLabelGap = 4;    // between a symbol and its type name

} // namespace

PixelRect pictureArea(const SymbolLayout& s) {
    return grow(s.bounds, kCropMargin);
}

std::string pictureSizeProblem(long long width, long long height) {
    // The sides are tested first, so for real sizes the product is at most 2^30 when it is
    // compared.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height <= kMaxPicturePixels)
        return {};
    return _("the picture would be ") + std::to_string(width) + " x " + std::to_string(height) +
           _(" pixels, more than ") + std::to_string(kMaxPicturePixels >> 20) +
           _(" megapixels or ") + std::to_string(kMaxPictureSide) + _(" on a side");
}

SheetLayout layoutSheet(std::vector<SheetCell> cells) {
    // Without cells the sheet is just its margins, 16 by 16; going on would give the clamp below
    // an upper bound of 0 under its lower bound of 1.
    SheetLayout layout{kSheetMargin * 2, kSheetMargin * 2, {}};
    if (cells.empty())
        return layout;
    int pictureWidth = 0, pictureHeight = 0, labelWidth = 0;
    for (const SheetCell& c : cells) {
        pictureWidth = std::max(pictureWidth, c.area.width());
        pictureHeight = std::max(pictureHeight, c.area.height());
        labelWidth = std::max(labelWidth, kCharSize * int(c.label.size()));
    }
    const int cellWidth = std::max(pictureWidth, labelWidth);
    const int cellHeight = pictureHeight + kLabelGap + kCharSize;
    const long long pitchX = cellWidth + kSheetMargin, pitchY = cellHeight + kSheetMargin;
    const double n = double(cells.size());
    // Solves columns * pitchX : rows * pitchY = 4 : 3 for the columns. Twelve cells with both
    // pitches 100 give sqrt(12 * 4 / 3) = 4 columns, and so 3 rows.
    long long columns =
        std::llround(std::ceil(std::sqrt(n * double(pitchY) / double(pitchX) * 4.0 / 3.0)));
    // A single square cell would come out as 2 columns; the clamp makes it 1.
    columns = std::clamp(columns, 1LL, (long long)cells.size());
    const long long rows = ((long long)cells.size() + columns - 1) / columns;
    layout.width = kSheetMargin + columns * pitchX;
    layout.height = kSheetMargin + rows * pitchY;
    // A refused sheet keeps its size, from which the caller can word the reason, but has no cells.
    // Past this point the coordinates fit an int.
    if (!pictureSizeProblem(layout.width, layout.height).empty())
        return layout;

    for (std::size_t i = 0; i < cells.size(); ++i) {
        SheetCell& c = cells[i];
        const int cellX = kSheetMargin + int((long long)i % columns * pitchX);
        const int cellY = kSheetMargin + int((long long)i / columns * pitchY);
        // Smaller pictures are centred in the cell both ways, while labels of a row share one
        // height.
        c.x = cellX + (cellWidth - c.area.width()) / 2;
        c.y = cellY + (pictureHeight - c.area.height()) / 2;
        c.labelX = cellX + (cellWidth - kCharSize * int(c.label.size())) / 2;
        c.labelY = cellY + pictureHeight + kLabelGap;
    }
    layout.cells = std::move(cells);
    return layout;
}

} // namespace symlib

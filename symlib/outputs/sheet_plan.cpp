/*
 * Plans the overview sheet: lays out every element at the given scale, turns one whose own picture
 * would be too large into a note in leftOff, and has layoutSheet arrange the rest. Cells and
 * symbols are appended together, so both have the same index for the same element.
 */
#include "symlib/outputs/sheet_plan.h"
#include "platform/language/translations.h"

#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

// The type name under a symbol of the sheet; its number for an element without one.
std::string sheetLabel(std::size_t index, const CElement& e) {
    std::string_view name = fieldText(e.stringID);
    return name.empty() ? std::to_string(index + 1) : std::string(name);
}

} // namespace

SheetPlan planSheet(const std::vector<CElement*>& elements, int scale) {
    SheetPlan plan;
    std::vector<SheetCell> cells;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CElement& e = *elements[i];
        SymbolLayout g = symbolLayout(e, scale);
        const PixelRect area = pictureArea(g);
        if (std::string problem = pictureSizeProblem(area.width(), area.height());
            !problem.empty()) {
            plan.leftOff.push_back(elementLabel(i, fieldText(e.stringID)) +
                                   _(" left off the sheet: ") + problem);
            continue;
        }
        // `i` remains the index in the library even after elements were left off; the zeros are
        // positions for layoutSheet to fill.
        cells.push_back({i, area, 0, 0, 0, 0, sheetLabel(i, e)});
        plan.symbols.push_back(std::move(g));
    }
    plan.layout = layoutSheet(std::move(cells));
    // Repeats the check layoutSheet made, this time to keep its text: a plan with a problem has a
    // size but no cells.
    plan.problem = pictureSizeProblem(plan.layout.width, plan.layout.height);
    return plan;
}

} // namespace symlib

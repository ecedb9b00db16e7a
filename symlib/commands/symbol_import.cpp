#include "symlib/commands/symbol_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "CLIB/format/library_codec.h"
#include "platform/language/translations.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/kicad_export.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

using language::fill;

namespace {

// The view's layout at its default step, in pixels of a unit: the body three units wide,
// texts two pixels in from a field's corner, the info lines a quarter of the body apart.
constexpr Length kStep = kDefaultStep;
constexpr Length kBodyUnits = 3;
constexpr Length kTextInset = 2;
constexpr std::size_t kInfoLines = 4;

// What each kind of drop says, in the order the warnings are given.
constexpr std::array<const char*, kDroppedKinds> kDroppedText = {
    N_("fields a library does not hold dropped: "),
    N_("units, slots and body styles past the first dropped"),
    N_("graphics other than the body and the additional field dropped"),
    N_("texts other than the info lines and the additional field dropped"),
    N_("pin names dropped"),
    N_("pin numbers dropped; the pins are numbered 1..n in the order of their numbers"),
    N_("power pins dropped"),
    N_("pins other than on the left and right of the body dropped"),
    N_("pins off the grid of the body's top edge dropped"),
    N_("body drawn three units wide"),
    N_("body height rounded to whole units"),
    N_("type name cut to 19 characters"),
    N_("info lines and additional field cut to 3 characters"),
    N_("characters outside code page 866 written as '?'"),
};

using Box = ForeignSymbol::Box;
using Text = ForeignSymbol::Text;
using Pin = ForeignSymbol::Pin;

Length area(const Box& b) {
    return (b.r - b.l) * (b.t - b.b);
}

// The body: the largest rectangle, the last of equal ones (the exports write the
// additional field first); the longest of rectangles of no height.
const Box* bodyOf(const std::vector<Box>& boxes) {
    const Box* body = nullptr;
    for (const Box& b : boxes)
        if (body == nullptr || area(b) > area(*body) ||
            (area(b) == area(*body) && b.r - b.l >= body->r - body->l))
            body = &b;
    return body;
}

// The text of a field of N bytes, its cut and lost characters noted.
template <std::size_t N>
void setField(char (&field)[N], const std::string& utf8, ForeignSymbol& notes, Dropped cut) {
    bool lossless = true;
    std::string bytes = fromDisplayUtf8(utf8, &lossless);
    if (!lossless)
        notes.drop(Dropped::Characters);
    if (bytes.size() > N - 1) {
        notes.drop(cut);
        bytes.resize(N - 1);
    }
    setFieldText(field, bytes);
}

bool isWholeNumber(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long numberOf(const std::string& text) {
    long n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

} // namespace

void ForeignSymbol::dropField(const std::string& field) {
    drop(Dropped::Fields);
    // Each name once (Lepton repeats net=), and the list kept to a line.
    const std::string listed = ", " + droppedFields + ", ";
    if (droppedFields.size() < 200 && listed.find(", " + field + ", ") == std::string::npos)
        droppedFields += (droppedFields.empty() ? "" : ", ") + field;
}

SymbolImport appendSymbolElement(const ForeignSymbol& symbol, const ForeignSymbol& drawing,
                                 CElement*& last) {
    SymbolImport result;
    // What this element drops, beside what the reader found in the symbol and its drawing
    // (whose fields are its own).
    ForeignSymbol notes;
    for (std::size_t kind = 0; kind < kDroppedKinds; ++kind)
        notes.dropped[kind] =
            symbol.dropped[kind] || (Dropped(kind) != Dropped::Fields && drawing.dropped[kind]);
    const Box* body = bodyOf(drawing.boxes);
    if (body == nullptr) {
        result.refused = _("nothing rectangular, so no element");
        return result;
    }
    const Length unit = drawing.unit, pixel = unit / kStep;
    const Length height = body->t - body->b;
    Length units = (height + unit / 2) / unit;
    if (height % unit != 0)
        notes.drop(Dropped::BodyOffGrid);
    if (units > std::numeric_limits<std::int16_t>::max()) {
        result.refused =
            fill(_("a body {} units high; an element is at most {}"),
                 {std::to_string(units), std::to_string(std::numeric_limits<std::int16_t>::max())});
        return result;
    }
    if (body->r - body->l != kBodyUnits * unit)
        notes.drop(Dropped::BodyWidth);
    const std::int16_t h = std::int16_t(units);
    const Length top = body->t;

    // The texts by where they stand: over the body's width down to its info lines' reach
    // (a body of no height has its lines just below it), or over the additional field.
    const Length textsBottom = body->b - kTextInset * pixel;
    auto over = [&](const Text& t, Length l, Length r) {
        return t.x >= l && t.x < r && t.y >= textsBottom && t.y <= top;
    };
    // The first rectangle beside the body on its left, when a text stands over it (the
    // rest are other graphics: one pass over the texts, however many there are).
    const Box* ext = nullptr;
    for (const Box& b : drawing.boxes)
        if (ext == nullptr && &b != body && b.r == body->l && b.t == body->t && b.b == body->b)
            ext = &b;
    if (ext != nullptr && std::none_of(drawing.texts.begin(), drawing.texts.end(),
                                       [&](const Text& t) { return over(t, ext->l, ext->r); }))
        ext = nullptr;
    for (const Box& b : drawing.boxes)
        if (&b != body && &b != ext)
            notes.drop(Dropped::OtherGraphics);

    CElement* e = insertElement(last);
    if (e == nullptr) {
        result.noMemory = true;
        return result;
    }
    last = e;
    e->eHight = h;

    std::string typeName = symbol.typeName;
    bool nameFound = false;
    std::vector<const Text*> info;
    bool extTextFound = false;
    for (const Text& t : drawing.texts) {
        if (ext != nullptr && over(t, ext->l, ext->r) && !extTextFound) {
            setField(e->extInfo, t.utf8, notes, Dropped::TextsCut);
            extTextFound = true;
        } else if (over(t, body->l, body->r + 1)) {
            // The type name as a label over the body, longer than an info line holds, is
            // the name shown, not a line.
            if (t.utf8 != symbol.typeName || t.utf8.size() < sizeof e->eInfo[0])
                info.push_back(&t);
        } else if (symbol.nameFromText && !nameFound && t.y < textsBottom &&
                   (symbol.nameText.empty() || t.utf8 == symbol.nameText)) {
            typeName = t.utf8;
            nameFound = true;
        } else {
            notes.drop(Dropped::Texts);
        }
    }
    if (symbol.nameFromText && !nameFound && symbol.typeNameIsStandIn)
        typeName.clear();
    setField(e->stringID, typeName, notes, Dropped::NameCut);

    // Info lines: each text, from the top down, at the free line nearest to it below the
    // one before; the view puts line i at i quarters of the body (in whole pixels) below
    // its top, two pixels in.
    std::stable_sort(info.begin(), info.end(),
                     [](const Text* a, const Text* b) { return a->y > b->y; });
    const Length quarter = (Length(h) * kStep) / 4;
    std::size_t next = 0;
    for (const Text* t : info) {
        if (next == kInfoLines) {
            notes.drop(Dropped::Texts);
            continue;
        }
        std::size_t best = next;
        Length bestDistance = std::numeric_limits<Length>::max();
        for (std::size_t i = next; i < kInfoLines; ++i) {
            const Length y = top - (Length(i) * quarter + kTextInset) * pixel;
            const Length distance = y > t->y ? y - t->y : t->y - y;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        setField(e->eInfo[best], t->utf8, notes, Dropped::TextsCut);
        next = best + 1;
    }

    // Pins: the sides, then the grid, then their order by number when every one has one.
    const Length symbolLeft = ext != nullptr ? ext->l : body->l;
    struct Kept {
        std::int16_t position;
        bool input;
        const Pin* pin;
    };
    std::vector<Kept> kept;
    for (const Pin& p : drawing.pins) {
        if (p.power) {
            notes.drop(Dropped::PowerPins);
            continue;
        }
        const bool input = p.direction > 0 && p.x <= symbolLeft;
        const bool output = p.direction < 0 && p.x >= body->r;
        if (!input && !output) {
            notes.drop(Dropped::PinsOffSides);
            continue;
        }
        const Length below = top - p.y;
        if (below % unit != 0 || below / unit < std::numeric_limits<std::int16_t>::min() ||
            below / unit > std::numeric_limits<std::int16_t>::max()) {
            notes.drop(Dropped::PinsOffGrid);
            continue;
        }
        kept.push_back({std::int16_t(below / unit), input, &p});
    }
    if (std::all_of(kept.begin(), kept.end(),
                    [](const Kept& k) { return isWholeNumber(k.pin->number); }))
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
            return numberOf(a.pin->number) < numberOf(b.pin->number);
        });
    if (kept.size() > std::size_t(library_format::kMaxPins))
        kept.resize(std::size_t(library_format::kMaxPins));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Pin& p = *kept[i].pin;
        const std::string number = std::to_string(i + 1);
        if (p.number != number)
            notes.drop(Dropped::PinNumbers);
        if (!p.name.empty() && p.name != "~" && p.name != p.number)
            notes.drop(Dropped::PinNames);
    }
    if (!kept.empty()) {
        CKontact* k = appendKontacts(e, int(kept.size()));
        if (k == nullptr) {
            result.noMemory = true;
            return result;
        }
        for (const Kept& pin : kept) {
            k->IsInput = pin.input ? TRUE : FALSE;
            k->kHight = pin.position;
            k = k->next;
        }
        e->curKont = e->firstKont;
    }
    e->kNum = std::int16_t(kept.size());

    // The fields dropped, less a description that the info lines say whole.
    std::string fields = symbol.droppedFields;
    if (!symbol.descriptionField.empty() && symbol.description == infoDescription(*e)) {
        const std::string listed = ", " + fields + ", ";
        const std::size_t at = listed.find(", " + symbol.descriptionField + ", ");
        if (at != std::string::npos) {
            const std::string rest =
                listed.substr(0, at) + listed.substr(at + symbol.descriptionField.size() + 2);
            fields = rest.size() > 4 ? rest.substr(2, rest.size() - 4) : std::string();
        }
        if (fields.empty())
            notes.dropped[std::size_t(Dropped::Fields)] = false;
    }
    for (std::size_t kind = 0; kind < kDroppedKinds; ++kind)
        if (notes.dropped[kind])
            result.warnings.push_back(_(kDroppedText[kind]) +
                                      (Dropped(kind) == Dropped::Fields ? fields : std::string()));
    return result;
}

} // namespace symlib

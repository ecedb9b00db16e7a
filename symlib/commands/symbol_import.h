#pragma once
// A symbol of a schematic tool's library, as the reader of its file found it, made into an
// element: the reverse of the exports' layout (see kicad_export.h and lepton_export.h).
//
// The body is the largest rectangle, its height in grid units the element's; a rectangle on
// its left of the same height holding a text is the additional field. Pins whose connecting
// end lies left of the symbol and point into it are inputs, right of the body and pointing
// into it outputs, each at its grid position below the body's top edge. Texts over the body
// become the info lines, by where they stand in the body as the view places the four lines;
// the one over the additional field its text. What an element cannot hold is dropped, and
// said once for the symbol and each kind of thing dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CLIB/records/element.h"

namespace symlib {

// A length in the file's own units (nanometres, mils), Y pointing up.
using Length = std::int64_t;

// The kinds of things a library cannot hold, each warned of once for a symbol.
enum class Dropped : std::uint8_t {
    Fields,        // properties or attributes other than the name
    Units,         // units, slots and alternative body styles past the first
    OtherGraphics, // lines, circles, arcs, pictures, rectangles besides the body
    Texts,         // texts outside the info lines and the additional field
    PinNames,
    PinNumbers,   // numbers other than 1..n in the pins' order
    PowerPins,    // power inputs and outputs
    PinsOffSides, // pins not on the left or right of the body, pointing into it
    PinsOffGrid,  // pins between grid positions, or farther than an element reaches
    BodyWidth,    // a body other than three units wide
    BodyOffGrid,  // a body height between whole units
    NameCut,      // a type name of more than 19 characters
    TextsCut,     // an info line or additional field of more than 3 characters
    Characters,   // characters outside code page 866
};
inline constexpr std::size_t kDroppedKinds = std::size_t(Dropped::Characters) + 1;

struct ForeignSymbol {
    std::string name; // as its file names it, for messages and for picking it
    std::size_t line; // where it starts in its file, from 1
    Length unit;      // a grid unit in the file's lengths

    std::string typeName; // UTF-8, as the tools read the symbol's own name field
    // Where the type name may come from a text instead, as the exports write it when the
    // name field cannot hold it: "~" for a text "~" (a KiCad Value of "~" reads as empty),
    // "" for any text below the body (Lepton's visible name).
    bool nameFromText = false;
    std::string nameText;
    // With nameFromText and no such text, the type name is empty (Lepton's device= stands
    // in for an empty name).
    bool typeNameIsStandIn = false;

    struct Box {
        Length l, b, r, t; // l <= r, b <= t
    };
    struct Text {
        Length x, y; // the top left corner of its first character
        std::string utf8;
    };
    struct Pin {
        Length x, y;   // the end that connects
        int direction; // 1: pointing right, into a body on its right; -1: left; 0: neither
        bool power;
        std::string name, number;
    };
    std::vector<Box> boxes;
    std::vector<Text> texts;
    std::vector<Pin> pins;

    // A description the exports make of the info lines (KiCad's ki_description): a field
    // dropped only when it says more than they do.
    std::string description;
    std::string descriptionField; // its name, listed among the dropped fields

    bool dropped[kDroppedKinds] = {};
    std::string droppedFields; // the names of the fields dropped, ", "-separated
    void drop(Dropped kind) { dropped[std::size_t(kind)] = true; }
    void dropField(const std::string& field);
};

// What turning a symbol into an element gave.
struct SymbolImport {
    std::string refused;               // why no element could be made; "" when one was
    std::vector<std::string> warnings; // what was dropped, one sentence a kind
    bool noMemory = false;
};

// Appends the element made of `symbol` to the list whose last element is `last` (a new
// list when null), drawn by `drawing` (the symbol itself, or the one it extends), and sets
// `last` to it. Refused, nothing appended, when the symbol has no rectangle.
SymbolImport appendSymbolElement(const ForeignSymbol& symbol, const ForeignSymbol& drawing,
                                 CElement*& last);

} // namespace symlib

// symlib find, merge and pick: an element found by its type name, libraries put together,
// and a library of some of another's elements.

#include <locale.h>
#include <regex.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>
#include <unordered_map>

#include "CLIB/format/library_codec.h"
#include "CLIB/records/element_search.h"
#include "platform/draw/cp866.h"
#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/element_match.h"
#include "symlib/commands/list_command.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

using language::fill;

namespace {

using library_format::kMaxElements;

// The elements the library is to hold, in order: written unless there are none or more
// than a library holds.
int writeElements(const std::string& command, const std::vector<const CElement*>& elements,
                  const std::string& output, std::ostream& out, std::ostream& err) {
    // Both limits are checked before anything is encoded or written, so a refused command leaves
    // its output as it was.
    if (elements.empty()) {
        err << "symlib: " << command << ": "
            << _("no element is left, and a library holds at least one") << "\n";
        return kExitError;
    }
    if (elements.size() > kMaxElements) {
        err << "symlib: " << command << ": "
            << fill(_("{} elements, more than the {} a library holds; nothing written"),
                    {std::to_string(elements.size()), std::to_string(kMaxElements)})
            << "\n";
        return kExitError;
    }
    return writeOutput(output, encodeElements(elements), out, err) ? kExitOk : kExitError;
}

} // namespace

namespace {

// An extended regular expression of the C library, which matches in time polynomial in the
// name whatever the expression (a backtracking matcher takes exponential time on such as
// (a|aa)*c), under the C locale: a character a byte, as code page 866 has them.
class Expression {
  public:
    // When newlocale fails c_ stays 0, which compile() turns into its answer; no expression is
    // then compiled and the destructor frees nothing.
    Expression() : c_(newlocale(LC_ALL_MASK, "C", locale_t(0))) {}
    ~Expression() {
        // Only a compiled expression may be given to regfree, and it has to go before the locale,
        // which inC still switches to.
        if (compiled_)
            inC([&] { regfree(&regex_); });
        if (c_ != locale_t(0))
            freelocale(c_);
    }
    // A copy would free the same expression and the same locale twice.
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // "" when `pattern` compiles, else why not.
    std::string compile(const std::string& pattern) {
        if (c_ == locale_t(0))
            return std::strerror(errno);
        int error = 0;
        inC([&] { error = regcomp(&regex_, pattern.c_str(), REG_EXTENDED | REG_NOSUB); });
        if (error == 0) {
            compiled_ = true;
            return {};
        }
        char reason[256];
        // regerror cuts a long message to the buffer and ends it with a zero, so `reason` can be
        // returned as a string.
        inC([&] { regerror(error, &regex_, reason, sizeof reason); });
        return reason;
    }
    // Only after compile() has returned "". The match may lie anywhere in the text unless the
    // expression has anchors; where it lies is not asked for, which is why REG_NOSUB is enough.
    bool found(const std::string& text) {
        bool match = false;
        inC([&] { match = regexec(&regex_, text.c_str(), 0, nullptr, 0) == 0; });
        return match;
    }

  private:
    // uselocale changes the locale of the calling thread alone, and the previous one is put back
    // right after the work. `work` must not throw, or the thread would stay in the C locale.
    template <typename F> void inC(F work) {
        const locale_t previous = uselocale(c_);
        work();
        uselocale(previous);
    }
    locale_t c_;
    regex_t regex_{};
    bool compiled_ = false;
};

} // namespace

int runFind(const FindOptions& options, std::ostream& out, std::ostream& err) {
    // Cleared when the text has characters that code page 866 lacks. With an expression that is a
    // usage error; with plain text it only means that no name can contain it, so nothing is found.
    bool lossless = true;
    const std::string text = lowerCaseCp866(cp866::fromUtf8(options.text, &lossless));
    Expression expression;
    // Compiled before the library is opened, so a wrong expression is reported whatever state the
    // library is in.
    if (options.regex) {
        if (!lossless)
            return usageError(err,
                              _("find: the expression holds characters that no type name can"));
        // The names and the expression in code page 866, both in small letters.
        if (const std::string problem = expression.compile(text); !problem.empty())
            return usageError(err, fill(_("find: '{}' is not an extended regular expression: {}"),
                                        {shortUtf8(options.text), problem}));
    }
    LoadedLibrary library;
    if (!openLibrary(options.library, library, err))
        return kExitError;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < library.elements.size(); ++i) {
        const CElement& element = *library.elements[i];
        if (options.regex ? expression.found(lowerCaseCp866(fieldText(element.stringID)))
                          : lossless && nameContains(element, text))
            found.push_back(i);
    }
    const std::string rows = found.empty() ? "" : listText(library.elements, found, false);
    // Called even when there are no rows, and a failed write outranks the result: the caller gets
    // kExitError and not the status for found or not found.
    if (!writeToStandardOutput(out, rows, err))
        return kExitError;
    return found.empty() ? kExitDifferent : kExitOk;
}

int runMerge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
    // `taken` and `seen` hold pointers to elements of these libraries, so all of them stay loaded
    // until writeElements has returned.
    std::vector<LoadedLibrary> libraries(options.libraries.size());
    std::vector<const CElement*> taken;
    // Each hash with the elements taken of it, to find an equal one at once.
    std::unordered_multimap<std::uint64_t, const CElement*> seen;
    std::size_t leftOut = 0;
    for (std::size_t k = 0; k < libraries.size(); ++k) {
        if (!openLibrary(options.libraries[k], libraries[k], err))
            return kExitError;
        for (const CElement* e : libraries[k].elements) {
            if (options.unique) {
                const std::uint64_t hash = elementHash(*e);
                // The hash only narrows the search; sameElement decides. Different elements may
                // share a hash, hence a multimap and a walk over the whole range.
                const auto [from, to] = seen.equal_range(hash);
                bool equal = false;
                for (auto it = from; it != to && !equal; ++it)
                    equal = sameElement(*it->second, *e);
                // The first of several equal elements stays, also within one library: A, B
                // followed by B, C gives A, B, C with one left out.
                if (equal) {
                    ++leftOut;
                    continue;
                }
                seen.emplace(hash, e);
            }
            taken.push_back(e);
        }
    }
    // Goes to `err`, because `out` may be carrying the merged library itself.
    if (options.unique)
        err << "symlib: merge: "
            << language::counted("left out {} element equal to one before it",
                                 "left out {} elements equal to ones before them", leftOut)
            << "\n";
    return writeElements("merge", taken, options.output, out, err);
}

namespace {

// The elements (from 0) that `list` names in a library of `count`: numbers from 1 and
// ranges "7-9" or "20-" (to the end), separated by commas, in the order given; "" when the
// list names them all, else what is wrong with it.
std::string readElementList(std::string_view list, std::size_t count,
                            std::vector<std::size_t>& elements) {
    if (list.empty())
        return _("the list names no element; give numbers and ranges such as 3,7-9,20-");
    // Reads one number from 1 to `count` and gives it back counted from 0; the answer is "" or
    // what is wrong.
    auto number = [&](std::string_view text, std::size_t& value) -> std::string {
        std::uint64_t n = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (text.empty() || stop != text.data() + text.size() ||
            (error != std::errc() && error != std::errc::result_out_of_range))
            return fill(_("'{}' is not an element number or a range such as 7-9"),
                        {shortUtf8(text)});
        // A number too large for 64 bits leaves n at 0, so the error has to be tested too, or it
        // would be called 0 and not an element the library lacks.
        if (error == std::errc() && n == 0)
            return _("0 is not an element number; elements are numbered from 1");
        if (error == std::errc::result_out_of_range || n > count)
            return fill(_("there is no element {}: the library has {}"),
                        {shortUtf8(text), std::to_string(count)});
        value = std::size_t(n - 1);
        return {};
    };
    // Runs with start equal to the size as well, so that the empty item after a last comma, as in
    // "3,", is seen and refused. After the last item start is one past the size.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos)
            comma = list.size();
        const std::string_view item = list.substr(start, comma - start);
        // Without a dash the whole item is the first number. "-5" fails for its empty first
        // number, "7-9-10" because "9-10" is not a number.
        const std::size_t dash = item.find('-');
        std::size_t first = 0, last = 0;
        std::string problem = number(item.substr(0, dash), first);
        if (problem.empty() && dash == std::string_view::npos)
            last = first;
        else if (problem.empty() && dash + 1 == item.size())
            last = count - 1;
        else if (problem.empty())
            problem = number(item.substr(dash + 1), last);
        if (!problem.empty())
            return problem;
        // Both are counted from 0 here. For "9-7" they are 8 and 6, and the message suggests 7-9.
        if (last < first)
            return fill(_("{}: a range runs upwards, as {}-{}"),
                        {item, std::to_string(last + 1), std::to_string(first + 1)});
        // Checked before the range is added, so a list such as "1-,1-,1-" cannot grow the vector
        // beyond the limit. Repeats are allowed and count each time.
        if (elements.size() + (last - first + 1) > kMaxElements)
            return fill(_("the list names more than the {} elements a library holds"),
                        {std::to_string(kMaxElements)});
        for (std::size_t i = first; i <= last; ++i)
            elements.push_back(i);
        start = comma + 1;
    }
    return {};
}

} // namespace

int runPick(const PickOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    if (!openLibrary(options.library, library, err))
        return kExitError;
    std::vector<std::size_t> named;
    // The list can be read only once the library is open, since open ranges and the check of each
    // number need its size.
    if (const std::string problem = readElementList(options.list, library.elements.size(), named);
        !problem.empty())
        return usageError(err, "pick: " + problem);
    std::vector<const CElement*> picked;
    if (options.except) {
        // Marking makes the order and repeats of the list irrelevant: what is left comes in
        // library order. Of five elements, "4-,2" leaves 1 and 3 here, while without `except` it
        // picks 4, 5, 2 in that order.
        std::vector<bool> left(library.elements.size(), true);
        for (std::size_t i : named)
            left[i] = false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i])
                picked.push_back(library.elements[i]);
    } else {
        for (std::size_t i : named)
            picked.push_back(library.elements[i]);
    }
    return writeElements("pick", picked, options.output, out, err);
}

} // namespace symlib

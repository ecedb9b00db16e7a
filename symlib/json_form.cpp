#include "symlib/json_form.h"

#include <cstdio>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "CLIB/library_codec.h"
#include "platform/cp866.h"
#include "symlib/text_display.h"

namespace symlib {

namespace {

using nlohmann::json;

constexpr const char* kFormatName = "symlib library";
constexpr int kFormatVersion = 1;
constexpr std::size_t kMaxElements = std::size_t(library_format::kMaxCount) + 1;

// The fields of an element record and of a pin, as the JSON form names them.
constexpr const char* kElementKeys[] = {"stringID", "eHight", "eInfo", "kNum", "pins", "extInfo"};
constexpr const char* kPinKeys[] = {"IsInput", "kHight"};
constexpr const char* kTopKeys[] = {"format", "version", "elements"};

std::string quoted(std::string_view cp866Bytes) {
    return json(cp866::toUtf8(cp866Bytes)).dump();
}

// --- writing ----------------------------------------------------------------------------

void writeElement(std::string& out, const CElement& e) {
    out += "    {\n      \"stringID\": " + quoted(fieldText(e.stringID)) + ",\n";
    out += "      \"eHight\": " + std::to_string(e.eHight) + ",\n";
    out += "      \"eInfo\": [";
    for (int i = 0; i < 4; ++i)
        out += (i ? ", " : "") + quoted(fieldText(e.eInfo[i]));
    out += "],\n      \"kNum\": " + std::to_string(e.kNum) + ",\n      \"pins\": [";
    int pins = 0;
    for (const CKontact* k = e.firstKont; k != nullptr && pins < e.kNum; k = k->next, ++pins)
        out += std::string(pins ? "," : "") +
               "\n        {\"IsInput\": " + std::to_string(storedIsInput(*k)) +
               ", \"kHight\": " + std::to_string(k->kHight) + "}";
    out += pins ? "\n      ],\n" : "],\n";
    out += "      \"extInfo\": " + quoted(fieldText(e.extInfo)) + "\n    }";
}

// --- reading ----------------------------------------------------------------------------

struct Faults {
    std::vector<std::string> list;
    std::size_t more = 0;
    void add(const std::string& path, const std::string& what) {
        if (list.size() < kMaxFaultsListed)
            list.push_back(path + ": " + what);
        else
            ++more;
    }
};

// Keys given twice, which the JSON reader would otherwise settle silently by taking the
// last: found by a second, event-driven pass over the text, with the repeated key's path.
struct DuplicateKeys {
    struct Frame {
        bool array;
        std::size_t index = 0;
        std::string key;
        std::set<std::string> keys;
    };
    std::vector<Frame> stack;
    Faults* faults;

    std::string path() const {
        std::string p = "$";
        for (const Frame& f : stack) {
            if (f.array) {
                p += '[';
                p += std::to_string(f.index);
                p += ']';
            } else {
                p += '.';
                p += f.key;
            }
        }
        return p;
    }
    bool value() {
        if (!stack.empty() && stack.back().array)
            ++stack.back().index;
        return true;
    }
    bool open(bool array) {
        stack.push_back(Frame{array, 0, {}, {}});
        return true;
    }
    bool close() {
        stack.pop_back();
        return value();
    }

    // The event interface of the JSON reader.
    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& key) {
        stack.back().key = key;
        if (!stack.back().keys.insert(key).second)
            faults->add(path(), "given twice");
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }
};

template <std::size_t N>
void unknownKeys(const json& object, const char* const (&known)[N], const std::string& path,
                 Faults& faults) {
    for (const auto& [key, value] : object.items()) {
        bool found = false;
        for (const char* k : known)
            found = found || key == k;
        if (!found)
            faults.add(path + "." + key, "unknown field");
    }
}

const json* member(const json& object, const char* key, const std::string& path, Faults& faults) {
    const auto it = object.find(key);
    if (it == object.end()) {
        faults.add(path + "." + key, "missing");
        return nullptr;
    }
    return &*it;
}

bool readInt16(const json& value, const std::string& path, Faults& faults, std::int16_t& out) {
    if (!value.is_number_integer()) {
        faults.add(path, "expected an integer, found " + value.dump());
        return false;
    }
    const bool tooLarge = value.is_number_unsigned() ? value.get<std::uint64_t>() > 32767
                                                     : value.get<std::int64_t>() > 32767;
    if (tooLarge || (!value.is_number_unsigned() && value.get<std::int64_t>() < -32768)) {
        faults.add(path, value.dump() + " is outside the 16-bit range -32768..32767");
        return false;
    }
    out = std::int16_t(value.get<std::int64_t>());
    return true;
}

std::string codePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// A text for a field of N bytes: code page 866 characters, at most N - 1 of them, no NUL.
template <std::size_t N>
bool readText(const json& value, const std::string& path, Faults& faults, char (&out)[N]) {
    if (!value.is_string()) {
        faults.add(path, "expected a string, found " + value.dump());
        return false;
    }
    const std::string& utf8 = value.get_ref<const std::string&>();
    std::string bytes;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = cp866::decodeUtf8(utf8, pos);
        const int byte = cp866::fromUnicode(c);
        if (c == 0) {
            faults.add(path, "holds a NUL character (\\u0000), which would end the text");
            return false;
        }
        if (byte < 0) {
            faults.add(path, "character \"" + utf8.substr(start, pos - start) + "\" (" +
                                 codePoint(c) + ") is not in code page 866");
            return false;
        }
        bytes += char(byte);
    }
    if (bytes.size() > N - 1) {
        faults.add(path, std::to_string(bytes.size()) + " characters, the field holds at most " +
                             std::to_string(N - 1));
        return false;
    }
    std::memset(out, 0, N);
    std::memcpy(out, bytes.data(), bytes.size());
    return true;
}

void readPins(const json& pins, const std::string& path, std::int16_t kNum, CElement& e,
              Faults& faults) {
    if (!pins.is_array()) {
        faults.add(path, "expected an array of pins, found " + pins.dump());
        return;
    }
    const std::size_t wanted = kNum > 0 ? std::size_t(kNum) : 0;
    if (pins.size() != wanted) {
        faults.add(path,
                   kNum > 0
                       ? std::to_string(pins.size()) + " pins, but kNum is " + std::to_string(kNum)
                       : "kNum is " + std::to_string(kNum) + ", so the element has no pins, but " +
                             std::to_string(pins.size()) + " are given");
        return;
    }
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const json& p = pins[i];
        const std::string at = path + "[" + std::to_string(i) + "]";
        if (!p.is_object()) {
            faults.add(at, "expected a pin {\"IsInput\": 1, \"kHight\": 0}, found " + p.dump());
            continue;
        }
        unknownKeys(p, kPinKeys, at, faults);
        std::int16_t isInput = 0, kHight = 0;
        const json* v = member(p, "IsInput", at, faults);
        const bool okInput = v && readInt16(*v, at + ".IsInput", faults, isInput);
        v = member(p, "kHight", at, faults);
        const bool okHight = v && readInt16(*v, at + ".kHight", faults, kHight);
        if (!okInput || !okHight)
            continue;
        CKontact* k = appendKontact(&e);
        if (k == nullptr) {
            faults.add(at, "out of memory");
            return;
        }
        k->IsInput = BOOL(isInput);
        k->kHight = kHight;
    }
    e.curKont = e.firstKont;
}

void readElement(const json& item, const std::string& path, CElement& e, Faults& faults) {
    if (!item.is_object()) {
        faults.add(path, "expected an element object, found " + item.dump());
        return;
    }
    unknownKeys(item, kElementKeys, path, faults);
    if (const json* v = member(item, "stringID", path, faults))
        readText(*v, path + ".stringID", faults, e.stringID);
    if (const json* v = member(item, "eHight", path, faults))
        readInt16(*v, path + ".eHight", faults, e.eHight);
    if (const json* v = member(item, "eInfo", path, faults)) {
        if (!v->is_array() || v->size() != 4)
            faults.add(path + ".eInfo", "expected an array of 4 strings, found " + v->dump());
        else
            for (std::size_t i = 0; i < 4; ++i)
                readText((*v)[i], path + ".eInfo[" + std::to_string(i) + "]", faults, e.eInfo[i]);
    }
    const json* kNum = member(item, "kNum", path, faults);
    const bool kNumRead = kNum && readInt16(*kNum, path + ".kNum", faults, e.kNum);
    if (const json* v = member(item, "pins", path, faults); v && kNumRead)
        readPins(*v, path + ".pins", e.kNum, e, faults);
    if (const json* v = member(item, "extInfo", path, faults))
        readText(*v, path + ".extInfo", faults, e.extInfo);
}

std::string withoutExceptionName(const std::string& what) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    const std::size_t end = what.find("] ");
    return end == std::string::npos ? what : what.substr(end + 2);
}

} // namespace

std::string libraryJson(const std::vector<CElement*>& elements, Progress* progress) {
    std::string out = "{\n  \"format\": \"" + std::string(kFormatName) +
                      "\",\n  \"version\": " + std::to_string(kFormatVersion) +
                      ",\n  \"elements\": [";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out += i ? ",\n" : "\n";
        writeElement(out, *elements[i]);
        if (progress)
            advanceProgress(*progress, i + 1);
    }
    out += elements.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

JsonLibrary readLibraryJson(std::string_view text) {
    JsonLibrary result;
    Faults faults;
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        result.faults.push_back(withoutExceptionName(e.what()));
        return result;
    }
    DuplicateKeys duplicates{{}, &faults};
    json::sax_parse(text.begin(), text.end(), &duplicates);

    if (!root.is_object()) {
        faults.add("$",
                   "expected an object with \"elements\", found " + std::string(root.type_name()));
    } else {
        unknownKeys(root, kTopKeys, "$", faults);
        if (auto it = root.find("format"); it != root.end() && *it != kFormatName)
            faults.add("$.format",
                       "expected \"" + std::string(kFormatName) + "\", found " + it->dump());
        if (auto it = root.find("version"); it != root.end() && *it != kFormatVersion)
            faults.add("$.version", "expected " + std::to_string(kFormatVersion) + ", found " +
                                        it->dump() + "; this symlib reads version 1");
        const json* elements = member(root, "elements", "$", faults);
        if (elements && !elements->is_array()) {
            faults.add("$.elements", "expected an array of elements, found " +
                                         std::string(elements->type_name()));
        } else if (elements && elements->empty()) {
            faults.add("$.elements", "empty; a library holds at least one element");
        } else if (elements && elements->size() > kMaxElements) {
            faults.add("$.elements", std::to_string(elements->size()) +
                                         " elements, a library holds at most " +
                                         std::to_string(kMaxElements));
        } else if (elements) {
            CElement* last = nullptr;
            for (std::size_t i = 0; i < elements->size(); ++i) {
                last = insertElement(last);
                if (last == nullptr) {
                    faults.add("$.elements[" + std::to_string(i) + "]", "out of memory");
                    break;
                }
                if (!result.list)
                    result.list.reset(last);
                readElement((*elements)[i], "$.elements[" + std::to_string(i) + "]", *last, faults);
            }
        }
    }
    result.faults = std::move(faults.list);
    if (faults.more > 0)
        result.faults.push_back("... and " + std::to_string(faults.more) + " more");
    if (!result.faults.empty())
        result.list.reset();
    return result;
}

} // namespace symlib

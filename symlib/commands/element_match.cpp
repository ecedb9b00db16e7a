/*
 * Decides which elements of two libraries correspond, using field hashes to find candidates and an
 * exact comparison to confirm them. Because each pair is confirmed, a hash collision cannot create
 * a false one. The pairing trims equal ends off a range, splits the rest at keys found once on
 * both sides, and queues the ranges between those anchors until none is left. elementHash must
 * read no field that sameElement ignores, or equal elements could get different keys and go
 * unpaired.
 */
#include "symlib/commands/element_match.h"

#include <algorithm>
#include <unordered_map>

#include "symlib/outputs/library_io.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

// FNV-1a, 64 bits.
struct Hasher {
    std::uint64_t value = 14695981039346656037ull;
    void add(std::string_view bytes) {
        for (char c : bytes)
            byte(std::uint8_t(c));
        // A zero closes each text, so that "AB" followed by "C" does not hash like "A" followed by
        // "BC".
        byte(0);
    }
    void add(std::int16_t number) {
        // Low byte first, whatever the machine's byte order: -2 adds 0xFE, then 0xFF.
        byte(std::uint8_t(number & 0xFF));
        byte(std::uint8_t(std::uint16_t(number) >> 8));
    }
    void byte(std::uint8_t b) {
        value ^= b;
        value *= 1099511628211ull;
    }
};

// Half-open on both sides: aLo is in the range, aHi is not.
struct Range {
    std::size_t aLo, aHi, bLo, bHi;
};

// Positions on the b side of the longest increasing run of `bs`, which lists them in the
// order of their a side (patience sorting).
std::vector<std::size_t> longestIncreasing(const std::vector<std::size_t>& bs) {
    // For bs = 3, 1, 2 the 1 replaces the 3 as the best run of length one, then 2 extends it:
    // tails ends as indices 1, 2.
    std::vector<std::size_t> tails; // index into bs of the smallest tail of each length
    std::vector<std::size_t> before(bs.size());
    for (std::size_t i = 0; i < bs.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), bs[i],
                                         [&](std::size_t t, std::size_t b) { return bs[t] < b; });
        // Links to the run that i extends. This is read before push_back, which may invalidate
        // `at`.
        before[i] = at == tails.begin() ? SIZE_MAX : *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    // Follows the links back from the end of the longest run, then reverses them. The values are
    // indices into bs, which pairInOrder uses on `unique`.
    std::vector<std::size_t> run;
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

bool sameElement(const CElement& a, const CElement& b) {
    if (fieldText(a.stringID) != fieldText(b.stringID) || a.eHight != b.eHight ||
        fieldText(a.extInfo) != fieldText(b.extInfo))
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (fieldText(a.eInfo[i]) != fieldText(b.eInfo[i]))
            return false;
    const NumberedPins pa = numberedPins(a), pb = numberedPins(b);
    auto ia = pa.begin(), ib = pb.begin();
    // Compares the stored IsInput value, not the side it stands for, as elementHash does; 7 and 1
    // are therefore different.
    for (; ia != pa.end() && ib != pb.end(); ++ia, ++ib)
        if (storedIsInput(*ia) != storedIsInput(*ib) || (*ia).kHight != (*ib).kHight)
            return false;
    // One pin list may be the beginning of the other, so both must have ended.
    return !(ia != pa.end()) && !(ib != pb.end());
}

std::uint64_t elementHash(const CElement& e) {
    Hasher h;
    h.add(fieldText(e.stringID));
    h.add(e.eHight);
    for (const auto& line : e.eInfo)
        h.add(fieldText(line));
    for (const CKontact& k : numberedPins(e)) {
        h.add(storedIsInput(k));
        h.add(k.kHight);
    }
    h.add(fieldText(e.extInfo));
    return h.value;
}

std::uint64_t nameHash(const CElement& e) {
    Hasher h;
    h.add(fieldText(e.stringID));
    return h.value;
}

std::vector<Pairing> pairInOrder(std::span<const std::uint64_t> keyA,
                                 std::span<const std::uint64_t> keyB,
                                 const std::function<bool(std::size_t, std::size_t)>& equal) {
    std::vector<Pairing> pairs;
    // Ranges still to pair, worked through without recursion: a pairing may nest as deep as
    // the libraries are long.
    std::vector<Range> work{{0, keyA.size(), 0, keyB.size()}};
    while (!work.empty()) {
        Range r = work.back();
        work.pop_back();
        while (r.aLo < r.aHi && r.bLo < r.bHi && equal(r.aLo, r.bLo))
            pairs.push_back({r.aLo++, r.bLo++});
        while (r.aLo < r.aHi && r.bLo < r.bHi && equal(r.aHi - 1, r.bHi - 1))
            pairs.push_back({--r.aHi, --r.bHi});
        // Covers empty ranges too, so neighbouring anchors can be queued without a test.
        if (r.aLo == r.aHi || r.bLo == r.bHi)
            continue;

        struct Seen {
            std::size_t inA = 0, inB = 0, atA = 0, atB = 0;
        };
        std::unordered_map<std::uint64_t, Seen> seen;
        seen.reserve((r.aHi - r.aLo) + (r.bHi - r.bLo));
        for (std::size_t i = r.aLo; i < r.aHi; ++i) {
            // The position kept is the last one seen, which identifies the element only when its
            // count is 1.
            Seen& s = seen[keyA[i]];
            ++s.inA;
            s.atA = i;
        }
        for (std::size_t j = r.bLo; j < r.bHi; ++j) {
            Seen& s = seen[keyB[j]];
            ++s.inB;
            s.atB = j;
        }
        std::vector<Pairing> unique;
        for (std::size_t i = r.aLo; i < r.aHi; ++i) {
            const Seen& s = seen[keyA[i]];
            // The hashes may agree by chance, so the elements themselves are compared before they
            // serve as an anchor.
            if (s.inA == 1 && s.inB == 1 && equal(i, s.atB))
                unique.push_back({i, s.atB});
        }
        if (unique.empty()) {
            // No anchor: each takes the first equal one after the last paired.
            std::unordered_map<std::uint64_t, std::vector<std::size_t>> where;
            // Positions are appended in increasing order, as the binary search below needs.
            for (std::size_t j = r.bLo; j < r.bHi; ++j)
                where[keyB[j]].push_back(j);
            // Moves past each b position taken, which keeps the pairs from crossing. With keys X,
            // X, Y, Y against Y, Y, X, X, the X's take 2 and 3, and the Y's find nothing left.
            std::size_t next = r.bLo;
            for (std::size_t i = r.aLo; i < r.aHi && next < r.bHi; ++i) {
                const auto found = where.find(keyA[i]);
                if (found == where.end())
                    continue;
                const std::vector<std::size_t>& js = found->second;
                for (auto j = std::lower_bound(js.begin(), js.end(), next); j != js.end(); ++j)
                    if (equal(i, *j)) {
                        pairs.push_back({i, *j});
                        next = *j + 1;
                        break;
                    }
            }
            continue;
        }
        std::vector<std::size_t> bs;
        for (const Pairing& p : unique)
            bs.push_back(p.b);
        std::size_t aFrom = r.aLo, bFrom = r.bLo;
        // Anchors may cross; those outside the longest increasing run are dropped as anchors and
        // stay in the ranges between, to be tried again there.
        for (std::size_t k : longestIncreasing(bs)) {
            const Pairing p = unique[k];
            work.push_back({aFrom, p.a, bFrom, p.b});
            pairs.push_back(p);
            aFrom = p.a + 1;
            bFrom = p.b + 1;
        }
        work.push_back({aFrom, r.aHi, bFrom, r.bHi});
    }
    // Pairs were gathered from both ends and from ranges in any order. They do not cross, so
    // sorting by a puts b in increasing order as well.
    std::sort(pairs.begin(), pairs.end(), [](Pairing x, Pairing y) { return x.a < y.a; });
    return pairs;
}

} // namespace symlib

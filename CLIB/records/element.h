#pragma once
// The library being edited: a doubly linked list of elements, each owning a doubly linked
// list of its pins. Plain records; the list operations below are shared by the editor,
// the entry dialog and the library file.
//
// The elements and pins of one list live in one arena that the list owns: making a node is
// a pointer bump, and freeing the list is one release, however many nodes it holds. Every
// element and pin therefore comes from these calls, never from new or a variable.

#include <cstddef>
#include <cstdint>

enum BOOL : std::int16_t { FALSE = 0, TRUE = 1 };

struct CElement {
    struct CKontact {
        BOOL IsInput;        // TRUE: input, drawn on the left; otherwise an output
        std::int16_t kHight; // grid units down from the top edge of the body
        CKontact* next;
        CKontact* prev;
    };

    char stringID[20];   // type name, up to 19 characters
    std::int16_t eHight; // body height in grid units
    char eInfo[4][4];    // four info lines inside the body, up to 3 characters each
    std::int16_t kNum;   // number of pins (the list holds none when 0 or less)
    CKontact* curKont;   // cursor into the pins while they are built, drawn or written
    CKontact* firstKont; // first pin, nullptr when there is none
    char extInfo[4];     // additional field, up to 3 characters; empty: no field
    CElement* next;
    CElement* prev;
};

using CKontact = CElement::CKontact;

// The pins an element has, numbered from 1: the first kNum of its list, fewer when the list
// is shorter, none when kNum is 0 or less; walked as `for (const CKontact& k : numberedPins(e))`.
class NumberedPins {
  public:
    class Iterator {
      public:
        Iterator(const CKontact* k, int left) : k_(left > 0 ? k : nullptr), left_(left) {}
        const CKontact& operator*() const { return *k_; }
        Iterator& operator++() {
            k_ = --left_ > 0 ? k_->next : nullptr;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return k_ != other.k_; }

      private:
        const CKontact* k_;
        int left_;
    };
    explicit NumberedPins(const CElement& e) : first_(e.firstKont), count_(e.kNum) {}
    Iterator begin() const { return {first_, count_}; }
    Iterator end() const { return {nullptr, 0}; }

  private:
    const CKontact* first_;
    int count_;
};
inline NumberedPins numberedPins(const CElement& e) {
    return NumberedPins(e);
}

// Appends a new element at the end of the list holding e (a new list, with an arena of its
// own, when e is null) and returns it. Its texts are empty and its numbers 0. nullptr, the
// list unchanged, when memory runs out.
CElement* insertElement(CElement* e);
// Starts a new list as insertElement(nullptr) does, its arena sized at once for `bytes` of
// nodes (see listBytes), so that building a list of known size asks the system once.
CElement* newElementList(std::size_t bytes);
// Frees the whole list reachable from e, pins included, in one release of its arena;
// returns nullptr.
CElement* deleteEInfo(CElement* e);
// Appends a pin behind the last pin of e; curKont then points to it. Links only: the caller
// fills IsInput and kHight. nullptr, the pins unchanged, when memory runs out.
CKontact* appendKontact(CElement* e);
// Appends n pins behind the last pin of e at once, side by side in memory, and returns the
// first of them; curKont then points to the last. Their values are 0 (outputs at the top).
// nullptr, the pins unchanged, when n is below 1 or memory runs out.
CKontact* appendKontacts(CElement* e, int n);
// Unlinks every pin of e and leaves firstKont and curKont null. Their memory returns when
// the list is freed; until then it is marked unusable for AddressSanitizer.
void deleteKontacts(CElement* e);

// Gives `to` the data of `from`: its texts and numbers, and pins of the same sides and
// positions in place of its own. `to` and `from` may lie in different lists. FALSE, `to`
// unchanged, when memory runs out.
BOOL copyElementData(CElement* to, const CElement& from);

// Copies every element of the list from `from`, which holds one at least (its texts,
// numbers and pins), into the list holding `at`, right behind `at`, in their order; returns
// the first copy. All or nothing: nullptr, the list unchanged, when memory runs out.
CElement* insertCopiesAfter(CElement* at, const CElement* from);

// Takes e out of its list, which must hold another element, and returns the element that
// followed it, or the one before when it was the last. Its memory and its pins' return when
// the list is freed (through any element left in it).
CElement* unlinkElement(CElement* e);

// The arena bytes a list of `elements` elements with `pins` pins in all takes.
std::size_t listBytes(std::size_t elements, std::size_t pins);

// Owns a whole list from its first element and frees it (deleteEInfo) when it goes. Moves,
// never copies; release() hands the list over to a plain pointer (the editor's felem).
class ElementList {
  public:
    ElementList() = default;
    explicit ElementList(CElement* first) : first_(first) {}
    ElementList(ElementList&& other) noexcept : first_(other.release()) {}
    ElementList& operator=(ElementList&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;
    ~ElementList() { deleteEInfo(first_); }

    CElement* get() const { return first_; }
    explicit operator bool() const { return first_ != nullptr; }
    friend bool operator==(const ElementList& list, std::nullptr_t) {
        return list.first_ == nullptr;
    }
    CElement* release() {
        CElement* first = first_;
        first_ = nullptr;
        return first;
    }
    void reset(CElement* first = nullptr) {
        if (first != first_)
            deleteEInfo(first_);
        first_ = first;
    }

  private:
    CElement* first_ = nullptr;
};

#pragma once
// The library being edited: a doubly linked list of elements, each owning a doubly linked
// list of its pins. Plain records; the list operations below are shared by the editor,
// the entry dialog and the library file.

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

// Appends a new element at the end of the list holding e (a new list when e is null) and
// returns it. Its texts are empty and its numbers 0. nullptr, the list unchanged, when memory
// runs out.
CElement* insertElement(CElement* e);
// Frees the whole list reachable from e, pins included, last node first; returns nullptr.
CElement* deleteEInfo(CElement* e);
// Appends a pin behind the last pin of e; curKont then points to it. Links only: the caller
// fills IsInput and kHight. nullptr, the pins unchanged, when memory runs out.
CKontact* appendKontact(CElement* e);
// Frees every pin of e and leaves firstKont and curKont null.
void deleteKontacts(CElement* e);

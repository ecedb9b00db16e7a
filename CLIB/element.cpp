#include "CLIB/element.h"

#include <new>

CElement* insertElement(CElement* e) {
    // Value-initialised: empty texts, numbers 0, links null. nothrow so that a full heap
    // leaves the list as it was and the caller sees nullptr.
    CElement* fresh = new (std::nothrow) CElement{};
    if (fresh == nullptr)
        return nullptr;
    if (e != nullptr) {
        while (e->next != nullptr)
            e = e->next;
        e->next = fresh;
        fresh->prev = e;
    }
    return fresh;
}

CElement* deleteEInfo(CElement* e) {
    if (e == nullptr)
        return nullptr;
    while (e->next != nullptr)
        e = e->next;
    while (e != nullptr) {
        deleteKontacts(e);
        CElement* before = e->prev;
        delete e;
        e = before;
    }
    return nullptr;
}

CKontact* appendKontact(CElement* e) {
    CKontact* fresh = new (std::nothrow) CKontact{};
    if (fresh == nullptr)
        return nullptr;
    if (e->firstKont == nullptr) {
        e->firstKont = fresh;
    } else {
        // Drawing and writing walk curKont off the end of the list, so it may be null here.
        CKontact* last = e->curKont != nullptr ? e->curKont : e->firstKont;
        while (last->next != nullptr)
            last = last->next;
        last->next = fresh;
        fresh->prev = last;
    }
    e->curKont = fresh;
    return fresh;
}

void deleteKontacts(CElement* e) {
    if (e->firstKont != nullptr) {
        e->curKont = e->firstKont;
        while (e->curKont->next != nullptr)
            e->curKont = e->curKont->next;
        while (e->curKont->prev != nullptr) {
            CKontact* before = e->curKont->prev;
            delete e->curKont;
            e->curKont = before;
        }
        delete e->curKont;
    }
    e->firstKont = nullptr;
    e->curKont = nullptr;
}

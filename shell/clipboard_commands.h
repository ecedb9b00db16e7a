#pragma once
// Ctrl+C and Ctrl+V: elements through the desktop's clipboard, as the library's JSON form
// (symlib's), so that they pass between editor windows, text editors and the web page.

// Puts the current element on the clipboard as a library of that one element.
void copyElement();
// Inserts the elements of the library on the clipboard behind the current one (the whole
// library when it is empty), the first of them current. A clipboard that holds no library,
// or one with a fault, or more elements than the library has room for is told in one
// message box, and nothing changes.
void pasteElements();

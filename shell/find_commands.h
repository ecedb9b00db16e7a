#pragma once
// Ctrl+F and Ctrl+G: the next element whose type name holds a text, and the element of a
// number, each asked for in the file-name dialog's box.

// Asks "Найти: " and makes current the next element after the current one whose type name
// holds the text in any case, going on from the first past the end; says "Не найдено." when
// none does. Esc or an empty text changes nothing.
void findElementByName();
// Asks "Номер элемента: " and makes that element current (numbers from 1); says "Нет
// такого элемента." for a number the library has no element of. Esc or an empty text
// changes nothing.
void goToElementNumber();

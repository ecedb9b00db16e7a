#pragma once
// Event codes: 16-bit values naming a mouse state or a command. The mouse poll gives the
// first four, the menu buttons carry the commands as their `todo`, and the shell's key
// table and commands use them all.

#include <cstdint>

enum : std::int16_t {
    kEventStop = 0, // set by the exit command only: the loop ends
    kEventLeftDown = 0x0100,
    kEventRightDown = 0x0101,
    kEventMiddleDown = 0x0110,
    kEventNoButton = 0x1111,
    kEventFileMenu = 0x2000,
    kEventNew = 0x2001,
    kEventLoad = 0x2002,
    kEventSave = 0x2003,
    kEventElementMenu = 0x3000,
    kEventInsert = 0x3001,
    kEventChange = 0x3002,
    kEventScale = 0x3003,
    kEventFirst = 0x4001,
    kEventNext = 0x4002,
    kEventPrevious = 0x4003,
    kEventLast = 0x4004,
    kEventExit = 0x4005,
    // Commands of keys and events that have no button.
    kEventSaveCurrent = 0x2004, // Ctrl+S: save to the current file
    kEventLoadDropped = 0x2005, // a file dropped on the window
    kEventDelete = 0x3004,      // Del: delete the current element
    kEventCopy = 0x3005,        // Ctrl+C: the current element to the clipboard
    kEventPaste = 0x3006,       // Ctrl+V: the clipboard's elements after the current one
    kEventFind = 0x4006,        // Ctrl+F: the next element whose type name holds a text
    kEventGoTo = 0x4007,        // Ctrl+G: the element of a number
    kEventUndo = 0x5001,        // Ctrl+Z
    kEventRedo = 0x5002,        // Ctrl+Y, Ctrl+Shift+Z
    kEventTerminate = 0x5003,   // the session ends under the editor (SIGTERM, SIGHUP)
};

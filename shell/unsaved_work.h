#pragma once
// The question a command asks before it drops a library with unsaved changes.

// How the user met the question.
enum class Answer {
    GoOn,   // Enter, or nothing was unsaved
    Cancel, // Esc: the command changes nothing
    Closed, // the window was closed while the question was up
};

// When the library has changed since its last save or load, the question in the message
// box's style; the box is erased as a message box is, and the next pass repaints. A close
// of the window that led here is answered by the question; one while it is up comes back as
// Closed, and the loop sees that close too.
Answer askAboutUnsaved();

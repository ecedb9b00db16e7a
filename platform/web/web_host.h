#pragma once
// The host of the web page: the canvas with the id "canvas" (the page also gives it to the
// program as Module.canvas), showing the 640 x 480 screen at the largest whole scale that
// fits the page (at least 1), with square, crisp pixels, or smaller on a page narrower than
// the screen. The page is told when the program waits for typed text (Module.symedTextWanted),
// for a touch screen's keyboard. Keys of the page (web_keymap.h) and
// the mouse over the canvas feed the same keyboard buffer and mouse driver as the window's;
// the program's waits return to the browser until the next event (Asyncify). Files live in a
// folder kept in the browser's storage (web_files.h); a name outside it is refused. The
// browser asks before the page is closed with unsaved work. F11 is left to the browser,
// which turns it into full screen; the page never closes the program.
//
// The clipboard is the browser's: Ctrl+C and Ctrl+V are left to it, and its copy and paste
// events, while the screen has the focus, are the program's Ctrl+C and Ctrl+V. A paste hands
// over the text pasted (clipboardText gives it); a copy writes the program's text with the
// browser's clipboard call, and keeps it in Module.symedCopied. The page's controls press
// the program's Ctrl keys that the browser keeps (Ctrl+F, Ctrl+G) with
// Module.symedPressCtrl("F").

#include <memory>

#include "platform/devices/session.h"

namespace platform {

class WebHost : public Host {
  public:
    // Takes the page's events from here on.
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    bool pump() override;
    void waitEvent() override;
    void present(const Framebuffer& fb, int bkcolor) override;
    void showCursor(bool shown) override;
    bool closed() const override { return false; }
    bool fileNamed(const std::string& path) override;
    bool fileSaved(const std::string& path) override;
    void unsavedWork(bool unsaved) override;
    void textWanted(bool wanted) override;
    bool setClipboardText(const std::string& textUtf8) override;
    std::string clipboardText() override;
    // The tab's title and the page's heading, as the window's title bar.
    void setTitle(const std::string& titleUtf8) override;
    // Into the page's live region (Module.symedSpoken), for a screen reader.
    void textsDrawn(const std::string& utf8) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform

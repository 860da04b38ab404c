// What the --ui script driver needs from a window system: the add-in's real windows through Win32 on the Windows
// build, the add-in's headless dialogs (through the module's VeltranaUiDriver table) on Linux. A window is named by
// an opaque number. Every call returns within about 10 seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlhost::ui {

using WindowId = std::int64_t;

// A row named by its 0-based index or by its first-column text (tree rows as "parent/child").
struct RowRef {
    int index = -1;      // used when text is empty
    std::string text;
};

class UiBackend {
public:
    virtual ~UiBackend() = default;

    // Open top-level windows of the add-in, newest first, and their captions.
    virtual std::vector<WindowId> Windows() = 0;
    virtual std::string Caption(WindowId window) = 0;
    virtual bool IsMessageBox(WindowId window) = 0;

    // Actions: each returns true, or false with a one-line reason. Each waits until the window's thread has
    // handled the action (or opened another modal window while doing so).
    virtual bool Click(WindowId window, int id, std::string& error) = 0;
    virtual bool Type(WindowId window, int id, std::string_view text, std::string& error) = 0;
    virtual bool Check(WindowId window, int id, bool checked, std::string& error) = 0;
    virtual bool Select(WindowId window, int id, const RowRef& row, std::string& error) = 0;
    virtual bool DoubleClick(WindowId window, int id, const RowRef& row, std::string& error) = 0;
    virtual bool RightClick(WindowId window, int id, const RowRef& row, std::string& error) = 0;
    virtual bool Menu(WindowId window, int command, std::string& error) = 0;
    virtual bool Answer(WindowId window, std::string_view button, std::string& error) = 0;  // "OK", "Cancel", "Yes", "No"
    virtual bool Close(WindowId window, std::string& error) = 0;

    // Reads: false with the reason when the window or control does not exist.
    virtual bool Text(WindowId window, int id, std::string& text, std::string& error) = 0;
    // Words among enabled|disabled, visible|hidden, checked|unchecked.
    virtual bool State(WindowId window, int id, std::vector<std::string>& words, std::string& error) = 0;
    virtual bool RowCount(WindowId window, int id, int& rows, std::string& error) = 0;
    virtual bool Row(WindowId window, int id, int row, std::string& joined, std::string& error) = 0;
    virtual bool MessageText(WindowId window, std::string& text, std::string& error) = 0;
    virtual std::string Dump(WindowId window) = 0;
    // A PNG of the window (Windows); the headless backend writes Dump() to FILE with ".txt" for ".png".
    virtual bool Shot(WindowId window, const std::string& file, std::string& error) = 0;
};

}  // namespace xlhost::ui

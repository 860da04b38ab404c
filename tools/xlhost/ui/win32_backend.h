// The --ui script driver's window system on the Windows build: the add-in's real windows in this process,
// worked from the driver's thread. Actions go to the dialog's thread as posted or sent messages; after each the
// backend waits (at most 10 s) until that thread has handled it: dialogs the Win32 view runs answer the view's
// driver sync message (ui/win32/driver_messages.h), and a message box is waited on until it is gone, then its
// owner is synced with. Messages that carry pointers are sent (to a thread of this same process, so the pointers
// stay good) with a short hand-over timeout, so that a handler opening a modal window cannot hold the driver.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/xlhost/ui/ui_backend.h"

namespace xlhost::ui {

class Win32UiBackend final : public UiBackend {
public:
    Win32UiBackend() = default;
    ~Win32UiBackend() override = default;
    Win32UiBackend(const Win32UiBackend&) = delete;
    Win32UiBackend& operator=(const Win32UiBackend&) = delete;

    std::vector<WindowId> Windows() override;
    std::string Caption(WindowId window) override;
    bool IsMessageBox(WindowId window) override;

    bool Click(WindowId window, int id, std::string& error) override;
    bool Type(WindowId window, int id, std::string_view text, std::string& error) override;
    bool Check(WindowId window, int id, bool checked, std::string& error) override;
    bool Select(WindowId window, int id, const RowRef& row, std::string& error) override;
    bool DoubleClick(WindowId window, int id, const RowRef& row, std::string& error) override;
    bool RightClick(WindowId window, int id, const RowRef& row, std::string& error) override;
    bool Menu(WindowId window, int command, std::string& error) override;
    bool Answer(WindowId window, std::string_view button, std::string& error) override;
    bool Close(WindowId window, std::string& error) override;

    bool Text(WindowId window, int id, std::string& text, std::string& error) override;
    bool State(WindowId window, int id, std::vector<std::string>& words, std::string& error) override;
    bool RowCount(WindowId window, int id, int& rows, std::string& error) override;
    bool Row(WindowId window, int id, int row, std::string& joined, std::string& error) override;
    bool MessageText(WindowId window, std::string& text, std::string& error) override;
    std::string Dump(WindowId window) override;
    bool Shot(WindowId window, const std::string& file, std::string& error) override;

private:
    enum class RowClick { kSelect, kDouble, kRight };

    HWND WindowOf(WindowId window, std::string& error) const;
    // The window's control `id` when it may be worked: it exists and is enabled and visible, and its window
    // takes input (no modal window over it).
    HWND UsableControl(HWND window, int id, std::string& error) const;
    bool ClickRow(WindowId window, int id, const RowRef& row, RowClick click, std::string& error);

    // Waits until the thread of `window` has handled everything posted or sent to it so far.
    bool WaitHandled(HWND window, std::string& error);
    // Polls until `window` is gone, then waits on `after` (its owner) as WaitHandled does.
    bool WaitGone(HWND window, HWND after, std::string& error);
    // Sends a message whose lParam points at `payload`. When the hand-over times out (the handler opened a
    // modal window) the payload is kept for the backend's lifetime, since the handler may still read it.
    bool SendPointer(HWND target, UINT message, WPARAM wParam, std::shared_ptr<void> payload, std::string& error);
    // Closes a context menu or menu bar menu open on the window's thread.
    bool EndMenu(HWND window, std::string& error);
    bool ExpandTo(HWND window, HWND tree, const std::string& path, HTREEITEM& item, std::string& error);
    bool FindListRow(HWND list, const RowRef& row, int id, int& index, std::string& error) const;

    std::mutex mutex_;
    std::map<HWND, std::uint64_t> firstSeen_;  // open windows in the order they were first seen
    std::uint64_t seenCount_ = 0;
    std::vector<std::shared_ptr<void>> inFlight_;  // payloads a handler may still be reading
    // Events of syncs that timed out: never closed, since the dialog may still set them.
    std::vector<HANDLE> abandoned_;
};

// Helpers shared by the backend's files.
namespace win32 {

inline constexpr DWORD kReadTimeoutMs = 5000;

// A control's text, sent for with a deadline; nullopt when the window does not answer.
std::optional<std::string> SentText(HWND window);
// SendMessageTimeout with the read deadline; nullopt when the window does not answer.
std::optional<LRESULT> Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The dialog that answers the driver sync message for `window`: itself, its owner, or another view dialog of
// its thread; null when there is none.
HWND SyncTarget(HWND window);
bool IsViewDialog(HWND window);
bool IsMessageBoxWindow(HWND window);
// The HMENU of the context menu open on the window's thread, if any.
HMENU OpenContextMenu(HWND window);
// A list view cell, a list or combo box row, a tree item's text.
std::string ListViewCell(HWND list, int row, int column);
int ListViewColumnCount(HWND list);
std::string TreeItemText(HWND tree, HTREEITEM item);
HTREEITEM TreeNext(HWND tree, UINT relation, HTREEITEM from);

}  // namespace win32
}  // namespace xlhost::ui

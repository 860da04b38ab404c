// What a dialog's presenter may do to its window, by control id. Two views implement it: the Win32 view binds
// it to the real controls of a dialog resource; the headless view keeps the same controls in memory (made from
// the same dialog script), so every dialog's rules run on the Linux workbench too. Called on the dialog's own
// thread only (the thread that runs it); other threads reach a dialog through its DialogPoster.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class MessageIcon { kNone, kInformation, kExclamation, kQuestion, kStop };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
// The values are the Windows dialog answers (IDOK, IDCANCEL, IDYES, IDNO).
enum class MessageAnswer { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

struct ListColumn {
    std::string title;
    int width = 100;  // pixels
};

// A tree item; kTreeRoot is the invisible parent of the top-level items.
using TreeItem = std::intptr_t;
inline constexpr TreeItem kTreeRoot = 0;

struct FileDialogOptions {
    std::string title;
    // Pairs of description and patterns, as "Map files (*.mapdef)" / "*.mapdef".
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initialFolder;
};

// Lets other threads hand a message to a dialog's presenter (DialogPresenter::OnPosted, on the dialog's thread).
// Posting after the dialog has closed does nothing.
class DialogPoster {
public:
    virtual ~DialogPoster() = default;
    virtual void Post(int message, std::intptr_t param) = 0;
};

class DialogView {
public:
    virtual ~DialogView() = default;

    // Any control: its text (an edit's contents, a button's or label's caption) and states.
    virtual void SetText(int id, std::string_view text) = 0;
    virtual std::string Text(int id) const = 0;
    virtual void SetEnabled(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void SetVisible(int id, bool visible) = 0;
    virtual bool IsVisible(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetFocus(int id) = 0;

    // List boxes and list views. Rows keep an item datum of the presenter's choosing; a list box has one
    // column. Indexes are 0-based; an index out of range is ignored (or answers empty / -1 / 0).
    virtual void SetColumns(int id, std::span<const ListColumn> columns) = 0;
    virtual void ClearRows(int id) = 0;
    virtual int AddRow(int id, std::span<const std::string> cells, std::intptr_t data) = 0;  // the new row's index
    virtual void SetCell(int id, int row, int column, std::string_view text) = 0;
    virtual std::string Cell(int id, int row, int column) const = 0;
    virtual int RowCount(int id) const = 0;
    virtual std::intptr_t RowData(int id, int row) const = 0;
    virtual std::vector<int> SelectedRows(int id) const = 0;  // ascending
    virtual void SelectRow(int id, int row) = 0;  // -1 clears the selection

    // Tree views.
    virtual void ClearTree(int id) = 0;
    virtual TreeItem AddTreeItem(int id, TreeItem parent, std::string_view text, std::intptr_t data,
                                 bool hasChildren) = 0;
    virtual void SetTreeItemText(int id, TreeItem item, std::string_view text) = 0;
    virtual std::intptr_t TreeItemData(int id, TreeItem item) const = 0;
    virtual std::vector<TreeItem> TreeChildren(int id, TreeItem parent) const = 0;
    virtual TreeItem SelectedTreeItem(int id) const = 0;  // kTreeRoot when none
    virtual void SelectTreeItem(int id, TreeItem item) = 0;
    virtual void ExpandTreeItem(int id, TreeItem item) = 0;

    // Progress bars.
    virtual void SetProgressRange(int id, int low, int high) = 0;
    virtual void SetProgress(int id, int position) = 0;
    virtual int Progress(int id) const = 0;

    // The menu bar (the dialog's own, from its script) and context menus: pop-up `popup` (0-based) of menu
    // `menuId` at the mouse position; the chosen command arrives as an Event::kMenuCommand.
    virtual void EnableMenuItem(int command, bool enabled) = 0;
    virtual void CheckMenuItem(int command, bool checked) = 0;
    virtual void SetMenuItemText(int command, std::string_view text) = 0;
    virtual void ShowContextMenu(int menuId, int popup) = 0;

    // Timers: DialogPresenter::OnTimer every `intervalMs` until stopped or the dialog closes.
    virtual void StartTimer(int timerId, int intervalMs) = 0;
    virtual void StopTimer(int timerId) = 0;

    // A message box owned by this dialog; waits for the answer.
    virtual MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                      MessageButtons buttons = MessageButtons::kOk) = 0;
    // The file-open dialog; the chosen path, or nullopt when cancelled.
    virtual std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) = 0;

    // Ends the dialog; RunModal answers `result`. The presenter gets no further events.
    virtual void Close(int result) = 0;

    virtual std::shared_ptr<DialogPoster> Poster() = 0;
};

}  // namespace ui

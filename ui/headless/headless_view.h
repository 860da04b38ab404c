// The headless DialogView: a dialog's controls in memory (headless_model.h), made from the same dialog script as
// the Win32 dialog, so a presenter runs unchanged on the Linux workbench and in tests. As in Win32, setting an
// edit's text notifies the presenter (Event::kTextChanged) at once; selecting rows or tree items from the
// presenter does not notify it. Timers are kept here and fired by the modal loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"
#include "ui/headless/headless_window.h"

namespace ui::headless {

class HeadlessView final : public DialogView {
public:
    HeadlessView(std::shared_ptr<Window> window, DialogPresenter& presenter);
    ~HeadlessView() override;
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    void SetText(int id, std::string_view text) override;
    std::string Text(int id) const override;
    void SetEnabled(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void SetVisible(int id, bool visible) override;
    bool IsVisible(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void SetFocus(int id) override;

    void SetColumns(int id, std::span<const ListColumn> columns) override;
    void ClearRows(int id) override;
    int AddRow(int id, std::span<const std::string> cells, std::intptr_t data) override;
    void SetCell(int id, int row, int column, std::string_view text) override;
    std::string Cell(int id, int row, int column) const override;
    int RowCount(int id) const override;
    std::intptr_t RowData(int id, int row) const override;
    std::vector<int> SelectedRows(int id) const override;
    void SelectRow(int id, int row) override;

    void ClearTree(int id) override;
    TreeItem AddTreeItem(int id, TreeItem parent, std::string_view text, std::intptr_t data,
                         bool hasChildren) override;
    void SetTreeItemText(int id, TreeItem item, std::string_view text) override;
    std::intptr_t TreeItemData(int id, TreeItem item) const override;
    std::vector<TreeItem> TreeChildren(int id, TreeItem parent) const override;
    TreeItem SelectedTreeItem(int id) const override;
    void SelectTreeItem(int id, TreeItem item) override;
    void ExpandTreeItem(int id, TreeItem item) override;

    void SetProgressRange(int id, int low, int high) override;
    void SetProgress(int id, int position) override;
    int Progress(int id) const override;

    void EnableMenuItem(int command, bool enabled) override;
    void CheckMenuItem(int command, bool checked) override;
    void SetMenuItemText(int command, std::string_view text) override;
    void ShowContextMenu(int menuId, int popup) override;

    void StartTimer(int timerId, int intervalMs) override;
    void StopTimer(int timerId) override;

    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override;
    std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) override;

    void Close(int result) override;
    std::shared_ptr<DialogPoster> Poster() override;

    // For the modal loop, on the dialog's thread: hands an event or a posted message to the presenter unless
    // the dialog has closed; the time the next timer is due; fires the timers that are due.
    void Dispatch(const ControlEvent& event);
    void DispatchPosted(const PostedMessage& message);
    std::optional<Clock::time_point> NextTimerDue() const;
    void FireDueTimers(Clock::time_point now);

private:
    struct Timer {
        int id = 0;
        std::chrono::milliseconds interval{0};
        Clock::time_point due;
    };

    std::shared_ptr<Window> window_;
    DialogPresenter& presenter_;
    std::vector<Timer> timers_;
    std::shared_ptr<DialogPoster> poster_;
};

}  // namespace ui::headless

// ui::DialogView over a real dialog: the generic dialog procedure (win32_dialog.cpp) creates one view per dialog
// and hands it every message; the view turns notifications into presenter events and presenter calls into
// control messages. Texts are the add-in's single-byte ANSI texts, passed to the "A" messages as they are.
// Changes the presenter makes through the view (selecting a row, expanding a tree item) raise no events, as in
// the headless view; an edit's text set by the presenter does (kTextChanged: "typed or set").
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"

namespace ui::win32 {

class Win32Poster;

class Win32View final : public DialogView {
public:
    Win32View(HWND dialog, DialogPresenter& presenter, HMODULE resources);
    ~Win32View() override;
    Win32View(const Win32View&) = delete;
    Win32View& operator=(const Win32View&) = delete;

    // WM_INITDIALOG: prepares the controls and runs OnInit; answers what the dialog procedure returns (FALSE
    // when the presenter placed the focus itself).
    INT_PTR Init();
    // Every later message; nullopt when the view leaves it to the dialog manager.
    std::optional<INT_PTR> Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_DESTROY: posts and timers end with the window.
    void Destroyed();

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
    TreeItem AddTreeItem(int id, TreeItem parent, std::string_view text, std::intptr_t data, bool hasChildren) override;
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

private:
    // What the presenter changed about a menu command; applied to the menu bar and to every context menu.
    struct MenuChange {
        int command = 0;
        std::optional<bool> enabled;
        std::optional<bool> checked;
        std::optional<std::string> text;
    };

    // Counts the view's own calls that make controls notify, so those notifications raise no events.
    class Quiet {
    public:
        explicit Quiet(const Win32View& view) : view_(view) { ++view_.quiet_; }
        ~Quiet() { --view_.quiet_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        const Win32View& view_;
    };

    HWND Control(int id) const;
    void Dispatch(const ControlEvent& event);
    std::optional<INT_PTR> OnCommand(WPARAM wParam, LPARAM lParam);
    std::optional<INT_PTR> OnNotify(const NMHDR& header, LPARAM lParam);
    void ListViewSelectionChanged(int id);
    // A list view's selected row as events name it: the focused row when selected, else the first selected, or -1.
    std::intptr_t SelectionItem(int id) const;
    // The row the presenter knows as selected: set by its own changes, and by each event it was told.
    void RememberSelection(int id);
    TreeItem TreeItemAtCursorOrSelected(HWND tree) const;
    MenuChange& ChangeOf(int command);
    void ApplyMenuChanges(HMENU menu) const;

    HWND dialog_;
    DialogPresenter& presenter_;
    HMODULE resources_;
    std::shared_ptr<Win32Poster> poster_;
    std::vector<MenuChange> menuChanges_;
    std::vector<int> pendingSelections_;  // list views whose selection settles with the next kSettleMessage
    std::map<int, std::intptr_t> knownSelections_;
    mutable int quiet_ = 0;
    bool closed_ = false;
    bool focusPlaced_ = false;
};

}  // namespace ui::win32

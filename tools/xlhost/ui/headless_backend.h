// The --ui driver's window system on Linux: the add-in's headless dialogs, through the driver table the module
// exports (ui/headless/headless_driver_api.h).
#pragma once

#include "tools/xlhost/ui/ui_backend.h"
#include "ui/headless/headless_driver_api.h"

namespace xlhost::ui {

// Drives the add-in's headless dialogs through the function table it holds, with each UiBackend
// method mapping onto one Act or one Read.
class HeadlessBackend final : public UiBackend {
public:
    // Only a reference to the table is stored, so the table must outlive the backend.
    explicit HeadlessBackend(const VeltranaUiDriverApi& api) : api_(api) {}

    // Returns the open window ids, or an empty list when the driver reports failure.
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
    // Sends the command named by verb to control id, with arg. It returns true on success, and
    // otherwise error holds the driver's reason.
    bool Act(WindowId window, const char* verb, int id, const std::string& arg, std::string& error);
    // Asks the driver for the item named by what. On success answer holds the reply, and on
    // failure it holds the error text instead.
    bool Read(WindowId window, const char* what, int id, const std::string& arg, std::string& answer);

    const VeltranaUiDriverApi& api_;
};

}  // namespace xlhost::ui

/*
 * Drives the server list dialog through ui::DialogView: OnInit fills the controls from the server
 * list and the setup environment, and OnEvent routes menu commands, list clicks and button clicks
 * to small helpers. Each list row carries its ServersDef pointer as row data, which Selected and
 * the per-row loops cast back, so every change to the list is followed by FillList. Nested dialogs
 * and the update scan go through three injected callables, bound to the real dialogs by the
 * default constructor.
 */
#include "net/setup/server_setup_presenter.h"

#include <array>
#include <cstdio>
#include <string>

#include "base/trace.h"
#include "net/setup/connection_check.h"
#include "net/setup/counter_statistics_text.h"
#include "net/setup/server_define_presenter.h"
#include "net/setup/performance_options_presenter.h"
#include "net/setup/setup_environment.h"
#include "net/setup/status_window.h"
#include "net/transport/cache_statistics.h"
#include "net/transport/server_catalogue.h"
#include "net/transport/server_list.h"
#include "resources/dialog_ids.h"
#include "ui/dialogs.h"

namespace net {
namespace {

// Caption of this dialog's own message boxes.
constexpr const char* kCaption = "VTSExcel";
constexpr int kServerMenuPopup = 0;

// Titles and widths of the list's columns, in the order FillList supplies its four cells.
const std::array<ui::ListColumn, 4> kColumns{{
    {"Server Name", 120},
    {"Enabled", 70},
    {"Status", 130},
    {"Description", 200},
}};

}  // namespace

// The scan's message is captured by reference, which holds because RunWithStatus returns only
// after the work has finished.
ServerSetupPresenter::ServerSetupPresenter()
    : ServerSetupPresenter(
          [](ServersDef* editing) {
              ServerDefinePresenter define(editing);
              return ui::RunModal(IDD_SERVER_DEFINE, define);
          },
          [] {
              PerformanceOptionsPresenter options;
              return ui::RunModal(IDD_PERFORMANCE_OPTIONS, options);
          },
          [](ServersDef& def) {
              std::string message;
              RunWithStatus("Scanning " + def.address + " for updates",
                            [&] { message = RefreshCatalogue(def, ServerList::Instance().DataFolder(), false); });
              return message;
          }) {}

ServerSetupPresenter::ServerSetupPresenter(OpenDefine openDefine, OpenOptions openOptions, ScanForUpdates scan)
    : openDefine_(std::move(openDefine)), openOptions_(std::move(openOptions)), scan_(std::move(scan)) {}

void ServerSetupPresenter::OnInit(ui::DialogView& view) {
    SetupEnvironment& env = Setup();
    view.SetText(IDC_CODE_VERSION, "Code Version " + env.VersionText());
    view.SetEnabled(IDC_UPDATE_CODE, env.HasUpdateSource());
    view.SetColumns(IDC_SERVER_LIST, kColumns);
    FillList(view);
    view.SetProgressRange(IDC_EFFECTIVENESS, 0, 100);
    ShowEffectiveness(view);
    view.SetChecked(IDC_RECORD_TRACE, env.TraceFileOpen());
    view.SetChecked(IDC_DISABLE_CACHING, env.DisableCaching());
    view.SetChecked(IDC_DISABLE_LOCAL_MACHINES, env.DisableLocalMachines());
    view.SetText(IDC_CACHE_FOLDER, "");
    view.SetText(IDC_MAXIMUM_USAGE, "");
}

void ServerSetupPresenter::FillList(ui::DialogView& view) {
    view.ClearRows(IDC_SERVER_LIST);
    ServerList& list = ServerList::Instance();
    // Walks the list until At returns null; the row data is the ServersDef pointer itself, so rows
    // must be rebuilt after any change that could remove an entry.
    for (std::size_t i = 0; ServersDef* def = list.At(i); ++i) {
        // The flags are built as a list and shown without their leading comma.
        std::string flags = def->isDefault ? ",Default" : "";
        // For a default server flags is ",Default" and the Status column shows "Default";
        // otherwise both are empty.
        const std::array<std::string, 4> cells{def->address, "", flags.empty() ? "" : flags.substr(1),
                                               def->description};
        view.AddRow(IDC_SERVER_LIST, cells, reinterpret_cast<std::intptr_t>(def));
    }
}

void ServerSetupPresenter::ShowEffectiveness(ui::DialogView& view) {
    // Makes sure the default server's main connection exists, as the meter reads its cache.
    if (ServersDef* def = ServerList::Instance().Default()) def->GetConnection();
    // No percentage (no requests yet or no default server) leaves the bar where it was; 40 hits
    // over 80 requests shows 50.
    if (std::optional<int> percent = CacheEffectivenessPercent(Setup().RequestCount())) {
        view.SetProgress(IDC_EFFECTIVENESS, *percent);
    }
}

// Only the first selected row counts; commands that act on several rows loop over SelectedRows
// themselves.
ServersDef* ServerSetupPresenter::Selected(ui::DialogView& view) {
    std::vector<int> rows = view.SelectedRows(IDC_SERVER_LIST);
    if (rows.empty()) return nullptr;
    return reinterpret_cast<ServersDef*>(view.RowData(IDC_SERVER_LIST, rows.front()));
}

void ServerSetupPresenter::TestSelected(ui::DialogView& view) {
    // A message box appears only for rows where CheckConnection returns a message.
    for (int row : view.SelectedRows(IDC_SERVER_LIST)) {
        auto* def = reinterpret_cast<ServersDef*>(view.RowData(IDC_SERVER_LIST, row));
        if (def == nullptr) continue;
        if (std::optional<ConnectionCheckMessage> m = CheckConnection(*def)) {
            view.ShowMessage(m->text, m->caption, m->icon);
        }
    }
}

void ServerSetupPresenter::SetSelectedAsDefault(ui::DialogView& view) {
    ServersDef* def = Selected(view);
    // No selection or an existing default changes nothing, and the list is not rebuilt.
    if (def == nullptr || def->isDefault) return;
    ServerList::Instance().SetDefault(*def);
    FillList(view);
}

void ServerSetupPresenter::RemoveSelected(ui::DialogView& view) {
    ServersDef* def = Selected(view);
    if (def == nullptr) return;
    if (def->isDefault) {
        view.ShowMessage("You cannot remove the default server", kCaption, ui::MessageIcon::kExclamation);
        return;
    }
    base::TraceWritef("Server setup: removing %s\n", def->address.c_str());
    ServerList::Instance().Remove(def);
    // Rebuilt at once so no row keeps the pointer of the removed entry.
    FillList(view);
}

// The check boxes reach the environment only here, so Cancel leaves the settings as they were.
void ServerSetupPresenter::Accept(ui::DialogView& view) {
    SetupEnvironment& env = Setup();
    env.SetTraceFile(view.IsChecked(IDC_RECORD_TRACE));
    env.SetDisableCaching(view.IsChecked(IDC_DISABLE_CACHING));
    env.SetDisableLocalMachines(view.IsChecked(IDC_DISABLE_LOCAL_MACHINES));
    view.Close(IDC_OK);
}

void ServerSetupPresenter::OnEvent(ui::DialogView& view, const ui::ControlEvent& event) {
    using ui::Event;
    // Menu commands are handled here and return, so their ids are never taken for control clicks.
    if (event.what == Event::kMenuCommand) {
        switch (event.id) {
            case IDM_SET_DEFAULT_SERVER: SetSelectedAsDefault(view); break;
            case IDM_SCAN_FOR_UPDATES:
                // Each selected server is scanned in turn under its own status window, its message
                // shown before the next starts.
                for (int row : view.SelectedRows(IDC_SERVER_LIST)) {
                    auto* def = reinterpret_cast<ServersDef*>(view.RowData(IDC_SERVER_LIST, row));
                    if (def == nullptr) continue;
                    std::string message = scan_(*def);
                    if (!message.empty()) view.ShowMessage(message, kCaption, ui::MessageIcon::kExclamation);
                }
                break;
            case IDM_TEST_CONNECTIVITY: TestSelected(view); break;
            case IDM_RESET_SERVER:
                if (ServersDef* def = Selected(view)) ServerList::Instance().Reset(*def);
                break;
            case IDM_EDIT_SERVER:
                if (ServersDef* def = Selected(view)) {
                    // The list is rebuilt only when the definition dialog answers OK.
                    if (openDefine_(def) == IDC_OK) FillList(view);
                }
                break;
            case IDM_REMOVE_SERVER: RemoveSelected(view); break;
            default: break;
        }
        return;
    }
    if (event.id == IDC_SERVER_LIST) {
        // A double click on a row (item at least 0) makes its server the default.
        if (event.what == Event::kDoubleClicked && event.item >= 0) {
            auto* def = reinterpret_cast<ServersDef*>(view.RowData(IDC_SERVER_LIST, static_cast<int>(event.item)));
            if (def != nullptr && !def->isDefault) {
                ServerList::Instance().SetDefault(*def);
                FillList(view);
            }
        } else if (event.what == Event::kRightClicked) {
            // Its commands arrive through the kMenuCommand branch above.
            view.ShowContextMenu(IDR_SERVER_MENU, kServerMenuPopup);
        }
        return;
    }
    if (event.what != Event::kClicked) return;
    switch (event.id) {
        case IDC_ADD_SERVER:
            if (openDefine_(nullptr) == IDC_OK) FillList(view);
            break;
        case IDC_TEST_SERVER: TestSelected(view); break;
        case IDC_CLEAR_CACHE:
            // The meter is set directly: with the count reset, ShowEffectiveness would get no
            // percentage and leave the bar unchanged.
            ClearDefaultServerCaches();
            Setup().ResetRequestCount();
            view.SetProgress(IDC_EFFECTIVENESS, 0);
            break;
        case IDC_SHOW_STATS: view.ShowMessage(CounterStatisticsText(), kCaption, ui::MessageIcon::kNone); break;
        case IDC_PERFORMANCE_OPTIONS: openOptions_(); break;
        case IDC_OK: Accept(view); break;
        case IDC_CANCEL: view.Close(IDC_CANCEL); break;
        default: break;  // "Update Code" waits for the update source; "..." has no action
    }
}

}  // namespace net

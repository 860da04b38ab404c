/*
 * Drives the server definition dialog. It fills the fields from the server being edited, if any,
 * and lists results from the injected search in a two-column list. Picking a found server copies
 * it into the fields, and OK writes the fields back through ServerList. found_ holds the last
 * search result and list rows carry indices into it, so the rows match found_ only until the next
 * search.
 */
#include "net/setup/server_define_presenter.h"

#include <array>

#include "net/transport/server_list.h"
#include "resources/dialog_ids.h"

namespace net {
namespace {

const std::array<ui::ListColumn, 2> kColumns{{{"Description", 180}, {"Type", 180}}};

constexpr const char* kAutomaticComment =
    "This system is automatically available and does not need to be configured, unless you wish to provide "
    "passwords";

}  // namespace

// A null editing pointer means a new server is being defined; search runs when the dialog opens
// and on each Search Again.
ServerDefinePresenter::ServerDefinePresenter(ServersDef* editing, Search search)
    : editing_(editing), search_(std::move(search)) {}

void ServerDefinePresenter::OnInit(ui::DialogView& view) {
    view.SetColumns(IDC_FOUND_SERVERS, kColumns);
    if (editing_ != nullptr) {
        view.SetText(IDC_SERVER_ADDRESS, editing_->address);
        view.SetText(IDC_SERVER_DESCRIPTION, editing_->description);
        view.SetText(IDC_SERVER_USERNAME, editing_->userName);
        view.SetText(IDC_SERVER_PASSWORD, editing_->password);
    }
    SearchAgain(view);
}

void ServerDefinePresenter::SearchAgain(ui::DialogView& view) {
    found_ = search_();
    view.ClearRows(IDC_FOUND_SERVERS);
    for (std::size_t i = 0; i < found_.size(); ++i) {
        const std::array<std::string, 2> cells{found_[i].description, found_[i].grid ? "Grid" : ""};
        // The row data is an index into found_, which lets ShowFound range-check it before use.
        view.AddRow(IDC_FOUND_SERVERS, cells, static_cast<std::intptr_t>(i));
    }
}

void ServerDefinePresenter::ShowFound(ui::DialogView& view, int row) {
    const std::intptr_t index = view.RowData(IDC_FOUND_SERVERS, row);
    if (index < 0 || static_cast<std::size_t>(index) >= found_.size()) return;
    const FoundServer& server = found_[static_cast<std::size_t>(index)];
    // Clears the comments and all four entry fields first, so credentials typed for an earlier
    // choice do not carry over; a found server supplies no user name or password.
    for (int id : {IDC_FOUND_COMMENTS, IDC_SERVER_ADDRESS, IDC_SERVER_DESCRIPTION, IDC_SERVER_USERNAME,
                   IDC_SERVER_PASSWORD}) {
        view.SetText(id, "");
    }
    if (server.automatic) view.SetText(IDC_FOUND_COMMENTS, kAutomaticComment);
    view.SetText(IDC_SERVER_DESCRIPTION, server.description);
    view.SetText(IDC_SERVER_ADDRESS, server.address);
}

void ServerDefinePresenter::Accept(ui::DialogView& view) {
    const std::string address = view.Text(IDC_SERVER_ADDRESS);
    // With an empty address nothing is saved, but the dialog still closes with OK.
    if (!address.empty()) {
        ServerList& list = ServerList::Instance();
        // For a new server, the entry is found or added by its address; if none comes back,
        // nothing is saved.
        ServersDef* def = editing_ != nullptr ? editing_ : list.FindOrAdd(address);
        if (def != nullptr) {
            list.Update(*def, address, view.Text(IDC_SERVER_USERNAME), view.Text(IDC_SERVER_PASSWORD));
            const std::string description = view.Text(IDC_SERVER_DESCRIPTION);
            // A blank description leaves the stored one unchanged, and SaveDetails is called only
            // when a description is given.
            if (!description.empty()) {
                def->description = description;
                list.SaveDetails(*def);
            }
        }
    }
    view.Close(IDC_OK);
}

void ServerDefinePresenter::OnEvent(ui::DialogView& view, const ui::ControlEvent& event) {
    using ui::Event;
    // Events from the found-servers list never reach the button switch; only a selection change
    // with a valid item does anything.
    if (event.id == IDC_FOUND_SERVERS) {
        if (event.what == Event::kSelectionChanged && event.item >= 0) ShowFound(view, static_cast<int>(event.item));
        return;
    }
    if (event.what != Event::kClicked) return;
    switch (event.id) {
        case IDC_SEARCH_AGAIN: SearchAgain(view); break;
        case IDC_OK: Accept(view); break;
        case IDC_CANCEL: view.Close(IDC_CANCEL); break;
        default: break;
    }
}

}  // namespace net

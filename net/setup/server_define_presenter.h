// The server definition dialog ("Define Server"): address, description, user name and password of a new or an
// edited server, and the servers found on the local network, any of which fills the fields when picked.
#pragma once

#include <functional>
#include <vector>

#include "net/setup/found_servers.h"
#include "net/transport/servers_def.h"
#include "ui/dialog_presenter.h"

namespace net {

class ServerDefinePresenter final : public ui::DialogPresenter {
public:
    using Search = std::function<std::vector<FoundServer>()>;

    // editing: the entry to edit, or null for a new one.
    explicit ServerDefinePresenter(ServersDef* editing, Search search = SearchServersNearby);

    void OnInit(ui::DialogView& view) override;
    void OnEvent(ui::DialogView& view, const ui::ControlEvent& event) override;

private:
    void SearchAgain(ui::DialogView& view);
    void ShowFound(ui::DialogView& view, int row);
    void Accept(ui::DialogView& view);

    ServersDef* editing_;
    Search search_;
    std::vector<FoundServer> found_;
};

}  // namespace net

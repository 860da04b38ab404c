// The server list dialog ("Setup Veltrana Server"): the configured servers with their default and description,
// adding, editing, removing, testing, resetting and refreshing them, the cache meter and "Clear Cache", the
// trace switch, "Show Stats" and the performance options. Its menu bar doubles as the list's context menu.
#pragma once

#include <functional>

#include "net/transport/servers_def.h"
#include "ui/dialog_presenter.h"

namespace net {

class ServerSetupPresenter final : public ui::DialogPresenter {
public:
    // Opens a nested dialog (the server definition or the performance options) and answers its result; the
    // dialog calls ui::RunModal, tests may replace it.
    using OpenDefine = std::function<int(ServersDef* editing)>;
    using OpenOptions = std::function<int()>;
    using ScanForUpdates = std::function<std::string(ServersDef&)>;  // the message to show, "" for none

    ServerSetupPresenter();
    ServerSetupPresenter(OpenDefine openDefine, OpenOptions openOptions, ScanForUpdates scan);

    void OnInit(ui::DialogView& view) override;
    void OnEvent(ui::DialogView& view, const ui::ControlEvent& event) override;

private:
    void FillList(ui::DialogView& view);
    void ShowEffectiveness(ui::DialogView& view);
    ServersDef* Selected(ui::DialogView& view);
    void TestSelected(ui::DialogView& view);
    void SetSelectedAsDefault(ui::DialogView& view);
    void RemoveSelected(ui::DialogView& view);
    void Accept(ui::DialogView& view);

    OpenDefine openDefine_;
    OpenOptions openOptions_;
    ScanForUpdates scan_;
};

}  // namespace net

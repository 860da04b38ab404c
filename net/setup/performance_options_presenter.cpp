/*
 * Maps four check boxes onto RunOptions bits through the kBoxes table. OnInit ticks each box from
 * the stored bits; OK rewrites only those bits, stores the result and closes the dialog.
 */
#include "net/setup/performance_options_presenter.h"

#include <cstdint>

#include "base/app_services.h"
#include "net/setup/setup_environment.h"
#include "resources/dialog_ids.h"

namespace net {
namespace {

struct OptionBox {
    int id;
    std::int32_t bit;
};

// Both OnInit and OK walk this table, so a new option needs only a new row here.
constexpr OptionBox kBoxes[] = {
    {IDC_ENABLE_LOCAL_PROCESSING, base::kRunOptionLocalProcessing},
    {IDC_USE_LOCAL_DISK, base::kRunOptionLocalDiskCache},
    {IDC_SEND_USAGE, base::kRunOptionSendUsage},
    {IDC_IGNORE_SERVER_OVERRIDES, base::kRunOptionIgnoreServerOverride},
};

}  // namespace

void PerformanceOptionsPresenter::OnInit(ui::DialogView& view) {
    const std::int32_t bits = Setup().RunOptions();
    for (const OptionBox& box : kBoxes) view.SetChecked(box.id, (bits & box.bit) != 0);
}

void PerformanceOptionsPresenter::OnEvent(ui::DialogView& view, const ui::ControlEvent& event) {
    if (event.what == ui::Event::kClicked && event.id == IDC_OK) {
        std::int32_t bits = Setup().RunOptions();
        // Starts from the stored bits, so bits that have no box keep their current values.
        for (const OptionBox& box : kBoxes) bits = view.IsChecked(box.id) ? (bits | box.bit) : (bits & ~box.bit);
        Setup().StoreRunOptions(bits);
        view.Close(IDC_OK);
        return;
    }
    // Every event other than a click on OK goes to the base presenter.
    ui::DialogPresenter::OnEvent(view, event);
}

}  // namespace net

// "Performance Options": four check boxes, one per RunOptions bit; OK keeps the bits and writes "RunOptions".
#pragma once

#include "ui/dialog_presenter.h"

namespace net {

class PerformanceOptionsPresenter final : public ui::DialogPresenter {
public:
    void OnInit(ui::DialogView& view) override;
    void OnEvent(ui::DialogView& view, const ui::ControlEvent& event) override;
};

}  // namespace net

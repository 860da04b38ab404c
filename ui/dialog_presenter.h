// A dialog's behaviour, written against DialogView: what fills its lists, what each button does and stores, which
// message a failure shows. It includes no window system header, so the Linux workbench runs it through the
// headless view.
#pragma once

#include <cstdint>

#include "ui/dialog_view.h"

namespace ui {

enum class Event {
    kClicked,           // a button, or a check box after its state changed (id: the control)
    kTextChanged,       // an edit's text changed, typed or set
    kSelectionChanged,  // a list, list view or tree selection changed (item: row, or tree item)
    kDoubleClicked,     // a row or tree item (item: row, -1 when off the rows; or tree item)
    kRightClicked,      // a row or tree item; the presenter may open a context menu
    kItemExpanding,     // a tree item is about to show its children (item: tree item)
    kMenuCommand,       // id: the menu command, from the menu bar or a context menu
};

struct ControlEvent {
    int id = 0;
    Event what = Event::kClicked;
    std::intptr_t item = -1;
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;

    // The controls exist; fill them.
    virtual void OnInit(DialogView& view) = 0;
    // Controls and menus. "OK" (1) and "Cancel" (2) arrive as clicks; the close box and Escape as a click on
    // Cancel. By default OK and Cancel close the dialog with their id.
    virtual void OnEvent(DialogView& view, const ControlEvent& event) {
        if (event.what == Event::kClicked && (event.id == 1 || event.id == 2)) view.Close(event.id);
    }
    virtual void OnTimer(DialogView& view, int timerId) {}
    // A message handed over by another thread through DialogView::Poster().
    virtual void OnPosted(DialogView& view, int message, std::intptr_t param) {}
};

}  // namespace ui

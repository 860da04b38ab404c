/*
 * Implements DialogView over a shared Window's DialogModel. Each control call takes the window's
 * mutex, looks the control up by id, and either ignores the call or returns an empty or zero value
 * when the id is unknown. Presenter callbacks (Dispatch, DispatchPosted, FireDueTimers) run with
 * the lock released and are skipped once the window has closed. Timers live in the view and are
 * accessed without the lock, so only the dialog's thread may touch them. The poster holds only a
 * weak reference, so posts made after the window is gone are dropped.
 */
#include "ui/headless/headless_view.h"

#include <algorithm>
#include <utility>

#include "base/trace.h"
#include "ui/headless/headless_modal.h"

namespace ui::headless {
namespace {

using resources::ControlKind;

// Holding a weak_ptr means a poster that outlives its window never keeps the window alive; Post
// then does nothing.
class WindowPoster final : public DialogPoster {
public:
    explicit WindowPoster(std::weak_ptr<Window> window) : window_(std::move(window)) {}
    void Post(int message, std::intptr_t param) override {
        if (auto window = window_.lock()) window->Post(message, param);
    }

private:
    std::weak_ptr<Window> window_;
};

// True only for a non-null control whose row lies in [0, rows.size()).
bool ValidRow(const HeadlessControl* c, int row) {
    return c != nullptr && row >= 0 && static_cast<std::size_t>(row) < c->rows.size();
}

}  // namespace

// poster_ is built from window_ after window_ has been moved in; this works only because window_
// is declared before poster_.
HeadlessView::HeadlessView(std::shared_ptr<Window> window, DialogPresenter& presenter)
    : window_(std::move(window)), presenter_(presenter), poster_(std::make_shared<WindowPoster>(window_)) {}

HeadlessView::~HeadlessView() = default;

void HeadlessView::SetText(int id, std::string_view text) {
    // The notification is decided while the lock is held and sent after it is released, because
    // the presenter's handler calls back into view methods that take the same lock. Only edit
    // controls notify, and an unknown id notifies nothing.
    bool notify = false;
    {
        base::MutexLock hold(window_->mutex);
        HeadlessControl* c = window_->model.Find(id);
        if (c == nullptr) return;
        c->text = std::string(text);
        notify = c->kind == ControlKind::kEdit;
    }
    if (notify) Dispatch({id, Event::kTextChanged, -1});
}

std::string HeadlessView::Text(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? c->text : std::string();
}

void HeadlessView::SetEnabled(int id, bool enabled) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) c->enabled = enabled;
}

bool HeadlessView::IsEnabled(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c != nullptr && c->enabled;
}

void HeadlessView::SetVisible(int id, bool visible) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) c->visible = visible;
}

bool HeadlessView::IsVisible(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c != nullptr && c->visible;
}

void HeadlessView::SetChecked(int id, bool checked) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) c->checked = checked;
}

bool HeadlessView::IsChecked(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c != nullptr && c->checked;
}

// Focus is not modelled headlessly.
void HeadlessView::SetFocus(int) {}

void HeadlessView::SetColumns(int id, std::span<const ListColumn> columns) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) c->columns.assign(columns.begin(), columns.end());
}

void HeadlessView::ClearRows(int id) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) c->rows.clear();
}

// Returns the new row's index, or -1 for an unknown id or a control that is not a list.
int HeadlessView::AddRow(int id, std::span<const std::string> cells, std::intptr_t data) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr || !c->IsList()) return -1;
    HeadlessRow row;
    row.cells.assign(cells.begin(), cells.end());
    // A list box has one column; a list view at least one.
    if (c->kind != ControlKind::kListView || row.cells.empty()) row.cells.resize(1);
    row.data = data;
    c->rows.push_back(std::move(row));
    return static_cast<int>(c->rows.size()) - 1;
}

void HeadlessView::SetCell(int id, int row, int column, std::string_view text) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    // Columns above 255 are refused, which caps how far a list-view row can grow.
    if (!ValidRow(c, row) || column < 0 || column > 255) return;
    auto& cells = c->rows[static_cast<std::size_t>(row)].cells;
    // Only a list view grows a row. Setting column 3 on a one-cell row resizes it to four cells
    // and leaves cells 1 and 2 empty; other kinds ignore the call.
    if (static_cast<std::size_t>(column) >= cells.size()) {
        if (c->kind != ControlKind::kListView) return;
        cells.resize(static_cast<std::size_t>(column) + 1);
    }
    cells[static_cast<std::size_t>(column)] = std::string(text);
}

std::string HeadlessView::Cell(int id, int row, int column) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    if (!ValidRow(c, row) || column < 0) return {};
    const auto& cells = c->rows[static_cast<std::size_t>(row)].cells;
    // A column past the row's end reads as an empty string.
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::string();
}

int HeadlessView::RowCount(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? static_cast<int>(c->rows.size()) : 0;
}

std::intptr_t HeadlessView::RowData(int id, int row) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    // An invalid row returns 0, which looks the same as row data of 0.
    return ValidRow(c, row) ? c->rows[static_cast<std::size_t>(row)].data : 0;
}

std::vector<int> HeadlessView::SelectedRows(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? DialogModel::SelectedRows(*c) : std::vector<int>();
}

void HeadlessView::SelectRow(int id, int row) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    // -1 is accepted here and always goes to SelectOnly, even for a multi-select list. In a
    // multi-select list any other row is added to the current selection. No event is dispatched
    // either way.
    if (c == nullptr || (row != -1 && !ValidRow(c, row))) return;
    if (row == -1 || !c->multiSelect) {
        DialogModel::SelectOnly(*c, row);
    } else {
        c->rows[static_cast<std::size_t>(row)].selected = true;
    }
}

void HeadlessView::ClearTree(int id) {
    base::MutexLock hold(window_->mutex);
    if (HeadlessControl* c = window_->model.Find(id)) DialogModel::RemoveTreeItems(*c);
}

TreeItem HeadlessView::AddTreeItem(int id, TreeItem parent, std::string_view text, std::intptr_t data,
                                   bool hasChildren) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    // A non-tree control returns kTreeRoot, the same value the model returns for an unknown
    // parent.
    if (c == nullptr || !c->IsTree()) return kTreeRoot;
    return window_->model.AddTreeItem(*c, parent, text, data, hasChildren);
}

void HeadlessView::SetTreeItemText(int id, TreeItem item, std::string_view text) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr) return;
    if (HeadlessTreeItem* t = DialogModel::FindTreeItem(*c, item)) t->text = std::string(text);
}

std::intptr_t HeadlessView::TreeItemData(int id, TreeItem item) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    const HeadlessTreeItem* t = c ? DialogModel::FindTreeItem(*c, item) : nullptr;
    return t ? t->data : 0;
}

std::vector<TreeItem> HeadlessView::TreeChildren(int id, TreeItem parent) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? DialogModel::TreeChildren(*c, parent) : std::vector<TreeItem>();
}

TreeItem HeadlessView::SelectedTreeItem(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? c->selectedTreeItem : kTreeRoot;
}

void HeadlessView::SelectTreeItem(int id, TreeItem item) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr) return;
    // Only the root or an item that exists can become the selection; any other handle is ignored.
    if (item == kTreeRoot || DialogModel::FindTreeItem(*c, item) != nullptr) c->selectedTreeItem = item;
}

void HeadlessView::ExpandTreeItem(int id, TreeItem item) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr) return;
    if (HeadlessTreeItem* t = DialogModel::FindTreeItem(*c, item)) t->expanded = true;
}

void HeadlessView::SetProgressRange(int id, int low, int high) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr) return;
    c->low = low;
    c->high = high;
    // The bounds may come in either order. With low 100, high 0 and a position of 150, the
    // position becomes 100.
    c->position = std::clamp(c->position, std::min(low, high), std::max(low, high));
}

void HeadlessView::SetProgress(int id, int position) {
    base::MutexLock hold(window_->mutex);
    HeadlessControl* c = window_->model.Find(id);
    if (c == nullptr) return;
    // The position is clamped to the current range: with a range of 0..100, setting -5 stores 0.
    c->position = std::clamp(position, std::min(c->low, c->high), std::max(c->low, c->high));
}

int HeadlessView::Progress(int id) const {
    base::MutexLock hold(window_->mutex);
    const HeadlessControl* c = window_->model.Find(id);
    return c ? c->position : 0;
}

void HeadlessView::EnableMenuItem(int command, bool enabled) {
    base::MutexLock hold(window_->mutex);
    window_->model.EnableMenuItem(command, enabled);
}

void HeadlessView::CheckMenuItem(int command, bool checked) {
    base::MutexLock hold(window_->mutex);
    window_->model.CheckMenuItem(command, checked);
}

void HeadlessView::SetMenuItemText(int command, std::string_view text) {
    base::MutexLock hold(window_->mutex);
    window_->model.SetMenuItemText(command, text);
}

void HeadlessView::ShowContextMenu(int menuId, int popup) {
    bool shown = false;
    {
        base::MutexLock hold(window_->mutex);
        shown = window_->model.OpenContextMenu(menuId, popup);
    }
    // Tracing happens outside the lock; caption is const, so reading it needs no lock.
    if (!shown) base::TraceWritef("Headless dialog \"%s\": no pop-up %d in menu %d\n", window_->caption.c_str(), popup, menuId);
}

void HeadlessView::StartTimer(int timerId, int intervalMs) {
    // The interval is at least 1 ms, so a zero or negative interval cannot make the timer due on
    // every pass.
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    auto it = std::find_if(timers_.begin(), timers_.end(), [timerId](const Timer& t) { return t.id == timerId; });
    // Restarting an existing id resets its interval and due time instead of adding a duplicate
    // entry.
    if (it == timers_.end()) it = timers_.insert(timers_.end(), Timer{timerId, interval, {}});
    it->interval = interval;
    it->due = Clock::now() + interval;
}

void HeadlessView::StopTimer(int timerId) {
    std::erase_if(timers_, [timerId](const Timer& t) { return t.id == timerId; });
}

MessageAnswer HeadlessView::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                        MessageButtons buttons) {
    // The qualified name calls the free function; an unqualified call would recurse into this
    // member.
    return headless::ShowMessage(text, caption, icon, buttons);
}

// With no file dialog, every request counts as cancelled and returns nullopt.
std::optional<std::string> HeadlessView::ChooseFileToOpen(const FileDialogOptions& options) {
    base::TraceWritef("Headless dialog \"%s\": no file dialog for \"%s\", taken as cancelled\n",
                      window_->caption.c_str(), options.title.c_str());
    return std::nullopt;
}

void HeadlessView::Close(int result) {
    base::MutexLock hold(window_->mutex);
    // Only the first Close counts: it records the result, closes any open context menu and wakes
    // the modal loop. Later calls change nothing.
    if (window_->closed) return;
    window_->closed = true;
    window_->result = result;
    window_->model.CloseContextMenu();
    window_->wake.NotifyAll();
}

std::shared_ptr<DialogPoster> HeadlessView::Poster() { return poster_; }

void HeadlessView::Dispatch(const ControlEvent& event) {
    if (window_->IsClosed()) return;
    presenter_.OnEvent(*this, event);
}

void HeadlessView::DispatchPosted(const PostedMessage& message) {
    if (window_->IsClosed()) return;
    presenter_.OnPosted(*this, message.message, message.param);
}

// Returns the earliest due time, or nullopt when no timer is running.
std::optional<Clock::time_point> HeadlessView::NextTimerDue() const {
    std::optional<Clock::time_point> next;
    for (const Timer& t : timers_) {
        if (!next || t.due < *next) next = t.due;
    }
    return next;
}

void HeadlessView::FireDueTimers(Clock::time_point now) {
    // The first pass collects the due ids and reschedules each from now, not from its old due
    // time, so missed intervals do not pile up. Presenter calls wait for the second pass because
    // handlers may start or stop timers and reallocate timers_.
    std::vector<int> due;
    for (Timer& t : timers_) {
        if (t.due > now) continue;
        due.push_back(t.id);
        t.due = now + t.interval;
    }
    for (int id : due) {
        // A handler may stop a later timer of the same round, or close the dialog.
        if (std::none_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; })) continue;
        // Once a handler closes the dialog, the remaining due timers are not fired.
        if (window_->IsClosed()) return;
        presenter_.OnTimer(*this, id);
    }
}

}  // namespace ui::headless

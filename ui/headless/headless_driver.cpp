/*
 * Implements the C driver table over the headless desktop. Windows lists window ids, Act queues an
 * action onto a window's thread and waits for it to finish, and Read answers questions about a
 * window's state. Every entry point catches all exceptions and turns them into a failure code
 * instead of letting them cross the C interface. Errors and answers come back in caller-owned
 * buffers through CopyOut. AttachDriver sets the desktop's driver flag before handing out the
 * table.
 */
#include "ui/headless/headless_driver.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ui/headless/headless_desktop.h"
#include "ui/headless/headless_window.h"

namespace ui::headless {
namespace {

constexpr auto kActionWait = std::chrono::seconds(10);

// Copies `text` into a caller's buffer (always terminated when there is room for anything).
void CopyOut(std::string_view text, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return;
    // Leaves room for the terminator: with outSize 5 and "hello world" it copies "hell", and
    // outSize 1 gives an empty string.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(outSize) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

int Fail(std::string_view reason, char* out, int outSize) {
    CopyOut(reason, out, outSize);
    return -1;
}

// Unknown verbs are rejected before any window lookup. Whether a verb suits the window's kind is
// decided later, when the action is performed.
bool KnownVerb(std::string_view verb) {
    static constexpr std::string_view kVerbs[] = {"click", "type", "check", "select", "dblclick",
                                                  "rclick", "menu", "answer", "close"};
    return std::find(std::begin(kVerbs), std::end(kVerbs), verb) != std::end(kVerbs);
}

std::string WindowName(std::int64_t id) { return "no window " + std::to_string(id); }

int Windows(std::int64_t* ids, int max) {
    try {
        const auto windows = Desktop::Get().Windows();
        // Fills at most max ids but answers the full count, so a null ids or a max of 0 simply
        // counts the windows.
        for (int i = 0; ids != nullptr && i < max && static_cast<std::size_t>(i) < windows.size(); ++i) {
            ids[i] = windows[static_cast<std::size_t>(i)]->id;
        }
        return static_cast<int>(windows.size());
    } catch (...) {
        return 0;
    }
}

int Act(std::int64_t windowId, const char* verb, int id, const char* arg, char* error, int errorSize) {
    try {
        if (verb == nullptr || !KnownVerb(verb)) return Fail(std::string("unknown action ") + (verb ? verb : ""), error, errorSize);
        std::shared_ptr<Window> window = Desktop::Get().Find(windowId);
        if (!window) return Fail(WindowName(windowId), error, errorSize);
        // A window that has a newer modal window on its thread is refused at once rather than
        // queued.
        if (auto above = Desktop::Get().ModalAbove(*window)) {
            return Fail("the window takes no input while \"" + above->caption + "\" is open", error, errorSize);
        }
        auto completion = std::make_shared<Completion>();
        Action action{verb, id, arg ? arg : "", completion};
        // Enqueue fails once the window has closed. Otherwise the action runs on the window's own
        // thread, which completes the shared Completion.
        if (!window->Enqueue(std::move(action))) return Fail("the window has closed", error, errorSize);
        std::string reason;
        // Waits at most 10 seconds; Wait fills reason whenever it returns false.
        if (!completion->Wait(Clock::now() + kActionWait, reason)) return Fail(reason, error, errorSize);
        // On success the error buffer is emptied, so stale text from an earlier call is not read
        // back.
        CopyOut("", error, errorSize);
        return 0;
    } catch (...) {
        return Fail("internal error", error, errorSize);
    }
}

std::string StateWords(const HeadlessControl& c) {
    std::string words = c.enabled ? "enabled" : "disabled";
    words += c.visible ? " visible" : " hidden";
    if (c.IsToggle()) words += c.checked ? " checked" : " unchecked";
    return words;
}

std::string JoinCells(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += '|';
        out += cells[i];
    }
    return out;
}

// One read of a window's state; false with the reason in `answer`.
bool ReadWindow(const Window& window, std::string_view what, int id, std::string_view arg, std::string& answer) {
    if (what == "caption") {
        answer = window.caption;
        return true;
    }
    if (what == "kind") {
        answer = window.kind == WindowKind::kDialog ? "dialog" : "message";
        return true;
    }
    // caption and kind are answered above without the lock; everything from here reads the model
    // under it.
    base::MutexLock hold(window.mutex);
    const DialogModel& model = window.model;
    if (what == "dump") {
        answer = model.Dump();
        return true;
    }
    if (what == "message") {
        const HeadlessControl* text = model.Find(kMessageTextId);
        if (window.kind != WindowKind::kMessage || text == nullptr) {
            answer = "the window is not a message box";
            return false;
        }
        answer = text->text;
        return true;
    }
    const HeadlessControl* c = model.Find(id);
    if (c == nullptr) {
        answer = "no control " + std::to_string(id);
        return false;
    }
    if (what == "text") {
        answer = c->text;
        return true;
    }
    if (what == "state") {
        answer = StateWords(*c);
        return true;
    }
    if (!c->IsList() && !c->IsTree()) {
        answer = "control " + std::to_string(id) + " has no rows";
        return false;
    }
    // For a tree, "rows" and "row" see only top-level items, so an expanded tree with one root
    // reports 1.
    const std::vector<TreeItem> top = c->IsTree() ? DialogModel::TreeChildren(*c, kTreeRoot) : std::vector<TreeItem>();
    const std::size_t rows = c->IsTree() ? top.size() : c->rows.size();
    if (what == "rows") {
        answer = std::to_string(rows);
        return true;
    }
    if (what == "row") {
        int row = -1;
        const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), row);
        if (r.ec != std::errc() || r.ptr != arg.data() + arg.size() || row < 0 || static_cast<std::size_t>(row) >= rows) {
            answer = "control " + std::to_string(id) + " has no row " + std::string(arg);
            return false;
        }
        const auto index = static_cast<std::size_t>(row);
        // A tree row answers its item's text. A list row joins its cells with '|', so cells
        // {"beta","2"} give "beta|2".
        answer = c->IsTree() ? DialogModel::FindTreeItem(*c, top[index])->text : JoinCells(c->rows[index].cells);
        return true;
    }
    answer = "unknown read " + std::string(what);
    return false;
}

int Read(std::int64_t windowId, const char* what, int id, const char* arg, char* out, int outSize) {
    try {
        std::shared_ptr<Window> window = Desktop::Get().Find(windowId);
        if (!window) return Fail(WindowName(windowId), out, outSize);
        std::string answer;
        if (!ReadWindow(*window, what ? what : "", id, arg ? arg : "", answer)) return Fail(answer, out, outSize);
        CopyOut(answer, out, outSize);
        // Answers the full length even when out was too small, so a result of outSize or more
        // means the text was cut. The length is capped at the largest int.
        return static_cast<int>(std::min<std::size_t>(answer.size(), 0x7fffffff));
    } catch (...) {
        return Fail("internal error", out, outSize);
    }
}

// Version 1, with the three entry points in the struct's field order.
constexpr VeltranaUiDriverApi kApi{1, &Windows, &Act, &Read};

}  // namespace

const VeltranaUiDriverApi* AttachDriver() {
    Desktop::Get().SetDriverAttached(true);
    return &kApi;
}

void DetachDriver() { Desktop::Get().SetDriverAttached(false); }

}  // namespace ui::headless

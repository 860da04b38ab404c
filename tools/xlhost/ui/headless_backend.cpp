/*
 * Implements the UI backend by turning each action into an act call and each query into a read
 * call on the driver table. Each call is named by a verb string, a control id and one text
 * argument. Windows and Read retry up to four times with a larger buffer when the driver reports
 * more than fits. Act copies the driver's reason into the error text. Row references become a
 * number or '#' plus the row's text. Shot writes the window dump to a text file instead of an
 * image.
 */
#include "tools/xlhost/ui/headless_backend.h"

#include <charconv>
#include <fstream>

namespace xlhost::ui {
namespace {

// Text takes priority over the index. Row 3 with no text sends "3", and text "Total" sends
// "#Total".
std::string RowArg(const RowRef& row) { return row.text.empty() ? std::to_string(row.index) : "#" + row.text; }

}  // namespace

std::vector<WindowId> HeadlessBackend::Windows() {
    std::vector<WindowId> ids(16);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int n = api_.windows(ids.data(), static_cast<int>(ids.size()));
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) <= ids.size()) {
            ids.resize(static_cast<std::size_t>(n));
            return ids;
        }
        // A count larger than the buffer means the list did not fit, so the buffer grows to that
        // count plus 8 before the next try.
        ids.resize(static_cast<std::size_t>(n) + 8);  // more opened meanwhile: ask again
    }
    return ids;
}

bool HeadlessBackend::Act(WindowId window, const char* verb, int id, const std::string& arg, std::string& error) {
    // The buffer starts zeroed, so if the driver writes no reason the error comes out empty.
    char reason[512] = {};
    if (api_.act(window, verb, id, arg.c_str(), reason, sizeof reason) == 0) return true;
    error = reason;
    return false;
}

bool HeadlessBackend::Read(WindowId window, const char* what, int id, const std::string& arg, std::string& answer) {
    std::string buffer(4096, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int n = api_.read(window, what, id, arg.c_str(), buffer.data(), static_cast<int>(buffer.size()));
        if (n < 0) {
            // On failure, the buffer holds the driver's error text up to its first null.
            answer = buffer.c_str();
            return false;
        }
        // The reply fits only if n is below the buffer size. For example, a 5000-byte reply in a
        // 4096-byte buffer retries with 5001 bytes.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            answer.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.assign(static_cast<std::size_t>(n) + 1, '\0');  // grew meanwhile: ask again with room for it
    }
    answer = "the answer kept growing";
    return false;
}

std::string HeadlessBackend::Caption(WindowId window) {
    std::string caption;
    // A failed read yields an empty caption instead of an error.
    return Read(window, "caption", 0, "", caption) ? caption : std::string();
}

bool HeadlessBackend::IsMessageBox(WindowId window) {
    std::string kind;
    return Read(window, "kind", 0, "", kind) && kind == "message";
}

bool HeadlessBackend::Click(WindowId window, int id, std::string& error) { return Act(window, "click", id, "", error); }

bool HeadlessBackend::Type(WindowId window, int id, std::string_view text, std::string& error) {
    return Act(window, "type", id, std::string(text), error);
}

bool HeadlessBackend::Check(WindowId window, int id, bool checked, std::string& error) {
    return Act(window, "check", id, checked ? "1" : "0", error);
}

bool HeadlessBackend::Select(WindowId window, int id, const RowRef& row, std::string& error) {
    return Act(window, "select", id, RowArg(row), error);
}

bool HeadlessBackend::DoubleClick(WindowId window, int id, const RowRef& row, std::string& error) {
    return Act(window, "dblclick", id, RowArg(row), error);
}

bool HeadlessBackend::RightClick(WindowId window, int id, const RowRef& row, std::string& error) {
    return Act(window, "rclick", id, RowArg(row), error);
}

bool HeadlessBackend::Menu(WindowId window, int command, std::string& error) {
    return Act(window, "menu", command, "", error);
}

bool HeadlessBackend::Answer(WindowId window, std::string_view button, std::string& error) {
    return Act(window, "answer", 0, std::string(button), error);
}

bool HeadlessBackend::Close(WindowId window, std::string& error) { return Act(window, "close", 0, "", error); }

bool HeadlessBackend::Text(WindowId window, int id, std::string& text, std::string& error) {
    std::string answer;
    if (!Read(window, "text", id, "", answer)) {
        error = answer;
        return false;
    }
    text = answer;
    return true;
}

bool HeadlessBackend::State(WindowId window, int id, std::vector<std::string>& words, std::string& error) {
    std::string answer;
    if (!Read(window, "state", id, "", answer)) {
        error = answer;
        return false;
    }
    words.clear();
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find(' ', start);
        if (end == std::string::npos) end = answer.size();
        // Splits on single spaces and drops the empty pieces that doubled spaces produce, so
        // "enabled  checked" gives two words.
        if (end > start) words.push_back(answer.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool HeadlessBackend::RowCount(WindowId window, int id, int& rows, std::string& error) {
    std::string answer;
    if (!Read(window, "rows", id, "", answer)) {
        error = answer;
        return false;
    }
    // Only a missing number or an overflow is an error. from_chars stops at the first non-digit,
    // so any text after the digits is ignored.
    const auto r = std::from_chars(answer.data(), answer.data() + answer.size(), rows);
    if (r.ec != std::errc()) {
        error = "bad row count " + answer;
        return false;
    }
    return true;
}

bool HeadlessBackend::Row(WindowId window, int id, int row, std::string& joined, std::string& error) {
    std::string answer;
    if (!Read(window, "row", id, std::to_string(row), answer)) {
        error = answer;
        return false;
    }
    joined = answer;
    return true;
}

bool HeadlessBackend::MessageText(WindowId window, std::string& text, std::string& error) {
    std::string answer;
    if (!Read(window, "message", 0, "", answer)) {
        error = answer;
        return false;
    }
    text = answer;
    return true;
}

std::string HeadlessBackend::Dump(WindowId window) {
    std::string answer;
    // A failed read is folded into the returned text, prefixed with "error: ".
    return Read(window, "dump", 0, "", answer) ? answer : "error: " + answer + "\n";
}

bool HeadlessBackend::Shot(WindowId window, const std::string& file, std::string& error) {
    std::string path = file;
    // "a.png" becomes "a.txt", while "a.bmp" becomes "a.bmp.txt".
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.resize(path.size() - 4);
    path += ".txt";
    std::string dump;
    if (!Read(window, "dump", 0, "", dump)) {
        error = dump;
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << dump;
    // A file that failed to open leaves the stream failed, so that case is reported here too.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace xlhost::ui

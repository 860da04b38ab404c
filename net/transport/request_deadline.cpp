/*
 * Keeps each thread's call deadline in a thread-local, which nested CallDeadlineScope objects
 * tighten and restore, and cuts each request's deadline to it.
 */
#include "net/transport/request_deadline.h"

#include <algorithm>
#include <limits>

#include "net/transport/transport_settings.h"

namespace net {
namespace {
thread_local std::optional<StreamDeadline> t_callDeadline;
}

// With 1.2 ms left this gives 2; a passed deadline gives a negative count, clamped to 0.
int MillisecondsLeft(StreamDeadline deadline) {
    // Rounded up, so a wait is never shorter than the time left.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - StreamClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

std::optional<StreamDeadline> CurrentCallDeadline() { return t_callDeadline; }

CallDeadlineScope::CallDeadlineScope(StreamDeadline deadline) : previous_(t_callDeadline) {
    t_callDeadline = previous_ ? std::min(*previous_, deadline) : deadline;
}

// This restores the previous deadline rather than clearing it, so scopes must end in reverse order
// of their start, as stack objects do.
CallDeadlineScope::~CallDeadlineScope() { t_callDeadline = previous_; }

WorksheetCallDeadline::WorksheetCallDeadline() : CallDeadlineScope(RequestBudget()) {}

StreamDeadline RequestDeadline(std::chrono::milliseconds budget) {
    const StreamDeadline own = StreamClock::now() + budget;
    return t_callDeadline ? std::min(*t_callDeadline, own) : own;
}

std::chrono::milliseconds RequestBudget() { return std::chrono::seconds(WorksheetReceiveTimeoutSeconds()); }

std::chrono::milliseconds LargeDownloadBudget() {
    // With the worksheet receive time-out at 30 s this gives 120 s; at 300 s it gives 300 s.
    return std::max(RequestBudget(), std::chrono::milliseconds(std::chrono::seconds(kLargeDownloadSeconds)));
}

}  // namespace net

// The one deadline of a request. Every step of a request — waiting for the host's connection,
// connecting, the protocol probe, greeting and login, sending, every byte of the reply, an HTTP
// exchange — ends by the same point in time, so a server that trickles its answer or never answers
// costs the caller the request's time-out once, not once per step or per read.
//
// A worksheet call sets its deadline once, at its start (CallDeadlineScope): every request the call
// makes on its thread, the catalogue look-up before its own request included, shares it.
#pragma once

#include <chrono>
#include <optional>

#include "net/transport/byte_stream.h"

namespace net {

// Milliseconds left until the deadline: 0 once it has passed, never more than the largest int.
int MillisecondsLeft(StreamDeadline deadline);

// The deadline of the worksheet call running on the calling thread, if one is set.
std::optional<StreamDeadline> CurrentCallDeadline();

// Sets the calling thread's call deadline for its lifetime (an enclosing scope's earlier deadline is
// kept), and restores the previous one at its end.
class CallDeadlineScope {
public:
    explicit CallDeadlineScope(StreamDeadline deadline);
    explicit CallDeadlineScope(std::chrono::milliseconds budget) : CallDeadlineScope(StreamClock::now() + budget) {}
    ~CallDeadlineScope();
    CallDeadlineScope(const CallDeadlineScope&) = delete;
    CallDeadlineScope& operator=(const CallDeadlineScope&) = delete;

private:
    std::optional<StreamDeadline> previous_;
};

// The scope every worksheet function opens: the "RequestTimeout" setting from now.
class WorksheetCallDeadline : public CallDeadlineScope {
public:
    WorksheetCallDeadline();
};

// The deadline of one request allowed `budget`: now + budget, cut to the call's deadline when the
// calling thread has one.
StreamDeadline RequestDeadline(std::chrono::milliseconds budget);

// The budget of a request made for a worksheet call or a small background request: "RequestTimeout".
std::chrono::milliseconds RequestBudget();

// Background downloads that may be large (the chip catalogue, the pinboard catalogue, pinboard tables,
// data files): "RequestTimeout", but at least kLargeDownloadSeconds. Such a request may hold a
// connection that long; worksheet calls waiting for it give up at their own deadline.
inline constexpr int kLargeDownloadSeconds = 120;
std::chrono::milliseconds LargeDownloadBudget();

}  // namespace net

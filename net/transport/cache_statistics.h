// The two cache actions of the server dialog: the effectiveness figure and "Clear Cache".
//
// Worksheet calls reach the default server through one connection per calculation thread, each with
// its own cache, so both actions cover every shared connection to the default server's host and port,
// not only its main connection (which worksheet calls never use).
#pragma once

#include <optional>

namespace net {

// Hits answered from the caches of the default server's connections × 100 ÷ nativeRequestCount, cut
// to 0..100. None when the count is not positive or there is no default server (the meter is hidden).
std::optional<int> CacheEffectivenessPercent(long nativeRequestCount);

// Empties those caches. The caller sets its native request count to 0 and the meter to 0.
void ClearDefaultServerCaches();

}  // namespace net

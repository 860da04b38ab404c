// The add-in's trace file, "VTSExcelTrace.out": written when developer mode is set or the user ticks
// "Record Debug Trace". Texts carry their own line ends. Every write is flushed at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(__MINGW32__)
#define VELTRANA_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define VELTRANA_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

namespace addin {

// These act on the application object's trace file and do nothing while it is closed.
bool IsTracing();
void TraceWrite(std::string_view text);
void TraceWritef(const char* format, ...) VELTRANA_PRINTF(1, 2);
void TraceDump(const void* start, std::size_t length);

// The dump text: one line per 16 bytes, "%8.8x " of the line's address, "%8.8x " of each of its four
// 32-bit little-endian words, then its sixteen characters (printable bytes as themselves, others as
// "."), then "\n". A word that does not lie wholly inside the range shows no number and "....".
std::string FormatTraceDump(const void* start, std::size_t length);

}  // namespace addin

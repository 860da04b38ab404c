// The add-in's trace: lines for the developer's trace file, "VTSExcelTrace.out". The add-in installs
// the sink that writes the file when it starts; until then, and in programs that install none, lines
// are dropped. Texts carry their own line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(__MINGW32__)
#define VELTRANA_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define VELTRANA_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

namespace base {

// Where trace lines go. Write may be called from any thread at once.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool IsTracing() const = 0;
    virtual void Write(std::string_view text) = 0;
};

// Installs sink (null: drop every line). The sink must outlive every later trace call.
void SetTraceSink(TraceSink* sink);

bool IsTracing();
void TraceWrite(std::string_view text);
void TraceWritef(const char* format, ...) VELTRANA_PRINTF(1, 2);
void TraceDump(const void* start, std::size_t length);

// The dump text: one line per 16 bytes, "%8.8x " of the line's address, "%8.8x " of each of its four
// 32-bit little-endian words, then its sixteen characters (printable bytes as themselves, others as
// "."), then "\n". A word that does not lie wholly inside the range shows no number and "....".
std::string FormatTraceDump(const void* start, std::size_t length);

}  // namespace base

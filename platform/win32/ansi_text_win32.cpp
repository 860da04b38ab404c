// Bytes to characters with the C runtime's multibyte conversion (the process's C locale), characters
// to bytes in the calling thread's ANSI code page.
#include <windows.h>

#include <cwchar>

#include "platform/ansi_text.h"

namespace platform {

std::size_t AnsiToWide(const char* text, std::size_t length, char16_t* out, std::size_t capacity) {
    if (!text || !out) return 0;
    std::mbstate_t state{};
    std::size_t written = 0;
    std::size_t pos = 0;
    while (pos < length && written < capacity) {
        wchar_t wc = 0;
        const std::size_t used = std::mbrtowc(&wc, text + pos, length - pos, &state);
        if (used == static_cast<std::size_t>(-2)) {  // a lead byte cut off by the end of the text
            out[written++] = u'?';
            break;
        }
        if (used == static_cast<std::size_t>(-1)) {
            out[written++] = u'?';
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        out[written++] = static_cast<char16_t>(wc);
        pos += used == 0 ? 1 : used;  // 0: the byte was a NUL
    }
    return written;
}

std::string WideToAnsi(const char16_t* text, std::size_t length) {
    std::string out;
    if (!text || length == 0) return out;
    const auto* wide = reinterpret_cast<const wchar_t*>(text);
    const int count = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return out;
    out.resize(static_cast<std::size_t>(bytes));
    const int done = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, count, out.data(), bytes, nullptr, nullptr);
    out.resize(done > 0 ? static_cast<std::size_t>(done) : 0);
    return out;
}

}  // namespace platform

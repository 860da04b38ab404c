/*
 * Appends traced exchanges to one process-wide file, guarded by a single mutex. The file is opened
 * for writing, truncating it, on the first call only. Each call writes a timestamp, both byte
 * ranges through Dump's hex-and-text layout, and the elapsed time, then flushes.
 */
#include "net/transport/client_trace.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace net {
namespace {

std::mutex g_lock;
std::FILE* g_file = nullptr;
// Kept apart from g_file so a failed open is tried only once; later calls see g_opened set and a
// null file and return.
bool g_opened = false;

void Dump(std::FILE* f, std::span<const std::uint8_t> bytes) {
    std::fprintf(f, "\nDump Addr=%p Len=%ld\n", static_cast<const void*>(bytes.data()), static_cast<long>(bytes.size()));
    // For a login record only the address and length line is written.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "LGIN", 4) == 0) {
        std::fputs("(login record not shown)\n", f);
        return;
    }
    // Each row is an 8-digit hex offset, 16 bytes in groups of four, then their text. A short last
    // row is padded with blanks so the text column lines up; e.g. 20 bytes give two rows, the
    // second with 4 bytes and 12 blank slots.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        std::fprintf(f, "%8.8lx ", static_cast<unsigned long>(at));
        for (std::size_t i = 0; i < 16; ++i) {
            if (at + i < bytes.size()) {
                std::fprintf(f, "%2.2x", bytes[at + i]);
            } else {
                std::fputs("  ", f);
            }
            if (i % 4 == 3) std::fputc(' ', f);
        }
        for (std::size_t i = 0; i < 16 && at + i < bytes.size(); ++i) {
            unsigned char c = bytes[at + i];
            // Bytes outside printable ASCII (0x20 to 0x7e) show as '.'.
            std::fputc(c >= 0x20 && c < 0x7f ? c : '.', f);
        }
        std::fputc('\n', f);
    }
}

}  // namespace

void WriteClientTrace(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, long elapsedMs) {
    // Held for the whole entry so concurrent exchanges never interleave their lines.
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_opened) {
        g_opened = true;
        g_file = std::fopen("kexoclienttrace.txt", "w");
    }
    if (g_file == nullptr) return;
    std::time_t now = std::time(nullptr);
    char when[32] = "";
    if (const std::tm* tm = std::localtime(&now)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", tm);
    std::fprintf(g_file, "\nTime:%s ", when);
    std::fputs("\nClient Sending\n", g_file);
    Dump(g_file, request);
    std::fputs("\nClient Receiving\n", g_file);
    Dump(g_file, reply);
    // The figure written is the measured milliseconds plus one, so a 0 ms exchange prints 1.
    std::fprintf(g_file, "Elapsed Ticks: %ld\n", elapsedMs + 1);
    // Flushed after every entry so each exchange is in the file at once.
    std::fflush(g_file);
}

}  // namespace net

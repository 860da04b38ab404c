/*
 * Converts text between UTF-8, UTF-16 and single-byte Windows-1252 using one UTF-8 decoder
 * (NextCodePoint) and one encoder (AppendUtf8), which the public converters call in a loop.
 * Malformed input never stops a conversion. It yields U+FFFD, or '?' when converting to
 * Windows-1252. The two ASCII case helpers change only 'a'..'z' and leave every other byte as is,
 * including the bytes of multibyte UTF-8.
 */
#include "tools/xlhost/text_codec.h"

#include <array>
#include <cstdint>

namespace xlhost {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one code point starting at text[i]; advances i past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // The cast to unsigned char makes bytes from 0x80 upward compare as large values even where
    // char is signed.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        // A stray continuation byte (10xxxxxx) or a lead byte from 0xF8 upward ends here, and i
        // has already moved past it.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return kReplacement;
        const auto c = static_cast<unsigned char>(text[i]);
        // On a bad continuation byte, i stays on that byte, so the caller decodes it again as a
        // new lead byte.
        if ((c & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past U+10FFFF. For example, C0 80 decodes to 0
    // with extra 1, which is below kMinimum[1] = 0x80, so it becomes U+FFFD.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Picks the sequence length from thresholds. Every caller passes at most 0x10FFFF, so the
// four-byte branch is the largest needed.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char AnsiFromCodePoint(char32_t cp) {
    // Bytes 0x00..0x7F and 0xA0..0xFF equal their code points. Anything else must be found in the
    // table, and a match at index k gives byte 0x80 + k.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
        if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return static_cast<char>(0x80 + k);
    }
    // Anything above U+FFFF can never match the char16_t table, so it always lands here.
    return '?';
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence gives two), so the
    // input size is an upper bound.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (cp >= 0x10000) {
            // Splits into a surrogate pair. For U+1F600: 0x1F600 - 0x10000 = 0xF600, 0xF600 >> 10
            // = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a pair only when a high unit is directly followed by a low one. For D83D DE00:
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone high or low surrogate becomes one U+FFFD per unit.
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Writes one output byte per decoded code point, so multibyte UTF-8 shrinks to a single byte
    // or '?'.
    for (std::size_t i = 0; i < text.size();) out.push_back(AnsiFromCodePoint(NextCodePoint(text, i)));
    return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        // Only 0x80..0x9F goes through the table, and its unassigned bytes become U+FFFD. Every
        // other byte is its own code point, so 0xE9 becomes U+00E9, written as two UTF-8 bytes.
        if (b >= 0x80 && b < 0xA0) cp = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : kReplacement;
        AppendUtf8(out, cp);
    }
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Compares bytes and folds only ASCII letters, so non-ASCII letters that differ only in case
    // still compare unequal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Subtracting 32 maps 'a' (0x61) to 'A' (0x41). Bytes from 0x80 upward are untouched, so
        // UTF-8 stays valid.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

}  // namespace xlhost

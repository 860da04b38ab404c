// KexoLibClient::ToXml: the readable XML rendering of the records in the transmit buffer, used to
// show a reply to the user.
#include <cstdio>
#include <cstring>

#include "base/base64.h"
#include "base/field_text.h"
#include "base/number_text.h"
#include "net/compact_time.h"
#include "net/field_conversion.h"
#include "net/kexo_client.h"
#include "net/xml_text.h"

namespace net {

namespace {

// Nested records and groups deeper than this are shown as Base64 of their bytes, so crafted input
// cannot exhaust the stack.
constexpr int kMaxRenderDepth = 32;
constexpr int kMaxReadableBreaks = 5000;

std::string Printf(const char* format, long a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

void AppendInts(std::string& out, const KexoField& f, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += Printf("%ld", static_cast<long>(LoadI32(f.data + 4 * i)));
    }
}

void AppendDateParts(std::string& out, const base::CalendarRecord& c) {
    const long parts[6] = {c.year, c.month, c.day, c.hour, c.minute, c.second};
    for (long p : parts) out += Printf("%ld|", p);
    out += '|';
}

std::string TypeTag(const std::uint8_t* type) {
    std::string tag;
    AppendXmlEscaped(tag, std::string_view(reinterpret_cast<const char*>(type), 4));
    return tag;
}

void RenderFields(ByteRange fields, std::string& out, int depth);

// A record of type "APPE" whose field 2 holds a positive number n is tagged "f<n>".
std::string RecordTag(ByteRange record) {
    if (std::memcmp(record.data(), "APPE", 4) == 0) {
        FieldWalker walker(RecordFields(record));
        KexoField f;
        while (walker.Next(f)) {
            if (f.id != 2 || f.type == '-' || f.type == '*') continue;
            const std::int32_t n = FieldToInt32(f);
            if (n > 0) return Printf("f%ld", static_cast<long>(n));
            break;
        }
    }
    return TypeTag(record.data());
}

void RenderRecord(ByteRange record, std::string& out, int depth, bool nested) {
    const std::string tag = nested ? RecordTag(record) : TypeTag(record.data());
    out += '<';
    out += tag;
    out += '>';
    RenderFields(RecordFields(record), out, depth);
    out += "</";
    out += tag;
    out += '>';
}

void RenderValue(const KexoField& f, base::FieldValue& value, std::string& out, int depth) {
    if (f.type >= 'A' && f.type <= 'Z') {
        switch (f.type) {
            case 'A':
                return;
            case 'B':
                out += Printf("%ld", static_cast<long>(f.data[0]));
                return;
            case 'E':
                AppendInts(out, f, 1);
                return;
            case 'I':
                AppendInts(out, f, 2);
                return;
            case 'M':
                AppendInts(out, f, 3);
                return;
            case 'Q':
                AppendInts(out, f, 4);
                return;
            default:
                out += "??????";
                return;
        }
    }
    switch (f.type) {
        case 's':
            AppendXmlEscaped(out, f.text());
            return;
        case '8':
            AppendInts(out, f, 8);
            return;
        case 'i':
        case '#':
            out += base::FormatFixed6(FieldToDouble(f));
            return;
        case '.':
            AppendDateParts(out, DecodeCompactDateTime(LoadU32(f.data)));
            return;
        case 'y':
            AppendDateParts(out, DecodeTimestamp(f.data));
            return;
        case 'j':
            AppendXmlEscaped(out, base::ValueToText(value));
            return;
        case '!':
            if (depth >= kMaxRenderDepth) {
                out += base::Base64Encode(f.text());
            } else {
                RenderFields(f.bytes(), out, depth + 1);
            }
            return;
        default:
            out += "??????";
            return;
    }
}

void RenderFields(ByteRange fields, std::string& out, int depth) {
    // Once a nested record whose type begins with "SCR" is met, it and every later nested record at
    // this level are shown as Base64 of their field bytes.
    bool opaque = false;
    FieldWalker walker(fields);
    KexoField f;
    base::FieldValue value;
    while (walker.Next(f, &value)) {
        if (f.type == '+') {
            if (std::memcmp(f.data, "SCR", 3) == 0) opaque = true;
            if (opaque || depth >= kMaxRenderDepth) {
                const std::string tag = TypeTag(f.data);
                out += '<' + tag + '>';
                out += base::Base64Encode(AsText(RecordFields(f.bytes())));
                out += "</" + tag + '>';
            } else {
                RenderRecord(f.bytes(), out, depth + 1, true);
            }
            continue;
        }
        const std::string id = Printf("%lu", static_cast<unsigned long>(f.id));
        if (f.type == 'j') {
            char buf[96];
            std::snprintf(buf, sizeof buf, "<f%s%lu p=\"%ld\" l=\"%ld\">", "", static_cast<unsigned long>(f.id),
                          static_cast<long>(f.subtype), static_cast<long>(f.param));
            out += buf;
        } else {
            out += "<f" + id + '>';
        }
        RenderValue(f, value, out, depth);
        out += "</f" + id + '>';
    }
}

// Makes the text readable: each "><" becomes ">\n <", at most 5000 times.
std::string Readable(const std::string& xml) {
    std::string out;
    out.reserve(xml.size() + xml.size() / 8);
    int breaks = 0;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        out += xml[i];
        if (xml[i] == '>' && i + 1 < xml.size() && xml[i + 1] == '<' && breaks < kMaxReadableBreaks) {
            out += "\n ";
            ++breaks;
        }
    }
    return out;
}

}  // namespace

std::string KexoLibClient::ToXml() const {
    std::string xml;
    const ByteRange all = TxBuffer();
    std::size_t pos = 0;
    while (all.size() - pos >= kRecordHeaderSize) {
        const ByteRange record = FirstRecord(all.subspan(pos));
        RenderRecord(record, xml, 0, false);
        pos += record.size();
    }
    return Readable(xml);
}

}  // namespace net

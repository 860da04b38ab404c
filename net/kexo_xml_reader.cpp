// KexoLibClient::FromXml and AddXmlText: reading the XML text form of a record (the HTTP pinboard
// answer) into records.
//
// Text form: an optional "<?...>" declaration, an optional "<pinboard-response>" element, and one
// element per field: "f<id>" or "F<id>", optionally followed by "-", ":" or "_" and a type letter
// ("f12_E"). "mvl<n>" elements hold an "MVLD" record; any other element is a nested record of that
// type.
#include <cstring>

#include "base/number_text.h"
#include "net/kexo_client.h"
#include "net/xml_text.h"

namespace net {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atol: leading white space, an optional sign, digits; saturating.
std::int32_t AtoL(std::string_view s, std::size_t* used = nullptr) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::int64_t v = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        if (v <= 2147483648LL) v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (used != nullptr) *used = i;
    return static_cast<std::int32_t>(v);
}

// Up to count integers, separated by "," (and, when allowDotBar, "." or "|"); missing ones are 0.
void ReadIntList(std::string_view s, std::int32_t* out, int count, bool allowDotBar) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t used = 0;
        out[i] = AtoL(s, &used);
        s.remove_prefix(used);
        if (s.empty()) return;
        const char sep = s.front();
        if (sep != ',' && !(allowDotBar && (sep == '.' || sep == '|'))) return;
        s.remove_prefix(1);
    }
}

// Not starting with "0", and (after one optional "-") only decimal digits, at least one.
bool IsNumeric(std::string_view v) {
    if (v.empty() || v.front() == '0') return false;
    if (v.front() == '-') v.remove_prefix(1);
    if (v.empty()) return false;
    for (char c : v) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

class XmlRecordReader {
public:
    explicit XmlRecordReader(std::string_view text) : s_(text) {}

    bool Read(KexoLibClient& client) {
        bool first = true;
        while (!aborted_) {
            while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
            if (pos_ >= s_.size()) break;
            if (s_[pos_] != '<') {
                SkipTo('<');
                continue;
            }
            if (At("<?") || At("<!")) {
                ++pos_;
                SkipTo('<');
                continue;
            }
            if (At("</")) {
                SkipPast('>');
                continue;
            }
            Tag tag = ReadTag();
            if (first && tag.name == "pinboard-response") {
                first = false;
                if (!tag.selfClosing) ReadChildren(client, 1);
                continue;
            }
            first = false;
            BeginTopRecord(client, tag.name);
            if (!tag.selfClosing) ReadChildren(client, 1);
            // A later element at the top level begins another record.
            first = true;
        }
        return added_;
    }

private:
    struct Tag {
        std::string_view name;
        bool selfClosing = false;
    };

    bool At(std::string_view what) const { return s_.substr(pos_).starts_with(what); }

    void SkipTo(char c) {
        std::size_t p = s_.find(c, pos_);
        pos_ = p == std::string_view::npos ? s_.size() : p;
    }

    void SkipPast(char c) {
        std::size_t p = s_.find(c, pos_);
        pos_ = p == std::string_view::npos ? s_.size() : p + 1;
    }

    // At "<": reads the element name and moves past the tag's ">".
    Tag ReadTag() {
        Tag tag;
        std::size_t start = pos_ + 1;
        std::size_t end = start;
        while (end < s_.size() && !IsSpace(s_[end]) && s_[end] != '>' && s_[end] != '/') ++end;
        tag.name = s_.substr(start, end - start);
        pos_ = end;
        SkipPast('>');
        tag.selfClosing = pos_ >= 2 && pos_ <= s_.size() && s_[pos_ - 1] == '>' && s_[pos_ - 2] == '/';
        return tag;
    }

    static void TypeOf(std::string_view name, char (&type)[4]) {
        std::memset(type, 0, 4);
        std::memcpy(type, name.data(), name.size() < 4 ? name.size() : 4);
    }

    // The first element at the top level begins a record of its type. A client that holds nothing but
    // one empty record (the caller prepared it) has that record retyped instead, so the getters find
    // the fields in the first record.
    void BeginTopRecord(KexoLibClient& client, std::string_view name) {
        char type[4];
        TypeOf(name, type);
        ByteRange tx = client.TxBuffer();
        if (tx.size() == kRecordHeaderSize && LoadU32(tx.data() + 4) == kRecordHeaderSize) {
            std::vector<std::uint8_t> header(tx.begin(), tx.end());
            std::memcpy(header.data(), type, 4);
            client.AttachTxBuffer(header.data(), header.size(), true);
        } else {
            client.BeginRecord(std::string_view(type, 4));
        }
        added_ = true;
    }

    // Reads elements into the record until its closing tag or the end of the text.
    void ReadChildren(KexoLibClient& record, int depth) {
        if (depth > KexoLibClient::kMaxXmlDepth) {
            aborted_ = true;
            return;
        }
        while (!aborted_) {
            SkipTo('<');
            if (pos_ >= s_.size()) return;
            if (At("</")) {
                SkipPast('>');
                return;
            }
            if (At("<?") || At("<!")) {
                SkipPast('>');
                continue;
            }
            Tag tag = ReadTag();
            std::uint32_t id = 0;
            char letter = 0;
            if (ParseFieldName(tag.name, id, letter)) {
                std::string_view value;
                if (!tag.selfClosing) {
                    std::size_t lt = s_.find('<', pos_);
                    if (lt == std::string_view::npos) lt = s_.size();
                    value = s_.substr(pos_, lt - pos_);
                    pos_ = lt;
                    SkipPast('>');  // the element's closing tag
                }
                AddField(record, id, letter, value);
            } else if (tag.name.size() > 3 && tag.name.starts_with("mvl") && AllDigits(tag.name.substr(3))) {
                KexoLibClient child;
                child.BeginRecord("MVLD");
                if (!tag.selfClosing) ReadChildren(child, depth + 1);
                if (aborted_) return;
                // The MVLD record is kept whole inside a group under the element's number.
                KexoLibClient holder;
                holder.BeginRecord("HOLD");
                holder.AddNestedCopy(child);
                added_ |= record.AddGroup(Number(tag.name.substr(3)), RecordFields(holder.TxRecord()));
            } else {
                char type[4];
                TypeOf(tag.name, type);
                KexoLibClient child;
                child.BeginRecord(std::string_view(type, 4));
                if (!tag.selfClosing) ReadChildren(child, depth + 1);
                if (aborted_) return;
                added_ |= record.AddNestedCopy(child);
            }
        }
    }

    static bool AllDigits(std::string_view s) {
        for (char c : s) {
            if (!IsDigit(c)) return false;
        }
        return !s.empty();
    }

    static std::uint32_t Number(std::string_view digits) {
        std::uint64_t v = 0;
        for (char c : digits) {
            if (!IsDigit(c)) break;
            v = v * 10 + static_cast<unsigned>(c - '0');
            if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
        }
        return static_cast<std::uint32_t>(v);
    }

    // "f12", "F12", "f12_E", "f12-s", "f12:i".
    static bool ParseFieldName(std::string_view name, std::uint32_t& id, char& letter) {
        if (name.size() < 2 || (name[0] != 'f' && name[0] != 'F') || !IsDigit(name[1])) return false;
        std::size_t i = 1;
        while (i < name.size() && IsDigit(name[i])) ++i;
        id = Number(name.substr(1, i - 1));
        letter = 0;
        if (i + 1 < name.size() && (name[i] == '-' || name[i] == ':' || name[i] == '_')) letter = name[i + 1];
        return true;
    }

    void AddField(KexoLibClient& record, std::uint32_t id, char letter, std::string_view value) {
        bool ok = false;
        switch (letter) {
            case '8': {
                std::int32_t v[8];
                ReadIntList(value, v, 8, true);
                std::uint8_t bytes[32];
                for (int i = 0; i < 8; ++i) StoreU32(bytes + 4 * i, static_cast<std::uint32_t>(v[i]));
                ok = record.AddFixed(id, '8', bytes, sizeof bytes);
                break;
            }
            case 'B': {
                std::uint8_t b = 0;
                if (IsNumeric(value) && value.size() > 1) {
                    b = static_cast<std::uint8_t>(AtoL(value));
                } else if (!value.empty()) {
                    b = static_cast<std::uint8_t>(value.front());
                }
                ok = record.AddByte(id, b);
                break;
            }
            case 'E':
                ok = record.AddInt(id, AtoL(value));
                break;
            case 'M':
            case 'Q': {
                const int count = letter == 'M' ? 3 : 4;
                std::int32_t v[4];
                ReadIntList(value, v, count, false);
                std::uint8_t bytes[16];
                for (int i = 0; i < count; ++i) StoreU32(bytes + 4 * i, static_cast<std::uint32_t>(v[i]));
                ok = record.AddFixed(id, letter, bytes, static_cast<std::size_t>(4 * count));
                break;
            }
            case 'i':
                ok = record.AddDouble(id, base::ParseLeadingDouble(value));
                break;
            case 's':
                ok = record.AddXmlText(id, value.data(), value.size());
                break;
            default:
                if (IsNumeric(value) && value.size() <= 9) {
                    ok = record.AddInt(id, AtoL(value));
                } else {
                    ok = record.AddXmlText(id, value.data(), value.size());
                }
                break;
        }
        added_ |= ok;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    bool aborted_ = false;
    bool added_ = false;
};

}  // namespace

bool KexoLibClient::AddXmlText(std::uint32_t id, const char* bytes, std::size_t length) {
    const std::string text = XmlUnescape(std::string_view(bytes ? bytes : "", bytes ? length : 0));
    return AddSized('s', id, text.data(), text.size(), 4);
}

bool KexoLibClient::FromXml(std::string_view text) {
    XmlRecordReader reader(text);
    return reader.Read(*this);
}

}  // namespace net

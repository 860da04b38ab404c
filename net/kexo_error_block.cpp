/*
 * Converts the error block to and from a "KLEB" record, reads the integer fields of a "KXER" error
 * answer, and builds the one-line description used in messages. ToRecord writes the record through
 * a temporary KexoLibClient. FromRecord and FromErrorReply read fields back with FieldWalker and
 * turn numbers into int32 through FieldToInt32.
 */
#include "net/kexo_error_block.h"

#include <cstdio>

#include "net/field_conversion.h"
#include "net/kexo_client.h"
#include "platform/locale.h"

namespace net {

// Uses a fresh client, so the returned string holds exactly one record with its header.
std::string KexoLibErrorBlock::ToRecord() const {
    KexoLibClient c;
    c.BeginRecord("KLEB");
    c.AddString(110, std::string_view(Routine));
    c.AddString(111, std::string_view(Line));
    c.AddString(112, std::string_view(SqlState));
    c.AddString(113, std::string_view(ColumnName));
    // Field 114 is written only when DetailText is non-empty, so a reader cannot tell an empty
    // detail from a missing one.
    if (!DetailText.empty()) c.AddString(114, std::string_view(DetailText));
    c.AddInt(115, RowsAffected);
    c.AddInt(116, LogicalError);
    c.AddInt(117, BaseError);
    c.AddInt(118, OsError);
    c.AddInt(119, ShmmemError);
    // Text 120 is looked up from OsError at write time and cut to kOsErrorStrMax bytes. FromRecord
    // does not read it back.
    if (OsError != 0) {
        std::string text = platform::SystemErrorText(static_cast<std::uint32_t>(OsError));
        if (text.size() > kOsErrorStrMax) text.resize(kOsErrorStrMax);
        c.AddString(120, std::string_view(text));
    }
    ByteRange r = c.TxRecord();
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// Fills a fresh block and assigns it only at the end. Fields missing from the record end up empty
// or zero, not left at their earlier values. After the type check it always returns true, even for
// a record with no fields.
bool KexoLibErrorBlock::FromRecord(ByteRange record) {
    if (RecordType(record) != "KLEB") return false;
    KexoLibErrorBlock b;
    FieldWalker walker(RecordFields(record));
    KexoField f;
    while (walker.Next(f)) {
        // Texts are taken only from "s" fields, which includes "t" because the reader reports it
        // as "s". A number under a text id is ignored.
        const bool text = f.type == 's';
        switch (f.id) {
            case 110:
                if (text) b.SetRoutine(f.text());
                break;
            case 111:
                if (text) b.SetLine(f.text());
                break;
            case 112:
                if (text) b.SetSqlState(f.text());
                break;
            case 113:
                if (text) b.SetColumnName(f.text());
                break;
            case 114:
                if (text) b.SetDetailText(f.text());
                break;
            case 115:
                // FieldToInt32 accepts any field type, so a text or double under an integer id is
                // converted rather than skipped.
                b.RowsAffected = FieldToInt32(f);
                break;
            case 116:
                b.LogicalError = FieldToInt32(f);
                break;
            case 117:
                b.BaseError = FieldToInt32(f);
                break;
            case 118:
                b.OsError = FieldToInt32(f);
                break;
            case 119:
                b.ShmmemError = FieldToInt32(f);
                break;
            default:
                break;  // 120, the message text, is rebuilt from OsError when needed
        }
    }
    *this = std::move(b);
    return true;
}

bool KexoLibErrorBlock::FromField(const KexoField& f) {
    // For "+" the field's bytes begin at the nested record's type, so they form a whole record.
    // For "s" and "r" the payload itself must be one. Any other type returns false and leaves the
    // block unchanged.
    if (f.type == '+' || f.type == 's' || f.type == 'r') return FromRecord(f.bytes());
    return false;
}

void KexoLibErrorBlock::FromErrorReply(ByteRange fields) {
    // The first occurrence of each field counts, as with the getters.
    bool seen[4] = {false, false, false, false};
    FieldWalker walker(fields);
    KexoField f;
    while (walker.Next(f)) {
        // Filler and metadata fields carry no value and are skipped. The seen array is indexed by
        // the id, so slot 0 is never used and ids outside 1..3 are dropped before they index it.
        if (f.type == '-' || f.type == '*' || f.id < 1 || f.id > 3 || seen[f.id]) continue;
        seen[f.id] = true;
        const std::int32_t v = FieldToInt32(f);
        if (f.id == 1) LogicalError = v;
        if (f.id == 2) BaseError = v;
        if (f.id == 3) OsError = v;
    }
}

// The LogicalError text comes first, then at most one BaseError detail. Only kSocketConnectFailed
// shows OsError, and BaseError 0 adds nothing.
std::string KexoLibErrorBlock::Describe() const {
    std::string logical;
    switch (LogicalError) {
        case 1:
            logical = "Host Offline";
            break;
        case 3:
            logical = "Host is online, but not KEXO enabled";
            break;
        case 4:
            logical = "No Host has been specified";
            break;
        default: {
            char buf[32];
            // 32 bytes hold "LogicalError=" plus any long value, since a long has at most 20
            // characters.
            std::snprintf(buf, sizeof buf, "LogicalError=%ld", static_cast<long>(LogicalError));
            logical = buf;
        }
    }
    std::string text = Routine + "(" + Line + ") " + logical;
    char buf[48];
    if (BaseError == kNoSocketHandles) {
        text += " No socket handles available";
    } else if (BaseError == kSocketConnectFailed) {
        std::snprintf(buf, sizeof buf, " WinSockError=%ld", static_cast<long>(OsError));
        text += buf;
    } else if (BaseError != 0) {
        std::snprintf(buf, sizeof buf, " BaseError=%ld", static_cast<long>(BaseError));
        text += buf;
    }
    return text;
}

}  // namespace net

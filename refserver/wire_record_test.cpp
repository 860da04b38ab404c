/*
 * Checks the writer's exact bytes for each field kind against hand-built layouts. It also checks
 * that the reader returns what the writer wrote, and that the reader stops cleanly at bad lengths
 * and unknown type bytes.
 */
#include "refserver/wire_record.h"

#include <gtest/gtest.h>

#include <functional>

namespace refserver {
namespace {

using namespace std::string_literals;

TEST(RecordWriter, WritesFieldLayouts) {
    struct Case {
        const char* what;
        std::function<void(RecordWriter&)> add;
        std::string fields;
    } cases[] = {
        {"empty record", [](RecordWriter&) {}, ""},
        {"E id 3", [](RecordWriter& w) { w.AddInt(3, -2); }, "E\x03\xFE\xFF\xFF\xFF"s},
        {"E id 256 is wide", [](RecordWriter& w) { w.AddInt(256, 1); }, "\xC5\x00\x01\x00\x00\x01\x00\x00\x00"s},
        {"I low word first", [](RecordWriter& w) { w.AddInt64(3, 12345678); },
         "I\x03\x4E\x61\xBC\x00\x00\x00\x00\x00"s},
        {"A null", [](RecordWriter& w) { w.AddNull(3); }, "A\x03"s},
        {"127 bytes are t", [](RecordWriter& w) { w.AddString(19, std::string(127, 'x')); },
         "t\x13\x7F"s + std::string(127, 'x')},
        {"128 bytes are s", [](RecordWriter& w) { w.AddString(19, std::string(128, 'x')); },
         "s\x13\x80\x00\x00\x00"s + std::string(128, 'x')},
        {"y timestamp", [](RecordWriter& w) { w.AddUtcTime(3, 2018, 9, 17, 10, 55, 45, 7); },
         "y\x03\xE2\x07\x09\x11\x0A\x37\x2D\x07\x00UTC\x00\x00\x00"s},
        {"nested record",
         [](RecordWriter& w) {
             // The expected nested length 0x0E is 14: its own eight-byte header plus the six-byte
             // E field. The leading '+' is not counted.
             w.OpenNested("CROW");
             w.AddInt(21, 5);
             w.CloseNested();
             w.AddNull(1);
         },
         "+CROW\x0E\x00\x00\x00"
         "E\x15\x05\x00\x00\x00"
         "A\x01"s},
    };
    for (const auto& c : cases) {
        RecordWriter w("PINR");
        c.add(w);
        // Only the low byte of the length is built, which holds because every case stays under
        // 256. For example, the 128-byte text gives 8 + 134 = 142.
        const std::string want = "PINR"s + char(8 + c.fields.size()) + "\x00\x00\x00"s + c.fields;
        EXPECT_EQ(w.bytes(), want) << c.what;
    }
}

TEST(RecordReader, ReadsWhatTheWriterWrote) {
    RecordWriter w("PINB");
    w.AddString(19, "shop.name");
    w.AddString(20, std::string(300, 'p'));
    w.AddInt(300, 7);
    w.OpenNested("CROW");
    w.AddInt(21, 1);
    // The CROW record is still open here, yet the bytes must parse and expose it as id -1.
    RecordReader r(w.bytes());
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.type(), "PINB");
    EXPECT_EQ(r.Text(19), "shop.name");
    EXPECT_EQ(r.Text(20)->size(), 300u);
    EXPECT_EQ(r.Integer(300), 7);
    ASSERT_NE(r.Find(-1), nullptr);
    EXPECT_EQ(r.Find(-1)->data.substr(0, 4), "CROW");
    EXPECT_FALSE(r.Text(99));
}

TEST(RecordReader, StopsAtDamage) {
    // A text whose stated length runs past the record, an unknown type byte, a record shorter than its header says.
    const std::string overrun =
        "PINB\x14\x00\x00\x00"
        "E\x01\x01\x00\x00\x00"
        "s\x02\xFF\x00\x00\x00"s;
    // The header says 20 bytes, which is 8 + 6 + 6. The s field claims 0xFF bytes, so only the E
    // field survives.
    RecordReader a(overrun);
    ASSERT_TRUE(a.valid());
    EXPECT_EQ(a.fields().size(), 1u);
    // Type byte 0x01 is unknown, so the walk ends before any field.
    RecordReader b(
        "PINB\x0C\x00\x00\x00"
        "\x01\x02\x03\x04"s);
    EXPECT_TRUE(b.fields().empty());
    // The header claims 64 bytes but only 8 exist.
    EXPECT_FALSE(RecordReader("PINB\x40\x00\x00\x00"s).valid());
    EXPECT_FALSE(RecordReader("PIN"s).valid());
    // Length 11 leaves room for the t field's header only, not its 5 bytes of text, so no field is
    // kept.
    EXPECT_EQ(RecordReader("PINB\x0B\x00\x00\x00"
                           "t\x13\x05"s)
                  .fields()
                  .size(),
              0u);
}

}  // namespace
}  // namespace refserver

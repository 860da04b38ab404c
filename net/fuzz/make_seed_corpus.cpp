// Writes the seed corpora of the record fuzz targets from real records built with KexoLibClient:
//   kexo_seed_corpus <folder>   (the folder holding record_walker/, from_xml/, cell_value/)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/kexo_client.h"

namespace {

// Output folder from the command line. main sets it before any Write, since every path is joined
// onto it.
std::filesystem::path g_root;

// Creates the target subfolder as needed and truncates any file of the same name, so a rerun
// rewrites the seed.
void Write(const char* target, const char* name, net::ByteRange bytes) {
    const std::filesystem::path dir = g_root / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the text's bytes with no terminating zero.
void Write(const char* target, const char* name, std::string_view text) { Write(target, name, net::AsBytes(text)); }

// A fixed time keeps the seeds the same on every run; the fields not set keep CalendarRecord's
// defaults.
base::CalendarRecord SampleTime() {
    base::CalendarRecord t;
    t.year = 2018;
    t.month = 9;
    t.day = 17;
    t.hour = 10;
    t.minute = 55;
    t.second = 45;
    return t;
}

// Builds records with one KexoLibClient and writes their TxRecord bytes for the record_walker
// target. Reset before each BeginRecord starts the next record from scratch.
void RecordWalker() {
    net::KexoLibClient c;
    c.BeginRecord("PINB");
    c.AddString(19, "sales.total");
    c.AddString(20, "p1=North&p2=2018");
    c.AddInt(32, 1);
    c.AddInt(27, 141);
    Write("record_walker", "pinb_request", c.TxRecord());

    c.Reset();
    c.BeginRecord("PINR");
    c.AddInt64(3, 12345678);
    c.AddInt(60, 2);
    Write("record_walker", "pinr_answer", c.TxRecord());

    c.Reset();
    c.BeginRecord("ALLT");
    c.AddNull(1);
    c.AddByte(2, 'x');
    c.AddInt(3, -5);
    c.AddDouble(4, 2.5);
    c.AddDecimal(5, "-123.45");
    c.AddDateTime(6, SampleTime());
    c.AddUtcTime(7, SampleTime());
    c.AddFixed(8, 'M', "abcdefghijkl", 12);
    c.AddFixed(9, '8', nullptr, 32);
    // The literal starts with a zero byte, so its length is passed as 2 explicitly.
    c.AddRaw(10, "\x00\x01", 2);
    c.AddString(300, std::string(140, 's'));
    const std::int32_t four = 4;
    // The int32 4 is passed as its bytes in host order.
    c.AddTypedValue(11, 4, 2, net::ByteRange(reinterpret_cast<const std::uint8_t*>(&four), 4));
    c.AddTypedValue(12, 77, 70000, net::AsBytes("typed"));
    c.AddFiller();
    std::string entries;
    net::KexoLibClient::MetadataText(entries, 7, "name");
    net::KexoLibClient one;
    one.BeginRecord("ONE_");
    one.AddInt(42, 1);
    // The same finished record "one" supplies both the metadata field entry and group 13.
    net::KexoLibClient::MetadataField(entries, net::RecordFields(one.TxRecord()));
    c.AddMetadata(net::AsBytes(entries));
    c.AddGroup(13, net::RecordFields(one.TxRecord()));
    c.OpenNested("SUBR");
    c.AddInt(1, 1);
    c.CloseNested();
    Write("record_walker", "every_type", c.TxRecord());

    c.Reset();
    c.BeginRecord("ARAY");
    c.AddInt(2, 3);
    c.OpenNested("COLD");
    c.AddString(3, "Name");
    c.CloseNested();
    // Three fields share number 7, giving the entries a, b and c.
    for (const char* e : {"a", "b", "c"}) c.AddString(7, e);
    net::KexoLibErrorBlock block;
    block.SetRoutine("Fetch");
    block.LogicalError = 3;
    // The error block goes in as a text field, and it is also written alone as its own seed below.
    c.AddString(11, block.ToRecord());
    Write("record_walker", "array_answer", c.TxRecord());

    c.Reset();
    c.BeginRecord("LIST");
    // No CloseNested is called in this loop, so all six OpenNested calls are still open when
    // TxRecord is taken.
    for (int i = 0; i < 6; ++i) {
        c.OpenNested(i % 2 ? "DMPB" : "DMRD");
        c.AddInt(1, i);
    }
    Write("record_walker", "nested_list", c.TxRecord());

    // A record type starting with "@@" makes the fuzz target also try the record repeated past
    // the skip-index threshold.
    c.Reset();
    c.BeginRecord("@@LS");
    for (int i = 0; i < 3; ++i) {
        c.OpenNested("ROWS");
        c.AddInt(1, i);
        c.AddString(2, "row");
    }
    Write("record_walker", "large_list", c.TxRecord());

    const std::string kleb = block.ToRecord();
    Write("record_walker", "error_block", net::AsBytes(kleb));
}

// Hand-written XML seeds cover entity escapes, type suffixes on field names, nested elements and
// an empty element. The last seed comes from ToXml, so it matches the client's own rendering.
void FromXml() {
    Write("from_xml", "pinboard_response",
          "<?xml version=\"1.0\"?>\n<pinboard-response><f3>42</f3><f4_s>a &amp; b &#x41;</f4_s></pinboard-response>");
    Write("from_xml", "typed_fields",
          "<PINR><f1_E>-7</f1_E><f2_i>2.5</f2_i><f3_M>1,2,3</f3_M><f4_Q>1,2,3,4</f4_Q><f5_8>1|2|3|4|5|6|7|8</f5_8>"
          "<f6_B>65</f6_B><f7>042</f7><f8>1234567890</f8></PINR>");
    Write("from_xml", "nested",
          "<PINR><ROWS><f1>1</f1><ROWS><f1>2</f1></ROWS></ROWS><mvl4><f9>x</f9></mvl4><empty/></PINR>");
    net::KexoLibClient c;
    c.BeginRecord("PINR");
    // Holds characters that XML escapes plus two bytes above 0x7F.
    c.AddString(3, "text <with> & escapes \x92\xE9");
    c.AddInt(4, 5);
    // APPE is still open when ToXml is called.
    c.OpenNested("APPE");
    c.AddInt(2, 3);
    Write("from_xml", "rendered", c.ToXml());
}

void CellValue() {
    // One cell of each type byte in order, ending with 255. These are the test's bytes, except
    // that the 32-bit integer is 1.
    const std::uint8_t cells[] = {1,    200,  2,    0x18, 0xFC, 4,    1,    0,    0,    0,    16,   0,    0,
                                  0,    0,    0,    0,    0xF8, 0x3F, 17,   0x98, 0x3A, 0,    0,    0,    0,
                                  0,    0,    18,   0,    0,    0,    0,    0,    0,    0xF8, 0x3F, 19,   20,
                                  21,   32,   3,    0,    0,    0,    'a',  'b',  'c',  33,   34,   2,    'h',
                                  'i',  253,  255};
    Write("cell_value", "every_cell", net::ByteRange(cells, sizeof cells));
    // -15000 ten-thousandths, followed by the end marker.
    const std::uint8_t money[] = {17, 0x68, 0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 255};
    Write("cell_value", "negative_money", net::ByteRange(money, sizeof money));
    const std::uint8_t text[] = {32, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 255};
    Write("cell_value", "text", net::ByteRange(text, sizeof text));
}

}  // namespace

// Returns 2 on a wrong argument count; otherwise writes all three corpora and returns 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kexo_seed_corpus <corpus folder>\n");
        return 2;
    }
    g_root = argv[1];
    RecordWalker();
    FromXml();
    CellValue();
    return 0;
}

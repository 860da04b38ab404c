#include <gtest/gtest.h>

#include <string>

#include "net/kexo_client.h"
#include "net/xml_text.h"

namespace net {
namespace {

KexoLibClient Parsed(std::string_view xml) {
    KexoLibClient c;
    c.BeginRecord("PINR");
    c.FromXml(xml);
    return c;
}

TEST(FromXmlTest, FieldValuesByText) {
    const struct {
        const char* xml;
        char type;
        std::string text;
    } cases[] = {
        {"<f7>042</f7>", 's', "042"},              // a leading zero is not numeric
        {"<f7>42</f7>", 'E', "42"},
        {"<f7>-42</f7>", 'E', "-42"},
        {"<f7>1234567890</f7>", 's', "1234567890"},  // ten digits stay text
        {"<f7>123456789</f7>", 'E', "123456789"},
        {"<f7>0</f7>", 's', "0"},
        {"<f7>-</f7>", 's', "-"},
        {"<f7>4.5</f7>", 's', "4.5"},
        {"<f7>a &lt;b&gt; &amp; &quot;c&quot;</f7>", 's', "a <b> & quot;cquot;"},
        {"<F7_E>12abc</F7_E>", 'E', "12"},
        {"<f7-s>42</f7-s>", 's', "42"},
        {"<f7:i>2.5</f7:i>", 'i', "2.500000"},
        {"<f7_B>65</f7_B>", 'B', "A"},   // numeric and longer than one character: the number
        {"<f7_B>7</f7_B>", 'B', "7"},    // one character: its code
        {"<f7_B>xyz</f7_B>", 'B', "x"},
        {"<f7_Z>42</f7_Z>", 'E', "42"},  // an unknown letter reads like no letter
        {"<f7/>", 's', ""},
    };
    for (const auto& c : cases) {
        KexoLibClient client = Parsed(std::string("<pinboard-response>") + c.xml + "</pinboard-response>");
        KexoField f;
        ASSERT_TRUE(client.GetData(7, 0, f)) << c.xml;
        EXPECT_EQ(f.type, c.type) << c.xml;
        std::string text;
        client.GetText(7, 0, text, true);
        EXPECT_EQ(text, c.text) << c.xml;
    }
}

TEST(FromXmlTest, IntegerListsAndBlocks) {
    KexoLibClient c = Parsed("<PINR><f1_M>1,-2,3</f1_M><f2_Q>4,5</f2_Q><f3_8>1.2|3,4,5,6,7,8</f3_8></PINR>");
    KexoField f;
    ASSERT_TRUE(c.GetData(1, 0, f));
    ASSERT_EQ(f.type, 'M');
    EXPECT_EQ(LoadI32(f.data + 4), -2);
    ASSERT_TRUE(c.GetData(2, 0, f));
    ASSERT_EQ(f.type, 'Q');
    EXPECT_EQ(LoadI32(f.data + 4), 5);
    EXPECT_EQ(LoadI32(f.data + 8), 0);  // missing ones are 0
    ASSERT_TRUE(c.GetData(3, 0, f));
    ASSERT_EQ(f.type, '8');
    EXPECT_EQ(LoadI32(f.data + 28), 8);
}

TEST(FromXmlTest, DocumentShapes) {
    // The caller's empty "PINR" record takes the fields of a pinboard response.
    KexoLibClient a = Parsed("<?xml version=\"1.0\"?>\r\n<pinboard-response>\n  <f3>12</f3>\n</pinboard-response>");
    std::int32_t v = 0;
    EXPECT_TRUE(a.GetInt(3, v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(a.AnswerType(), "PINR");

    // Any other first element names the record; an empty prepared record takes that type.
    KexoLibClient b = Parsed("<PINRESULT><f3>5</f3><ROWS><f1>1</f1><ROWS><f1>2</f1></ROWS></ROWS>"
                             "<mvl4><f9>x</f9></mvl4></PINRESULT>");
    EXPECT_EQ(b.AnswerType(), "PINR");
    EXPECT_EQ(b.TxBuffer().size(), b.TxRecord().size());
    EXPECT_TRUE(b.GetInt(3, v));
    KexoLibClient rows, inner;
    ASSERT_TRUE(b.FindNested("ROWS", 0, rows, true));
    ASSERT_TRUE(rows.FindNested("ROWS", 0, inner, true));
    EXPECT_TRUE(inner.GetInt(1, v));
    EXPECT_EQ(v, 2);
    // "mvl" elements become an "MVLD" record held in a group under their number.
    KexoField group;
    ASSERT_TRUE(b.GetData(4, 0, group));
    ASSERT_EQ(group.type, '!');
    FieldWalker walker(group.bytes());
    KexoField nested;
    ASSERT_TRUE(walker.Next(nested));
    ASSERT_EQ(nested.type, '+');
    EXPECT_EQ(RecordType(nested.bytes()), "MVLD");

    // A client that already holds fields gets a new record.
    KexoLibClient c;
    c.BeginRecord("FRST");
    c.AddInt(1, 1);
    c.FromXml("<SCND><f2>2</f2></SCND>");
    EXPECT_EQ(RecordType(c.TxRecord()), "SCND");
    EXPECT_EQ(c.AnswerType(), "FRST");
}

TEST(FromXmlTest, DeepNestingEndsTheParse) {
    std::string xml;
    for (int i = 0; i < 200; ++i) xml += "<DEEP>";
    xml += "<f1>1</f1>";
    for (int i = 0; i < 200; ++i) xml += "</DEEP>";
    KexoLibClient c = Parsed("<ROOT><f2>2</f2>" + xml + "</ROOT>");
    std::int32_t v;
    EXPECT_TRUE(c.GetInt(2, v));  // what came before the deep part is kept
    KexoLibClient nested;
    EXPECT_FALSE(c.FindNested("DEEP", 0, nested, true));
}

TEST(AddXmlTextTest, CharacterReferences) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"&#x41;", "A"},                    // below 128: one byte
        {"&#x7FF;", "\xDF\xBF"},            // up to 2047: two-byte UTF-8
        {"&#x800;", ""},                    // larger: nothing
        {"&#xe9", "\xC3\xA9"},              // ended by the end of the text
        {"&#x41Z", "AZ"},                   // ended by another character, which is kept
        {"&#65;", "65;"},                   // "&#" without "x" is dropped
        {"&quot;", "quot;"},
        {"&&lt;", "&lt;"},
        {"tail&", "tail"},
        {"&#x110000000041;", ""},           // a huge code stays large
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlUnescape(c.in), c.out) << c.in;
        KexoLibClient client;
        client.BeginRecord("TEXT");
        ASSERT_TRUE(client.AddXmlText(1, c.in, std::strlen(c.in)));
        EXPECT_EQ(client.TxRecord()[8], 's');  // always "s", even when short
    }
}

TEST(ToXmlTest, RendersEveryFieldType) {
    KexoLibClient c;
    c.BeginRecord("PINR");
    c.AddString(1, "a<b>&\"c\"\t\x01\x92\x85\xE9");
    c.AddNull(2);
    c.AddByte(3, 200);
    c.AddInt(4, -5);
    c.AddInt64(5, (static_cast<std::int64_t>(-2) << 32) | 7);
    c.AddFixed(6, 'M', "\x01\0\0\0\x02\0\0\0\xFF\xFF\xFF\xFF", 12);
    c.AddDouble(7, 2.5);
    c.AddDecimal(8, "-1.25");
    base::CalendarRecord t;
    t.year = 2018;
    t.month = 9;
    t.day = 17;
    t.hour = 10;
    t.minute = 55;
    t.second = 45;
    c.AddDateTime(9, t);
    c.AddUtcTime(10, t);
    const std::int32_t n = 44;
    c.AddTypedValue(11, 4, 3, ByteRange(reinterpret_cast<const std::uint8_t*>(&n), 4));
    c.AddRaw(12, "xy", 2);
    c.AddFixed(13, 'Q', "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16);
    std::uint8_t block[32] = {};
    block[28] = 9;
    c.AddFixed(14, '8', block, 32);
    c.OpenNested("SUBR");
    c.AddInt(1, 1);
    c.CloseNested();
    KexoLibClient g;
    g.BeginRecord("GRP_");
    g.AddInt(5, 6);
    c.AddGroup(15, RecordFields(g.TxRecord()));

    const std::string expected =
        "<PINR>\n <f1>a&lt;b&gt;&amp;\"c\"\t.'.\xC3\xA9</f1>\n <f2>\n </f2>\n <f3>200</f3>\n <f4>-5</f4>\n"
        " <f5>7,-2</f5>\n <f6>1,2,-1</f6>\n <f7>2.500000</f7>\n <f8>-1.250000</f8>\n"
        " <f9>2018|9|17|10|55|45||</f9>\n <f10>2018|9|17|10|55|45||</f10>\n <f11 p=\"4\" l=\"3\">44</f11>\n"
        " <f12>??????" "</f12>\n <f13>1,2,3,4</f13>\n <f14>0,0,0,0,0,0,0,9</f14>\n"
        " <SUBR>\n <f1>1</f1>\n </SUBR>\n <f15>\n <f5>6</f5>\n </f15>\n </PINR>";
    EXPECT_EQ(c.ToXml(), expected);
}

TEST(ToXmlTest, ScriptRecordsAndAppendices) {
    KexoLibClient c;
    c.BeginRecord("OUTR");
    c.OpenNested("APPE");
    c.AddInt(2, 5);
    c.OpenNested("APPE");
    c.AddInt(2, 0);
    c.OpenNested("SCRP");
    c.AddInt(1, 1);
    c.OpenNested("PLAN");  // after a script record every nested record is shown as Base64
    c.AddInt(1, 2);
    c.CloseNested();
    // "E", id 1, 1 = RQEBAAAA; "E", id 1, 2 = RQECAAAA
    EXPECT_EQ(c.ToXml(),
              "<OUTR>\n <f5>\n <f2>5</f2>\n </f5>\n <APPE>\n <f2>0</f2>\n </APPE>\n"
              " <SCRP>RQEBAAAA</SCRP>\n <PLAN>RQECAAAA</PLAN>\n </OUTR>");
}

TEST(ToXmlTest, SeveralRecordsAndTheBreakLimit) {
    KexoLibClient c;
    c.BeginRecord("ONE_");
    c.BeginRecord("TWO_");
    EXPECT_EQ(c.ToXml(), "<ONE_>\n </ONE_>\n <TWO_>\n </TWO_>");  // "><" always breaks

    KexoLibClient big;
    big.BeginRecord("BIG_");
    for (int i = 0; i < 6000; ++i) big.AddNull(1);
    const std::string xml = big.ToXml();
    std::size_t breaks = 0;
    for (std::size_t p = xml.find(">\n <"); p != std::string::npos; p = xml.find(">\n <", p + 1)) ++breaks;
    EXPECT_EQ(breaks, 5000u);
}

TEST(XmlRoundTripTest, ParsedRecordRendersBack) {
    const std::string xml = "<PINR><f3>42</f3><f4>text &amp; more</f4><SUBR><f1>7</f1></SUBR></PINR>";
    KexoLibClient c = Parsed(xml);
    EXPECT_EQ(c.ToXml(), "<PINR>\n <f3>42</f3>\n <f4>text &amp; more</f4>\n <SUBR>\n <f1>7</f1>\n </SUBR>\n </PINR>");
}

}  // namespace
}  // namespace net

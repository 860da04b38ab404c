/*
 * Tests how a pinboard answer is read: which record types IsQueryError treats as a query error,
 * how ReadPinboardAnswer converts field 3 by its type, cuts text, walks past field 70, stops at
 * other fields and reads field 71 for address requests, how it reads the older single-value cells,
 * and how TimestampText formats or rejects a timestamp. The Answer helper builds a record in one
 * client and loads it as the reply of another, so each case is read as a server answer would be.
 */
#include "pinboard/pinboard_answer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/kexo_client.h"

namespace pinboard {
namespace {

// An answer record as a server sends it, loaded as the client's reply.
struct Answer {
    net::KexoLibClient built;
    net::KexoLibClient client;
    // built only composes the record; Done must come after the last Add call, because it copies
    // built's transmit record into client as its reply, and fields added later never reach the
    // reader.
    explicit Answer(std::string_view type = "PINR") { built.BeginRecord(type); }
    const net::KexoLibClient& Done() {
        client.SetReply(built.TxRecord());
        return client;
    }
};

TEST(IsQueryError, NoRecordTypeCountsAsQERR) {
    // This client never gets a reply, so IsQueryError finds no record type at all and still
    // reports a query error.
    net::KexoLibClient request;  // as after an execute that received no record: only the request is held
    request.BeginRecord("PINB");
    request.AddString(19, "shop.sales");
    EXPECT_TRUE(IsQueryError(request));

    // Each case is only a record header: a four-byte type, then a length of 8 covering the header
    // itself, with no fields after it.
    const std::string zeroType("\0\0\0\0\x08\0\0\0", 8);
    struct Case {
        std::string record;
        bool queryError;
    } cases[] = {
        {zeroType, true},
        {std::string("QERR\x08\0\0\0", 8), true},
        {std::string("PINR\x08\0\0\0", 8), false},
        {std::string("QEOF\x08\0\0\0", 8), false},
    };
    for (const Case& c : cases) {
        net::KexoLibClient client;
        client.BeginRecord("PINB");
        // The request begun above stays in the client, but the record type IsQueryError judges
        // comes from this reply.
        client.SetReply(net::ByteRange(reinterpret_cast<const std::uint8_t*>(c.record.data()), c.record.size()));
        // On failure the first four bytes, the record type, are printed to show which case broke.
        EXPECT_EQ(IsQueryError(client), c.queryError) << c.record.substr(0, 4);
    }
}

TEST(ReadPinboardAnswer, ConvertsFieldThreeByItsType) {
    {
        Answer a;
        // An int64 field 3 is scaled by ten thousand: 12345678 / 10000 gives 1234.5678.
        a.built.AddInt64(3, 12345678);
        auto v = ReadPinboardAnswer(a.Done(), false, 0);
        ASSERT_EQ(v.kind, PinboardValue::Kind::Number);
        EXPECT_DOUBLE_EQ(v.number, 1234.5678);
    }
    {
        Answer a;
        a.built.AddInt(3, -16);
        EXPECT_DOUBLE_EQ(ReadPinboardAnswer(a.Done(), false, 0).number, -16);
    }
    {
        Answer a;
        a.built.AddDouble(3, 2.5);
        a.built.AddInt(60, 3);  // after field 3: not read
        EXPECT_DOUBLE_EQ(ReadPinboardAnswer(a.Done(), false, 0).number, 2.5);
    }
    {
        Answer a;
        // A null field 3 gives no value, so the result keeps its default kind, Failed.
        a.built.AddNull(3);
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), false, 0).kind, PinboardValue::Kind::Failed);
    }
}

TEST(ReadPinboardAnswer, TextIsCutOnlyForTheOlderForm) {
    const std::string longText(300, 'q');
    Answer a;
    a.built.AddString(3, longText);
    const auto& c = a.Done();
    EXPECT_EQ(ReadPinboardAnswer(c, false, 0).text.size(), 300u);
    // A limit of 0 keeps all 300 characters; kMaxOldText keeps the first 254.
    EXPECT_EQ(ReadPinboardAnswer(c, false, kMaxOldText).text.size(), 254u);
}

TEST(ReadPinboardAnswer, WalkSkipsSeventyAndStopsAtOtherFields) {
    {
        Answer a;
        a.built.AddString(70, "echo");
        a.built.AddInt(3, 7);
        EXPECT_DOUBLE_EQ(ReadPinboardAnswer(a.Done(), false, 0).number, 7);
    }
    {
        Answer a;
        // Field 5 is neither 3, 70 nor 71, so the walk ends on it and the result stays Failed.
        a.built.AddInt(5, 1);
        a.built.AddInt(3, 7);  // after another field: never reached
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), false, 0).kind, PinboardValue::Kind::Failed);
    }
}

TEST(ReadPinboardAnswer, AddressAnswers) {
    {
        Answer a;
        a.built.AddString(70, "key");
        a.built.AddString(71, "Auckland: population 1,700,000");
        // The true argument marks an address request, so field 71 gives the text after field 70 is
        // passed over.
        auto v = ReadPinboardAnswer(a.Done(), true, 0);
        ASSERT_EQ(v.kind, PinboardValue::Kind::Text);
        EXPECT_EQ(v.text, "Auckland: population 1,700,000");
    }
    {
        Answer a;
        a.built.AddString(70, "key");  // no field 71: still completes, with the error
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), true, 0).kind, PinboardValue::Kind::Failed);
    }
}

TEST(ReadPinboardAnswer, OlderSingleValue) {
    {
        Answer a;
        // A leading byte of 4, then four bytes whose little-endian value is 42.
        const unsigned char cell[] = {4, 0x2A, 0, 0, 0};
        a.built.AddRaw(3, cell, sizeof cell);
        auto v = ReadPinboardAnswer(a.Done(), false, 0);
        ASSERT_EQ(v.kind, PinboardValue::Kind::Number);
        EXPECT_DOUBLE_EQ(v.number, 42);
    }
    {
        Answer a;
        // A leading byte of 32, a four-byte length of 3, then the three characters.
        const unsigned char cell[] = {32, 3, 0, 0, 0, 'a', 'b', 'c'};
        a.built.AddRaw(3, cell, sizeof cell);
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), false, 0).text, "abc");
    }
    {
        Answer a;
        // Only one of the four value bytes is present, so the cell is rejected.
        const unsigned char cell[] = {4, 0x2A};  // cut short
        a.built.AddRaw(3, cell, sizeof cell);
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), false, 0).kind, PinboardValue::Kind::Failed);
    }
    {
        Answer a;  // no field at all
        EXPECT_EQ(ReadPinboardAnswer(a.Done(), false, 0).kind, PinboardValue::Kind::Failed);
    }
}

TEST(TimestampText, FormatsOrRejects) {
    // The year 0x07E8 is 2024; the other bytes give month 3, day 5, hour 9, minute 7 and second 2,
    // and the last eight bytes stay zero.
    const unsigned char good[15] = {0xE8, 0x07, 3, 5, 9, 7, 2};
    EXPECT_EQ(TimestampText(good, sizeof good), "05-Mar-2024 09:07.02");
    // The 30th of February is no valid date.
    const unsigned char bad[15] = {0xE8, 0x07, 2, 30, 0, 0, 0};
    EXPECT_EQ(TimestampText(bad, sizeof bad), "Invalid DateTime");
    // Three bytes are fewer than the 15 a timestamp needs.
    EXPECT_EQ(TimestampText(good, 3), "Invalid DateTime");
}

}  // namespace
}  // namespace pinboard

#include "buckets/bucket_mgr.h"

#include <gtest/gtest.h>

#include "buckets/bucket_parameter.h"
#include "buckets/bucket_server_test_util.h"
#include "buckets/filter_data.h"
#include "xl/excel_text.h"

namespace buckets {
namespace {

using BucketMgrTest = testing::BucketServerTest;

std::string Text(const xl::XLOPER* v) {
    if (xl::BaseType(v->xltype) == xl::xltypeNum) return "num:" + std::to_string(v->val.num);
    if (xl::BaseType(v->xltype) == xl::xltypeErr) return "err:" + std::to_string(v->val.err);
    return xl::TextFromValue(v);
}

TEST_F(BucketMgrTest, ConditionsSelectTheRowsAndTheFieldIsRead) {
    struct Case {
        const char* bucket;
        const char* field;
        const char* conditions;
        std::string expected;
    } cases[] = {
        {"Periodic Table", "101", "100=43", "Technetium"},
        {"periodic table", "103", "102=Fe", "num:55.845000"},
        {"shopvane.elink.departments", "101", "100>6", "Household"},
        {"shopvane.elink.departments", "101", "100>1&100=3", "Dairy"},
        {"shopvane.elink.departments", "101", "999=1", " "},  // no row
        {"shopvane.elink.departments", "7", "", " "},         // no such field
        {"shopvane.elink.departments", "0", "", " "},
        {"shopvane.elink.departments", "abc", "", " "},
        {"no.such.bucket", "101", "", " "},
        {"", "101", "", "err:29"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(AnswerBucket(c.bucket, c.field, c.conditions, "", "")), c.expected) << c.bucket << " " << c.conditions;
}

TEST_F(BucketMgrTest, FilterReferenceGivesItsFirstThreeParametersAsConditions) {
    const std::string ref = SetCellFilter(CellKey{201, 1, 1}, "Element", {"100", "=", "8", "ignored"});
    BucketMgr query("Periodic Table", ref);
    EXPECT_EQ(query.Conditions(), "100=8");
    LegacyResult result;
    query.Refresh();
    EXPECT_EQ(Text(query.ReadField("101", result)), "Oxygen");

    // The filter changes in its cell: the same query text now asks for other conditions.
    SetCellFilter(CellKey{201, 1, 1}, "Element", {"102", "=", "Ne"});
    query.Refresh();
    EXPECT_EQ(Text(query.ReadField("101", result)), "Neon");
}

TEST_F(BucketMgrTest, ParameterChangesDropTheAnswer) {
    const std::string ref = SetBucketParameter(CellKey{202, 4, 2}, "shop", "1", "");
    BucketMgr query("shopvane.elink.departments", "");
    query.Refresh();
    ASSERT_TRUE(query.hasAnswer());

    query.WatchParameter(0, ref);  // a new reference
    EXPECT_FALSE(query.hasAnswer());
    query.Refresh();
    query.WatchParameter(0, ref);  // unchanged reference and value
    EXPECT_TRUE(query.hasAnswer());

    SetBucketParameter(CellKey{202, 4, 2}, "shop", "2", "");  // the cell's value changes
    query.WatchParameter(0, ref);
    EXPECT_FALSE(query.hasAnswer());
    query.Refresh();
    EXPECT_TRUE(query.hasAnswer());

    query.WatchParameter(1, "Bucket Parameter that names nothing");
    EXPECT_FALSE(query.hasAnswer());  // a new reference, even one naming no parameter
    query.Refresh();
    query.WatchParameter(1, "Bucket Parameter that names nothing");
    EXPECT_TRUE(query.hasAnswer());
}

TEST(BucketParameterTest, OneParameterPerCellWithAStableReference) {
    const std::string first = SetBucketParameter(CellKey{203, 1, 1}, "p", "1", "");
    EXPECT_EQ(first.substr(0, 17), "Bucket Parameter ");
    EXPECT_EQ(first.size(), 25u);
    EXPECT_EQ(SetBucketParameter(CellKey{203, 1, 1}, "p", "2", ""), first);
    EXPECT_EQ(BucketParameterValue(first), "2");
    EXPECT_NE(SetBucketParameter(CellKey{203, 1, 2}, "p", "3", ""), first);

    EXPECT_EQ(SetBucketParameter(CellKey{203, 2, 1}, "q", "v", "My Param"), "My Param");
    EXPECT_EQ(BucketParameterValue("MY PARAM"), "v");
    EXPECT_FALSE(BucketParameterValue("nothing by this name"));
}

TEST(BucketMgrNoServerTest, AnswersOneSpace) {
    net::ServerList::Instance().ClearForTest();
    EXPECT_EQ(Text(AnswerBucket("shopvane.elink.departments", "101", "1=1", "", "")), " ");
}

}  // namespace
}  // namespace buckets

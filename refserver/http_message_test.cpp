#include "refserver/http_message.h"

#include <gtest/gtest.h>

namespace refserver {
namespace {

TEST(HttpMessage, ParsesRequestHead) {
    HttpRequest r;
    ASSERT_TRUE(ParseRequestHead(
        "GET /KEXO/PINB?19=shop.name&20=p1=New%20Plymouth&p2=x HTTP/1.1\r\nHost: a\r\nAuthorization:Basic dTpw\r\n",
        r));
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/KEXO/PINB");
    EXPECT_EQ(*r.Header("authorization"), "Basic dTpw");
    EXPECT_TRUE(r.KeepAlive());
    const auto q = r.QueryPairs();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], (std::pair<std::string, std::string>("19", "shop.name")));
    EXPECT_EQ(q[1], (std::pair<std::string, std::string>("20", "p1=New Plymouth")));
    EXPECT_EQ(q[2], (std::pair<std::string, std::string>("p2", "x")));

    HttpRequest old;
    ASSERT_TRUE(ParseRequestHead("GET http://h:80/echo.bin HTTP/1.0\r\n", old));
    EXPECT_EQ(old.path, "/echo.bin");
    EXPECT_FALSE(old.KeepAlive());

    for (const char* bad : {"GET /\r\n", "GET / HTTP/2\r\n", "GET / HTTP/1.1\r\nNoColon\r\n", " / HTTP/1.1\r\n"}) {
        HttpRequest x;
        EXPECT_FALSE(ParseRequestHead(bad, x)) << bad;
    }
}

TEST(HttpMessage, DecodesPercentAndBase64) {
    EXPECT_EQ(PercentDecode("a%20b%2"), "a b%2");
    EXPECT_EQ(PercentDecode("100%"), "100%");
    EXPECT_EQ(PercentDecode("%zz%41"), "%zzA");
    EXPECT_EQ(Base64Decode("dXNlcjpwYXNz"), "user:pass");
    EXPECT_EQ(Base64Decode("dXNlcjo="), "user:");
    EXPECT_FALSE(Base64Decode("d*=="));
}

}  // namespace
}  // namespace refserver

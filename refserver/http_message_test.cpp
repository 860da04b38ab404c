/*
 * Tests the HTTP request conversion and the decoders through the same Beast parser the server
 * uses. The cases cover query splitting, header lower-casing and trimming, keep-alive defaults for
 * each version, absolute targets, bodies with NUL bytes, and request lines or versions that must
 * be refused.
 */
#include "refserver/http_message.h"

#include <gtest/gtest.h>

#include <boost/beast/http/parser.hpp>

#include "refserver/net_io.h"

namespace refserver {
namespace {

using namespace std::string_literals;

// The request the routes see for the given bytes, read by the same parser the server uses; nullopt when the
// parser or the conversion refuses them.
std::optional<HttpRequest> Parse(const std::string& bytes) {
    boost::beast::http::request_parser<boost::beast::http::string_body> parser;
    boost::system::error_code ec;
    // Eager parsing lets a single put() read the body too, so is_done() can be reached on one
    // buffer.
    parser.eager(true);
    parser.put(boost::asio::buffer(bytes), ec);
    // Input the parser did not finish counts as refused, just like a parse error.
    if (ec || !parser.is_done()) return std::nullopt;
    return ToHttpRequest(parser.release());
}

TEST(HttpMessage, ParsesRequests) {
    // The header without a space after its colon and the trailing blank in "dTpw " check trimming.
    // Parameter "20" keeps its inner "=" and decodes "%20".
    const auto r = Parse(
        "GET /KEXO/PINB?19=shop.name&20=p1=New%20Plymouth&p2=x HTTP/1.1\r\nHost: a\r\nAuthorization:Basic dTpw "
        "\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "GET");
    EXPECT_EQ(r->path, "/KEXO/PINB");
    EXPECT_EQ(*r->Header("authorization"), "Basic dTpw");
    EXPECT_TRUE(r->KeepAlive());
    const auto q = r->QueryPairs();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], (std::pair<std::string, std::string>("19", "shop.name")));
    EXPECT_EQ(q[1], (std::pair<std::string, std::string>("20", "p1=New Plymouth")));
    EXPECT_EQ(q[2], (std::pair<std::string, std::string>("p2", "x")));

    // An HTTP/1.0 request with no Connection header must not stay open.
    const auto old = Parse("GET http://h:80/echo.bin HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->path, "/echo.bin");
    EXPECT_FALSE(old->KeepAlive());

    // The `s` literal keeps the embedded NUL inside the body.
    const auto post = Parse("POST /KEXO/b/PINB HTTP/1.1\r\nContent-Length: 5\r\n\r\nab\0cd"s);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->body, "ab\0cd"s);

    // Each line is refused either by the parser or by the version check: no version, HTTP/2 and
    // 1.2, a header without a colon, and an empty method.
    for (const char* bad : {"GARBAGE\r\n\r\n", "GET /\r\n\r\n", "GET / HTTP/2\r\n\r\n", "GET / HTTP/1.2\r\n\r\n",
                            "GET / HTTP/1.1\r\nNoColon\r\n\r\n", " / HTTP/1.1\r\n\r\n"}) {
        EXPECT_FALSE(Parse(bad)) << bad;
    }
}

TEST(HttpMessage, DecodesPercentAndBase64) {
    // A trailing "%2", a lone "%" and "%zz" are all kept, while the later "%41" is still decoded.
    EXPECT_EQ(PercentDecode("a%20b%2"), "a b%2");
    EXPECT_EQ(PercentDecode("100%"), "100%");
    EXPECT_EQ(PercentDecode("%zz%41"), "%zzA");
    EXPECT_EQ(Base64Decode("dXNlcjpwYXNz"), "user:pass");
    EXPECT_EQ(Base64Decode("dXNlcjo="), "user:");
    // "*" is not a Base64 character, so the whole decode fails.
    EXPECT_FALSE(Base64Decode("d*=="));
}

}  // namespace
}  // namespace refserver

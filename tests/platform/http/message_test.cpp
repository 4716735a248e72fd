/*
 * Checks the small helpers around HTTP messages: splitting a request target, looking up the first
 * header of a name, and building responses. Header lookup has two sources, the raw head when the
 * request carries one and the parsed fields otherwise, and each has its own test.
 */
#include <gtest/gtest.h>

#include "platform/http/message.hpp"

using namespace glowmere::platform::http;

TEST(SplitTarget, PathAndQuery) {
    struct Case {
        std::string_view target, path;
        std::optional<std::string_view> query;
    } cases[] = {
        {"/api/status", "/api/status", std::nullopt},
        {"/api/playback/position?ms=5", "/api/playback/position", "ms=5"},
        {"/x?", "/x", ""},
        {"/x?a=1?b=2", "/x", "a=1?b=2"},
        {"http://127.0.0.1:9848/api/status?x=1", "/api/status", "x=1"},
        {"http://127.0.0.1:9848", "/", std::nullopt},
        {"/a://b", "/a://b", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto t = split_target(c.target);
        EXPECT_EQ(t.path, c.path) << c.target;
        EXPECT_EQ(t.query, c.query) << c.target;
    }
}

TEST(FirstHeader, ComesFromTheRawHeadWithTrailingBlanksKept) {
    // The message itself gets no fields, so every value found below can only come from the raw
    // text. Names match in any case, the blank or tab after the colon is skipped, and of two equal
    // names the first wins.
    Request request(RequestMessage(Method::get, "/", 11),
                    std::string("GET / HTTP/1.1\r\nHost: a\r\nauthorization:\tBearer x \r\nAuthorization: second\r\n"
                                "X-Empty:\r\n\r\n"));
    EXPECT_EQ(first_header(request, "Authorization"), "Bearer x ");
    EXPECT_EQ(first_header(request, beast_http::field::authorization), "Bearer x ");
    EXPECT_EQ(first_header(request, "host"), "a");
    // A header that is present but empty gives an empty value, an absent one gives nullopt.
    EXPECT_EQ(first_header(request, "x-empty"), "");
    EXPECT_EQ(first_header(request, "Origin"), std::nullopt);
}

TEST(FirstHeader, RequestsBuiltInMemoryUseTheParsedFields) {
    // Built without a raw head, so the lookup has to fall back to the fields set on the message.
    Request request(Method::get, "/", 11);
    request.set(beast_http::field::host, "localhost:9847");
    EXPECT_EQ(first_header(request, beast_http::field::host), "localhost:9847");
    EXPECT_EQ(first_header(request, "Authorization"), std::nullopt);
}

TEST(Responses, CarryTheirContentTypes) {
    const Response text = plain_text_response(Status::unauthorized, "Invalid or missing bearer token");
    EXPECT_EQ(text[beast_http::field::content_type], "text/plain; charset=utf-8");
    EXPECT_EQ(text[beast_http::field::content_length], "31");
    const Response json = json_response(Status::ok, "{}");
    EXPECT_EQ(json[beast_http::field::content_type], "application/json");
    // Without a content type the field is left out altogether, while the length is still written,
    // as 0. find() is used because operator[] gives an empty string for a missing field too.
    const Response bare = make_response(Status::not_found, {});
    EXPECT_EQ(bare.find(beast_http::field::content_type), bare.end());
    EXPECT_EQ(bare[beast_http::field::content_length], "0");
}

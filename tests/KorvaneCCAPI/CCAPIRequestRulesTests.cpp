/*
 * Calls the URL builder and the status check directly, with no camera in between, and pins what
 * each returns or throws. The URL tests feed a fixed base, a path and query items to makeCCAPIURL,
 * which answers with a string or nothing. The status tests hand ensureCCAPISuccess a code and a
 * body: it either returns quietly or throws a CCAPIError that is compared by value. The last test
 * reads back what the same check logs, so it has to raise the log level first and lower it again
 * afterwards.
 */
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/transport/CCAPIRequestRules.h"
#include "KorvaneHome/logging/SystemLog.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

constexpr std::string_view base = "http://192.168.1.2:8080";

TEST(CCAPIURL, PathsQueriesAndEncoding) {
    struct Case {
        std::string_view path;
        std::vector<CCAPIQueryItem> items;
        // Empty means the path is refused: a raw space, a bare percent sign or a non-ASCII byte in
        // a path is not encoded, though the same characters in a query item are.
        std::optional<std::string> expected;
    };
    // One slash is added only when the path lacks it, so "//ccapi/" keeps both of its own. Items
    // replace a query already in the path: "?type=jpeg" with page=2 ends as "?page=2". An item
    // without a value is a bare name, while an empty value keeps its equals sign.
    const Case cases[] = {
        {"ccapi/ver100/deviceinformation", {}, "http://192.168.1.2:8080/ccapi/ver100/deviceinformation"},
        {"/ccapi/ver100/deviceinformation", {}, "http://192.168.1.2:8080/ccapi/ver100/deviceinformation"},
        {"//ccapi/", {}, "http://192.168.1.2:8080//ccapi/"},
        {"", {}, "http://192.168.1.2:8080/"},
        {"/", {}, "http://192.168.1.2:8080/"},
        {"ccapi/ver110/contents/sd/100CANON?type=jpeg",
         {},
         "http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON?type=jpeg"},
        {"ccapi/ver110/contents/sd/100CANON?type=jpeg",
         {{"page", "2"}},
         "http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON?page=2"},
        {"ccapi/ver100/shooting/liveview/flip",
         {{"kind", "image"}, {"thumbnail", std::nullopt}},
         "http://192.168.1.2:8080/ccapi/ver100/shooting/liveview/flip?kind=image&thumbnail"},
        // A value can never end its item or open another.
        {"p",
         {{"a b", "x&y=z#f+"}, {"\xC3\xA9", ""}},
         "http://192.168.1.2:8080/p?a%20b=x%26y%3Dz%23f%2B&%C3%A9="},
        {"ccapi/ver100/bad path", {}, std::nullopt},
        {"ccapi/ver100/50%", {}, std::nullopt},
        {"ccapi/\xC3\xA9", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeCCAPIURL(base, c.path, c.items), c.expected) << "path " << c.path;
    }
}

TEST(CCAPIURL, ABaseThatIsNoURLGivesNothing) {
    // The bracket is never closed here; the last case shows that a closed IPv6 host with scheme
    // and port is accepted.
    EXPECT_EQ(makeCCAPIURL("http://[::1:8080", "ccapi/"), std::nullopt);
    EXPECT_EQ(makeCCAPIURL("", "ccapi/"), std::nullopt);
    EXPECT_EQ(makeCCAPIURL("https://[fe80::1]:443", "ccapi/"), "https://[fe80::1]:443/ccapi/");
}

TEST(CCAPIStatus, Only200And202And206Succeed) {
    for (int status : {200, 202, 206}) {
        EXPECT_NO_THROW(ensureCCAPISuccess(status, "")) << status;
    }
    for (int status : {100, 201, 203, 204, 205, 207, 299, 302, 418, 502}) {
        try {
            ensureCCAPISuccess(status, R"({"message":"ignored"})");
            // Reached only if nothing was thrown; without it a wrongly accepted status would go
            // unnoticed.
            ADD_FAILURE() << status << " passed";
        } catch (const CCAPIError& error) {
            // The expected error is built from the status alone, although the body carries a
            // message.
            EXPECT_EQ(error, CCAPIError::http(status));
        }
    }
}

TEST(CCAPIStatus, EachRefusalBecomesItsCaseWithTheCamerasMessage) {
    struct Case {
        int status;
        std::string_view body;
        CCAPIError expected;
    };
    // A message counts only when it is a string inside a JSON object: the number 7, an array or
    // plain text all give the error built without one. An empty string still counts as a message
    // for 404.
    const Case cases[] = {
        {400, R"({"message":"Invalid parameter"})", CCAPIError::badRequest("Invalid parameter")},
        {401, R"({"message":"Unauthorized"})", CCAPIError::unauthorized()},
        {403, "", CCAPIError::forbidden()},
        {404, R"({"message":"x"})", CCAPIError::notActivated("x")},
        {404, R"({"message":""})", CCAPIError::notActivated("")},
        {405, R"({"other":1})", CCAPIError::methodNotAllowed()},
        {409, R"({"message":"Partial deletion"})", CCAPIError::conflict("Partial deletion")},
        {416, "not json", CCAPIError::rangeNotSatisfiable()},
        {500, R"({"message":7})", CCAPIError::serverError()},
        {503, R"({"message":"Device busy","code":3})", CCAPIError::pairingRequired("Device busy")},
        {503, "", CCAPIError::pairingRequired()},
        {503, R"(["message"])", CCAPIError::pairingRequired()},
    };
    for (const Case& c : cases) {
        try {
            ensureCCAPISuccess(c.status, c.body);
            ADD_FAILURE() << c.status << " passed";
        } catch (const CCAPIError& error) {
            EXPECT_EQ(error, c.expected) << c.status << " " << c.body << ": " << error.what();
        }
    }
}

TEST(CCAPIStatus, OnlyAStatusOutsideTwoHundredsIsLogged) {
    CCAPILog::setLevel(CCAPILogLevel::debug);
    // The sink has to exist before the calls below, since it is what collects their entries.
    SystemLog::CapturingSink sink;
    const std::pair<int, std::string_view> answers[] = {
        {200, ""}, {201, R"({"message":"made"})"}, {204, ""},
        {302, ""}, {404, R"({"message":"x"})"},    {401, R"({"message":"no"})"},
    };
    for (const auto& [status, body] : answers) {
        try {
            // Whether it throws does not matter here: 201 and 204 are refused as well, yet must
            // leave no log line.
            ensureCCAPISuccess(status, body);
        } catch (const CCAPIError&) {
        }
    }
    CCAPILog::setLevel(CCAPILogLevel::off);
    std::vector<std::string> texts;
    for (const auto& entry : sink.entries()) {
        EXPECT_EQ(entry.subsystem, "app.korvane.ccapi");
        EXPECT_EQ(entry.category, "transport");
        texts.push_back(entry.text);
    }
    // Six answers leave three lines, in call order, and a dash stands for a missing message.
    EXPECT_EQ(texts, (std::vector<std::string>{"ensureSuccess: HTTP 302 message=-",
                                               "ensureSuccess: HTTP 404 message=x",
                                               "ensureSuccess: HTTP 401 message=no"}));
}

} // namespace
} // namespace korvane

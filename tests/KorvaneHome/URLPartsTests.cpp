/*
 * Runs a table of texts through URLParts::parse and compares each result whole, with an empty
 * optional for a text that must be refused.
 */
#include "KorvaneHome/config/URLParts.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(URLParts, DissectsAndNormalises) {
    struct Row {
        const char* text;
        std::optional<URLParts> parts;
    };
    const Row rows[] = {
        {"HTTPS://API.Example.com",
         URLParts{"https", "api.example.com", std::nullopt, false, "", false, false}},
        {"sftp://Host.example:2222/", URLParts{"sftp", "host.example", 2222, false, "/", false, false}},
        {"sftp://user:pw@h.example", URLParts{"sftp", "h.example", std::nullopt, true, "", false, false}},
        {"http://h.example/a/b?x=1#top",
         URLParts{"http", "h.example", std::nullopt, false, "/a/b", true, true}},
        {"http://h.example?#", URLParts{"http", "h.example", std::nullopt, false, "", true, true}},
        {"sftp://[FE80::1]:2200", URLParts{"sftp", "[fe80::1]", 2200, false, "", false, false}},
        {"localhost:8080", URLParts{"localhost", "", std::nullopt, false, "8080", false, false}},
        {"mailto:someone@example.com",
         URLParts{"mailto", "", std::nullopt, false, "someone@example.com", false, false}},
        {"http://h.example:", URLParts{"http", "h.example", std::nullopt, false, "", false, false}},
        {"https://", std::nullopt},
        {"https:", std::nullopt},
        {"sftp:///path", std::nullopt},
        {"//h.example/x", std::nullopt},
        {"h.example", std::nullopt},
        {"", std::nullopt},
        {"1http://h.example", std::nullopt},
        {"http://exa mple.com", std::nullopt},
        {"http://h.example/%zz", std::nullopt},
        {"http://h.example:80a", std::nullopt},
        {"http://[::1", std::nullopt},
        {"http://h.example/caf\xC3\xA9", std::nullopt},
    };
    for (const Row& row : rows) {
        // The text is streamed out because all rows share this one check.
        EXPECT_EQ(URLParts::parse(row.text), row.parts) << row.text;
    }
}

} // namespace
} // namespace korvane

#pragma once

// Feeding one input to a stream parser in every way it can arrive, for the stream parsers'
// tests: whatever the cuts, the same elements must come out in the same order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(char(std::uint8_t(v)));
    }
    return out;
}

// The bytes of a well-formed binary unit: FF 00, the type, the 32-bit big-endian size, the
// payload, FF FF.
inline std::string framedUnit(int type, std::string_view payload) {
    const auto size = std::uint32_t(payload.size());
    return bytes({0xFF, 0x00, type, int(size >> 24), int((size >> 16) & 0xFF), int((size >> 8) & 0xFF),
                  int(size & 0xFF)}) +
           std::string(payload) + bytes({0xFF, 0xFF});
}

// How a test drives one parser: a new parser, fed one byte through its single-byte feed or a
// run of bytes through its run feed, each appending what came out.
template <class Parser, class Element> struct ParserFeeds {
    std::function<void(Parser&, std::uint8_t, std::vector<Element>&)> byte;
    std::function<void(Parser&, std::string_view, std::vector<Element>&)> run;

    std::vector<Element> byByte(std::string_view input) const {
        Parser parser;
        std::vector<Element> out;
        for (char c : input) {
            byte(parser, std::uint8_t(c), out);
        }
        return out;
    }

    // Runs ending at the given positions (ascending), the rest as one last run.
    std::vector<Element> inRuns(std::string_view input, const std::vector<std::size_t>& cuts) const {
        Parser parser;
        std::vector<Element> out;
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            run(parser, input.substr(from, cut - from), out);
            from = cut;
        }
        run(parser, input.substr(from), out);
        return out;
    }

    // Random cuts with a fixed seed, runs of 1 to `longest` bytes, every fourth one-byte run
    // going through the single-byte feed.
    std::vector<Element> randomly(std::string_view input, std::uint32_t seed, std::size_t longest) const {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> length(1, longest);
        Parser parser;
        std::vector<Element> out;
        for (std::size_t at = 0; at < input.size();) {
            std::size_t n = std::min(length(random), input.size() - at);
            if (n == 1 && random() % 4 == 0) {
                byte(parser, std::uint8_t(input[at]), out);
            } else {
                run(parser, input.substr(at, n), out);
            }
            at += n;
        }
        return out;
    }

    // Feeding in runs gives what feeding byte by byte gives, for inputs pieced together at random
    // from fragments of the format: `streams` inputs of `pieces` fragments each, every one cut
    // in a few random ways. Answers how many elements came out in all.
    std::size_t expectRunsAgreeOnRandomStreams(const std::vector<std::string>& fragments, int streams,
                                               int pieces) const {
        std::mt19937 random(1234);
        std::size_t elements = 0;
        for (int s = 0; s < streams; ++s) {
            std::string input;
            for (int p = 0; p < pieces; ++p) {
                input += fragments[random() % fragments.size()];
            }
            const auto expected = byByte(input);
            elements += expected.size();
            EXPECT_EQ(inRuns(input, {}), expected) << "stream " << s;
            for (std::uint32_t seed = 1; seed <= 4; ++seed) {
                EXPECT_EQ(randomly(input, seed * 97 + std::uint32_t(s), seed * 5), expected)
                    << "stream " << s;
            }
        }
        return elements;
    }

    // Every two-way cut, single bytes, the whole input at once and random cuts all give
    // `expected`.
    void expectEveryCutGives(std::string_view input, const std::vector<Element>& expected) const {
        EXPECT_EQ(byByte(input), expected) << "byte by byte";
        EXPECT_EQ(inRuns(input, {}), expected) << "in one run";
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            EXPECT_EQ(inRuns(input, {cut}), expected) << "cut at " << cut;
        }
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            EXPECT_EQ(randomly(input, seed, 1 + seed % 7), expected) << "random cuts, seed " << seed;
        }
    }
};

} // namespace korvane::testing

#include "Crypto/Crypto.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace korvane;

TEST(Crypto, SHA256KnownAnswers) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crypto::hexString(Crypto::sha256(c.input)), c.digest) << c.input;
    }
}

TEST(Crypto, IncrementalHashEqualsOneShot) {
    std::string data(100000, 'x');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 31);
    }
    Crypto::SHA256 hasher;
    for (std::size_t at = 0; at < data.size(); at += 4093) {
        hasher.update(std::string_view(data).substr(at, 4093));
    }
    EXPECT_EQ(hasher.finish(), Crypto::sha256(data));
}

TEST(Crypto, RandomUUIDIsVersion4LowerCaseAndUnique) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string uuid = Crypto::randomUUID();
        ASSERT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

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
        const auto digest = Crypto::sha256(c.input);
        EXPECT_EQ(Crypto::hexDecoded(c.digest), std::string(digest.begin(), digest.end())) << c.input;
    }
}

TEST(Crypto, HexDecodedTakesEitherCaseAndRefusesAnythingElse) {
    EXPECT_EQ(Crypto::hexDecoded(""), "");
    EXPECT_EQ(Crypto::hexDecoded("00fFa0"), std::string("\x00\xff\xa0", 3));
    for (const char* bad : {"0", "abc", "0g", " 0", "0x"}) {
        EXPECT_EQ(Crypto::hexDecoded(bad), std::nullopt) << bad;
    }
}

TEST(Crypto, MD5KnownAnswers) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crypto::hexString(Crypto::md5(c.input)), c.digest) << c.input;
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
    // Drawn many at once: each its own, none of them one drawn one at a time.
    const auto drawn = Crypto::randomUUIDs(1000);
    ASSERT_EQ(drawn.size(), 1000u * Crypto::uuidTextLength);
    for (std::size_t at = 0; at < drawn.size(); at += Crypto::uuidTextLength) {
        const std::string uuid = drawn.substr(at, Crypto::uuidTextLength);
        ASSERT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_TRUE(Crypto::randomUUIDs(0).empty());
}

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The URL form of standard base64 text, without its padding, as a token carries it.
std::string urlForm(std::string text) {
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text.substr(0, text.find('='));
}

} // namespace

TEST(Crypto, Base64EncodesAndDecodesBothAlphabets) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="}, // the two characters the alphabets differ in
        {"\xff\xef", "/+8="},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crypto::base64Encoded(bytesOf(c.bytes)), c.text) << c.text;
        EXPECT_EQ(Crypto::base64Decoded(c.text), c.bytes) << c.text;
        EXPECT_EQ(Crypto::base64URLDecoded(urlForm(c.text)), c.bytes) << urlForm(c.text);
        // Padding is optional in the URL form, but allowed where it is right.
        std::string padded = urlForm(c.text) + c.text.substr(urlForm(c.text).size());
        EXPECT_EQ(Crypto::base64URLDecoded(padded), c.bytes) << padded;
    }

    // Long data goes to OpenSSL in pieces; every piece boundary must stay seamless.
    std::string large(3 * 1048576 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 131 + (i >> 11));
    }
    std::string text = Crypto::base64Encoded(bytesOf(large));
    EXPECT_EQ(text.size(), (large.size() + 2) / 3 * 4);
    EXPECT_EQ(Crypto::base64Decoded(text), large);
    EXPECT_EQ(Crypto::base64URLDecoded(urlForm(text)), large);
}

TEST(Crypto, Base64DecodingRefusesWhatAnEncoderNeverWrites) {
    struct Case {
        std::string text;
        bool url;
    };
    const Case cases[] = {
        // Padding
        {"Zg", false},  // the standard form is always padded
        {"Zg=", false}, // one "=" short
        {"Zg=", true},  // padding, when present, must be whole in the URL form too
        {"Zg===", false},
        {"Zg===", true},
        {"Zm9v====", false},
        {"=Zg=", false},
        {"Zm=v", false}, // "=" inside the data
        {"Z", true},     // one character cannot hold a byte
        {"abcde", true},
        {"Zm9vY", true},
        // Unused bits that an encoder leaves zero
        {"Zh==", false},
        {"Zm9=", false},
        {"Zh", true},
        {"Zm9", true},
        // Characters outside the alphabet
        {"Zm9v YmFy", false},
        {"Zm9vYmFy\n", false},
        {" Zm9v", false},
        {"Zm9-", false}, // URL characters in the standard form
        {"Zm9_", false},
        {"Zm9+", true}, // standard characters in the URL form
        {"Zm9/", true},
        {"Zm\xc3\xa9", false},
        {std::string("Zm\0v", 4), false},
        {"Zm9.", true},
    };
    for (const auto& c : cases) {
        auto decoded = c.url ? Crypto::base64URLDecoded(c.text) : Crypto::base64Decoded(c.text);
        EXPECT_FALSE(decoded) << ::testing::PrintToString(c.text) << (c.url ? " (URL)" : "");
    }
}

/*
 * Checks SSH key fingerprints against what the installed ssh-keygen prints for keys made during
 * the run, then against fixed inputs for the rules on text. One helper runs a shell command and
 * collects its output; another builds on it to make a key pair in a temporary folder and read back
 * the algorithm, the blob and the printed fingerprint. The later tests start no other program.
 */
#include "Crypto/Crypto.h"
#include "KorvaneSFTP/SSHFingerprint.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvane;

namespace {

// A failed popen gives an empty text and the exit status is dropped, so a caller notices a failed
// command only by what its text lacks.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            text += buffer;
        }
        ::pclose(pipe);
    }
    return text;
}

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A key made by ssh-keygen for this run: its algorithm, its blob, and the fingerprint OpenSSH
// prints for it.
struct GeneratedKey {
    std::string algorithm;
    std::vector<std::uint8_t> blob;
    std::string printed;
};

// The empty passphrase keeps ssh-keygen from asking for one. A failed step leaves fields of the
// key empty, which the test's ASSERT lines catch.
GeneratedKey generate(const korvane::testing::TemporaryDirectory& folder, const std::string& type) {
    const std::string path = folder / ("key-" + type);
    output("ssh-keygen -q -t " + type + " -N '' -C test-key -f '" + path + "' 2>&1");
    std::istringstream line(korvane::testing::readText(path + ".pub"));
    GeneratedKey key;
    std::string encoded;
    line >> key.algorithm >> encoded;
    const auto decoded = Crypto::base64Decoded(encoded);
    if (decoded) {
        key.blob = bytes(*decoded);
    }
    // "256 SHA256:… test-key (ED25519)"
    std::istringstream printed(output("ssh-keygen -E sha256 -lf '" + path + ".pub'"));
    std::string bits;
    printed >> bits >> key.printed;
    return key;
}

TEST(SSHFingerprint, MatchesWhatOpenSSHPrintsForKeysMadeNow) {
    korvane::testing::TemporaryDirectory folder;
    for (const std::string type : {"ed25519", "ecdsa", "rsa"}) {
        const GeneratedKey key = generate(folder, type);
        ASSERT_FALSE(key.blob.empty()) << type;
        ASSERT_TRUE(key.printed.starts_with("SHA256:")) << type << ": " << key.printed;
        EXPECT_EQ(SSHFingerprint::sha256(key.blob), key.printed) << type;
        EXPECT_EQ(SSHFingerprint::sha256(key.algorithm, key.blob), key.printed) << type;
        // Seven characters of "SHA256:" and 43 of base64: a 32-byte digest takes 44, of which the
        // last is padding and left off.
        EXPECT_EQ(key.printed.size(), 50u);
    }
}

TEST(SSHFingerprint, IsAlways50CharactersWithoutPadding) {
    for (std::string_view blob : {"", "a", "ab", "some longer blob of bytes"}) {
        const std::string fingerprint = SSHFingerprint::sha256(bytes(blob));
        EXPECT_EQ(fingerprint.size(), 50u);
        EXPECT_FALSE(fingerprint.ends_with('='));
    }
}

TEST(SSHFingerprint, AKeyWithoutAValidBlobPieceIsFingerprintedAsItsText) {
    // No algorithm name: the line has one piece only.
    EXPECT_EQ(SSHFingerprint::sha256("", bytes("blob")), SSHFingerprint::sha256(bytes(" YmxvYg==")));
    // A name with a space in it pushes a piece that is not base64 into second place.
    EXPECT_EQ(SSHFingerprint::sha256("ssh rsa", bytes("blob")),
              SSHFingerprint::sha256(bytes("ssh rsa YmxvYg==")));
    // An empty blob leaves the name alone.
    EXPECT_EQ(SSHFingerprint::sha256("ssh-ed25519", {}), SSHFingerprint::sha256(bytes("ssh-ed25519 ")));
}

TEST(SSHFingerprint, NormalizesWhatPeopleAndFilesWrite) {
    // Surrounding white space goes, Unicode's included, and so does "=" at the end but not inside.
    // The prefix is matched by case, so "sha256:abc" gets a second one.
    const std::pair<const char*, const char*> cases[] = {
        {"  abc==\n", "SHA256:abc"},
        {"SHA256:abc=", "SHA256:abc"},
        {"sha256:abc", "SHA256:sha256:abc"},
        {"", "SHA256:"},
        {" \t\n", "SHA256:"},
        {"\u00a0SHA256:abc\u2028", "SHA256:abc"},
        {"SHA256:a=b=", "SHA256:a=b"},
    };
    for (const auto& [text, normalized] : cases) {
        EXPECT_EQ(SSHFingerprint::normalize(text), normalized) << text;
    }
}

} // namespace

/*
 * Runs a ConfigStore on a YAML file in a temporary home and compares the text left on disk, the
 * returned config and the messages of ConfigError. A save goes one of two ways: a line edit that
 * keeps comments and layout, checked against golden files, or a full rewrite where the edit cannot
 * be placed or would not read back as meant. view hides passwords along the same two ways, without
 * writing. useGolden puts a commented sample in place and is called again where a later save must
 * start from the untouched sample.
 */
#include "GoldenFiles.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "YAMLPrinting.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::goldenPath;
using testing::permissions;
using testing::readText;
using testing::TemporaryDirectory;
using testing::writeText;

// A call that does not throw gives "(no failure)", so a missing error shows up as a plain text
// mismatch. Exceptions of other types are not caught and fail the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "(no failure)";
}

// The declaration order matters, since path is built from home and store from path. No file exists
// until a test writes one.
class ConfigStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory home;
    std::string path = home / "config.yml";
    ConfigStore store{path};

    void useGolden() { writeText(path, readText(goldenPath("config-commented.yml"))); }
};

TEST_F(ConfigStoreTest, MissingEmptyAndBadlyEncodedFiles) {
    // A missing file is not an error: it reads as a default config, with exists set to false.
    ConfigStore::Document missing = store.read();
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.contents, "");
    EXPECT_TRUE(missing.value.isNull());
    EXPECT_EQ(missing.config, KorvaneConfig{});
    EXPECT_EQ(store.view(), (ConfigStore::View{"", false, path}));
    // The "default" environment is listed and current even without a file; its two hosts are
    // simply unset.
    EXPECT_EQ(store.listEnvironments(),
              (std::vector<EnvironmentSummary>{{"default", std::nullopt, std::nullopt, true}}));

    writeText(path, "");
    // An empty file gives the same config as a missing one; only exists tells them apart.
    ConfigStore::Document empty = store.read();
    EXPECT_TRUE(empty.exists);
    EXPECT_EQ(empty.config, KorvaneConfig{});

    // The bytes FF and FE cannot occur in UTF-8, so each becomes U+FFFD, while the valid two-byte
    // letter before them stays. The rest still parses, so a bad byte in a comment does not cost
    // the user the settings.
    writeText(path, "# caf\xC3\xA9 \xFF\xFE\napiHost: https://a.example\n");
    ConfigStore::Document bad = store.read();
    EXPECT_EQ(bad.contents, "# caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\napiHost: https://a.example\n");
    EXPECT_EQ(bad.config.base.apiHost, "https://a.example");
}

TEST_F(ConfigStoreTest, ReadFailuresNameTheFile) {
    // A directory at the path exists but cannot be read as a file, so it must be reported and not
    // taken for a missing config. It is removed again to make room for the texts below.
    std::filesystem::create_directory(path);
    EXPECT_EQ(messageOf([&] { store.read(); }), "Unable to read config at " + path);
    std::filesystem::remove(path);

    // The last: nesting without end, refused as soon as it is too deep, however long the text.
    for (const std::string& text :
         {std::string("a: [1, 2\n"), std::string("a: &x 1\nb: *x\n"), std::string("? [k]\n: v\n"),
          std::string("a: 1\n---\nb: 2\n"), std::string(2'000'000, '[')}) {
        // In turn: a sequence left open, an anchor with an alias, a key that is itself a sequence,
        // a second document, and the deep nesting. Aliases, such keys and further documents are
        // legal YAML, but a config may not use them.
        writeText(path, text);
        // Only the first 40 characters go into the failure output, as the last text is two million
        // long.
        EXPECT_EQ(messageOf([&] { store.read(); }), "Config at " + path + " contains invalid YAML")
            << text.substr(0, 40);
    }

    writeText(path, "environments:\n  staging:\n    apiHost: ftp://s.example\n");
    // The text is proper YAML here, so the message names the setting and its place instead.
    // selectEnvironment validates as load does and refuses with the same words.
    EXPECT_EQ(messageOf([&] { store.load(); }),
              "Config at " + path +
                  " is invalid:\n✖ must use HTTP or HTTPS\n  → at environments.staging.apiHost");
    EXPECT_EQ(messageOf([&] { store.selectEnvironment("staging"); }),
              "Config at " + path +
                  " is invalid:\n✖ must use HTTP or HTTPS\n  → at environments.staging.apiHost");
}

TEST_F(ConfigStoreTest, ListsEnvironmentsWithInheritedHostsAndTheCurrentOne) {
    useGolden();
    EXPECT_EQ(store.listEnvironments(),
              (std::vector<EnvironmentSummary>{
                  {"default", "https://api.korvane.example", "https://korvane.example", true},
                  {"staging", "https://api.staging.korvane.example", "https://korvane.example", false},
                  {"local", "http://127.0.0.1:23164", "http://127.0.0.1:3407", false},
              }));
    EXPECT_EQ(
        store.resolvedEnvironment("staging").sftp,
        (SftpSettings{"sftp://upload.korvane.example:23168", "alice-staging", "stage pw", "SHA256:abc"}));

    // When current names an environment that is not there, resolving it throws, but listing still
    // works and marks no row as current.
    writeText(path, "current: nowhere\n");
    EXPECT_THROW(store.resolvedEnvironment(std::nullopt), ConfigError);
    EXPECT_EQ(store.listEnvironments(),
              (std::vector<EnvironmentSummary>{{"default", std::nullopt, std::nullopt, false}}));

    // A file of very many environments is listed in time in proportion to their number.
    std::string many = "current: e49999\napiHost: https://api.example\nenvironments:\n";
    // These environments set nothing, so the host they show below comes from the top level.
    // "default" is listed first, which puts e0 at index 1 and makes 50,001 rows of 50,000 names.
    for (int i = 0; i < 50'000; ++i) {
        many += "  e" + std::to_string(i) + ": {}\n";
    }
    writeText(path, many);
    const std::vector<EnvironmentSummary> rows = store.listEnvironments();
    ASSERT_EQ(rows.size(), 50'001u);
    EXPECT_EQ(rows[1], (EnvironmentSummary{"e0", "https://api.example", std::nullopt, false}));
    EXPECT_EQ(rows.back(), (EnvironmentSummary{"e49999", "https://api.example", std::nullopt, true}));
}

TEST_F(ConfigStoreTest, SwitchingEnvironmentChangesOnlyTheCurrentLine) {
    useGolden();
    KorvaneConfig config = store.selectEnvironment("staging");
    EXPECT_EQ(readText(path), readText(goldenPath("config-commented.select-staging.yml")));
    EXPECT_EQ(config.current, "staging");
    EXPECT_EQ(permissions(path), 0600u);

    // Without a current key the new line goes after the last content line, before the
    // trailing comment.
    std::string withoutCurrent = readText(goldenPath("config-commented.yml"));
    // Must match the golden file to the letter, odd spacing included: if find came back with npos,
    // erase would throw.
    const std::string currentLine = "current : default   # which environment runs\n";
    withoutCurrent.erase(withoutCurrent.find(currentLine), currentLine.size());
    writeText(path, withoutCurrent);
    store.selectEnvironment("local");
    std::string expected = withoutCurrent;
    // The match begins at the line break of the blank line before the comment, so the new line
    // lands right under the last setting and the blank line stays.
    expected.insert(expected.find("\n# end of file"), "current: local\n");
    EXPECT_EQ(readText(path), expected);

    // Written even when it already holds the name.
    useGolden();
    store.selectEnvironment("staging");
    // The mode is loosened between two selections of the same name. The text cannot show whether
    // the second one wrote, but the mode going back to 0600 does.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    store.selectEnvironment("staging");
    EXPECT_EQ(readText(path), readText(goldenPath("config-commented.select-staging.yml")));
    EXPECT_EQ(permissions(path), 0600u);
}

TEST_F(ConfigStoreTest, UnknownEnvironmentLeavesTheFileUntouched) {
    useGolden();
    const std::string before = readText(path);
    // Names are compared with case, so "Staging" is unknown although "staging" exists. The message
    // offers the names that would work.
    for (const char* name : {"prod", "Staging"}) {
        EXPECT_EQ(messageOf([&] { store.selectEnvironment(name); }),
                  "Unknown environment \"" + std::string(name) + "\" in " + path +
                      "; available environments: default, staging, local");
        // Saving credentials for an unknown environment is refused rather than creating one.
        EXPECT_THROW(store.saveSftpCredentials("sftp://h.example", "u", "p", std::nullopt, name),
                     ConfigError);
    }
    EXPECT_EQ(readText(path), before);
}

TEST_F(ConfigStoreTest, SavingCredentialsEditsOnlyTheCredentialLines) {
    useGolden();
    // The password holds ": " and " #", which would end or break an unquoted YAML value, so it has
    // to be written in quotes and still come back whole.
    KorvaneConfig local = store.saveSftpCredentials("sftp://127.0.0.1:2222", "dev", "s3cret: with #hash",
                                                    std::string_view("SHA256:local"), "local");
    EXPECT_EQ(readText(path), readText(goldenPath("config-commented.save-local.yml")));
    EXPECT_EQ(local.environment("local")->sftp,
              (SftpSettings{"sftp://127.0.0.1:2222", "dev", "s3cret: with #hash", "SHA256:local"}));

    useGolden();
    // For "default" the credentials go to the top-level sftp block, which is why the result is
    // looked up in base and not in a named environment.
    KorvaneConfig top = store.saveSftpCredentials("sftp://upload2.korvane.example:23168", "alice2",
                                                  "new-secret", std::nullopt, "default");
    EXPECT_EQ(readText(path), readText(goldenPath("config-commented.save-default.yml")));
    // The fingerprint already in the file survives a save without one.
    EXPECT_EQ(top.base.sftp,
              (SftpSettings{"sftp://upload2.korvane.example:23168", "alice2", "new-secret", "SHA256:abc"}));
}

TEST_F(ConfigStoreTest, PasswordsWithCharactersReadersRefuseOrBreakAtAreSavedEscapedKeepingComments) {
    // password holds the raw UTF-8 bytes, written the double-quoted YAML text expected in the
    // file.
    struct Row {
        std::string password;
        std::string written;
    };
    const Row rows[] = {
        {"pw\xC2\x8F", "\"pw\\x8F\""},       {"pw\xC2\x80x\xC2\x9F", "\"pw\\x80x\\x9F\""},
        {"pw\xC2\x85x", "\"pw\\Nx\""},       {"pw\xE2\x80\xA8x", "\"pw\\Lx\""},
        {"pw\xE2\x80\xA9x", "\"pw\\Px\""},   {"pw\xEF\xBF\xBEx\xEF\xBF\xBF", "\"pw\\uFFFEx\\uFFFF\""},
        {"\xEF\xBB\xBFpw", "\"\\uFEFFpw\""},
    };
    std::string golden = readText(goldenPath("config-commented.save-local.yml"));
    const std::string goldenLine = "password: \"s3cret: with #hash\"\n";
    // The replace below depends on finding this line, so a changed golden file stops the test
    // here.
    ASSERT_NE(golden.find(goldenLine), std::string::npos);
    for (const Row& row : rows) {
        useGolden();
        KorvaneConfig config = store.saveSftpCredentials("sftp://127.0.0.1:2222", "dev", row.password,
                                                         std::string_view("SHA256:local"), "local");
        // Only the password line differs from the golden text, so a full rewrite, which drops
        // comments, would fail the comparison.
        std::string expected = golden;
        expected.replace(expected.find(goldenLine), goldenLine.size(), "password: " + row.written + "\n");
        EXPECT_EQ(readText(path), expected) << row.written;
        EXPECT_EQ(config.environment("local")->sftp->password, row.password) << row.written;
    }
}

TEST_F(ConfigStoreTest, FullRewriteEscapesKeysAndValuesSoTheyReadBack) {
    // The flow mapping sends the save to a full rewrite, which writes the other keys anew:
    // a byte order mark at the start of a line, a line separator or "..." there must survive.
    writeText(path, "\"\\uFEFFnote\": \"a\\Lb\"\n\"... x\": \"\\x8F\"\nsftp: {username: old}\n");
    // Taken before the save, as the expected value is this one with just the three credentials set
    // on it. Parsed values are compared because the rewrite changes the layout.
    const YAMLValue before = store.read().value;
    store.saveSftpCredentials("sftp://h.example", "me", "pw", std::nullopt, "default");
    YAMLValue expected = before;
    expected.setValue({"sftp", "username"}, YAMLValue::string("me"));
    expected.setValue({"sftp", "endpoint"}, YAMLValue::string("sftp://h.example"));
    expected.setValue({"sftp", "password"}, YAMLValue::string("pw"));
    EXPECT_EQ(readBack(readText(path)), expected) << readText(path);
}

TEST_F(ConfigStoreTest, SaveWhoseTextWouldNotReadBackWritesNothing) {
    useGolden();
    const std::string golden = readText(path);
    // Bytes that are not UTF-8 have no YAML form at all.
    EXPECT_EQ(messageOf([&] {
                  store.saveSftpCredentials("sftp://h.example", "me", "pw\xFF", std::nullopt, "staging");
              }),
              "Unable to write config at " + path);
    // The failure comes before the file is touched: the text is still the golden one.
    EXPECT_EQ(readText(path), golden);

    // What a full rewrite cannot keep but still reads as the same settings is written: numbers
    // in their shortest form, and NaN, which equals nothing.
    writeText(path, "ratio: .nan\nscale: 2.0\nsftp: {username: old}\n");
    // The flow mapping forces a rewrite again. A check that compared the values strictly would
    // refuse this save, since NaN is unequal even to itself.
    store.saveSftpCredentials("sftp://h.example", "me", "pw", std::nullopt, "default");
    // username was there before and keeps its place; endpoint and password are added after it.
    EXPECT_EQ(readText(path), "ratio: .nan\nscale: 2\nsftp:\n  username: me\n  endpoint: sftp://h.example\n  "
                              "password: pw\n");
}

// A reader takes no implicit key longer than 1,024 characters: such keys are written in the
// explicit form, by the line editor's fallback as much as by a full rewrite, and read back.
TEST_F(ConfigStoreTest, KeysTooLongForTheImplicitFormAreWrittenExplicitAndReadBack) {
    // The limit itself, one past it, and a length far beyond.
    for (const std::size_t length : {std::size_t(1024), std::size_t(1025), std::size_t(5000)}) {
        const std::string longName(length, 'l');
        // The input already uses the explicit "?" form, because the two longer names could not be
        // read as implicit keys.
        writeText(path,
                  "# lab\nenvironments:\n  ? " + longName + "\n  :\n    apiHost: https://lab.example\n");
        const YAMLValue before = store.read().value;
        store.saveSftpCredentials("sftp://h.example", "me", "pw", std::nullopt, longName);
        YAMLValue expected = before;
        expected.setValue({"environments", longName, "sftp", "endpoint"},
                          YAMLValue::string("sftp://h.example"));
        expected.setValue({"environments", longName, "sftp", "username"}, YAMLValue::string("me"));
        expected.setValue({"environments", longName, "sftp", "password"}, YAMLValue::string("pw"));
        EXPECT_EQ(readBack(readText(path)), expected) << length;
        // The environment is still found by its full name and has kept its host, so the save added
        // to it and did not make a second one.
        EXPECT_EQ(store.resolvedEnvironment(longName).apiHost, "https://lab.example") << length;
    }
}

TEST_F(ConfigStoreTest, FirstWriteCreatesPrivateFileInPrivateFolder) {
    // Two folder levels are missing here, so the store has to create more than the last one.
    const std::string folder = home / "fresh/.korvane";
    ConfigStore fresh(folder + "/config.yml");
    // "default" can be selected with no file present, because it needs no entry under
    // environments.
    fresh.selectEnvironment("default");
    EXPECT_EQ(readText(fresh.path), "current: default\n");
    EXPECT_EQ(permissions(fresh.path), 0600u);
    EXPECT_EQ(permissions(folder), 0700u);

    ConfigStore withPassword(home / "other/config.yml");
    withPassword.saveSftpCredentials("sftp://h.example", "me", "pw", std::nullopt, "default");
    // No fingerprint was given and none was stored, so no key is written for it.
    EXPECT_EQ(readText(withPassword.path),
              "sftp:\n  endpoint: sftp://h.example\n  username: me\n  password: pw\n");
    EXPECT_EQ(permissions(withPassword.path), 0600u);
    EXPECT_EQ(permissions(home / "other"), 0700u);
    EXPECT_NO_THROW(withPassword.checkPrivatePermissions());
}

TEST_F(ConfigStoreTest, LayoutTheEditorCannotPlaceIsRenderedAnewWithTheSameSettings) {
    // In turn: a flow mapping, an anchored block, a password spread over a block scalar, and an
    // escaped key, where \x70 is the letter p and so the key means sftp.
    const char* layouts[] = {
        "# note\nsftp: {username: old, hostFingerprint: fp}\ncurrent: default\n",
        "sftp: &s\n  username: old\n  hostFingerprint: fp\n",
        "sftp:\n  username: old\n  hostFingerprint: fp\n  password: |\n    multi\n",
        // The editor does not unescape keys, so it adds a second sftp block that would hide
        // the fingerprint; reading its text back shows the difference.
        "# note\n\"sft\\x70\":\n  username: old\n  hostFingerprint: fp\n",
    };
    for (const char* layout : layouts) {
        writeText(path, layout);
        KorvaneConfig config =
            store.saveSftpCredentials("sftp://h.example", "me", "pw", std::nullopt, "default");
        // The save passes no fingerprint, so "fp" can only come from the old file: a rewrite must
        // carry over what it was not told to change.
        EXPECT_EQ(config.base.sftp, (SftpSettings{"sftp://h.example", "me", "pw", "fp"})) << layout;
        // A rewrite keeps no comments, so for the layouts that begin with a note the missing "#"
        // shows which way the save went.
        EXPECT_EQ(readText(path).find("#"), std::string::npos) << readText(path);
    }
}

TEST_F(ConfigStoreTest, CredentialsThatWouldNotValidateAreRefusedBeforeWriting) {
    useGolden();
    const std::string before = readText(path);
    // An empty password, a scheme other than sftp and a username of spaces alone are refused in
    // turn. The file is not reset between them, so the comparison at the end covers all three.
    EXPECT_THROW(store.saveSftpCredentials("sftp://h.example", "me", "", std::nullopt, "default"),
                 ConfigError);
    EXPECT_THROW(store.saveSftpCredentials("https://h.example", "me", "pw", std::nullopt, "staging"),
                 ConfigError);
    EXPECT_THROW(store.saveSftpCredentials("sftp://h.example", "  ", "pw", std::nullopt, "local"),
                 ConfigError);
    EXPECT_EQ(readText(path), before);
}

TEST_F(ConfigStoreTest, ViewHidesEveryPasswordAndKeepsTheRest) {
    useGolden();
    const std::string before = readText(path);
    EXPECT_EQ(store.view(),
              (ConfigStore::View{readText(goldenPath("config-commented.view.yml")), true, path}));
    // The mask exists only in the returned text; viewing must never write it to the file, where it
    // would replace the real password.
    EXPECT_EQ(readText(path), before);

    writeText(path, "# no secrets\napiHost: https://a.example\n");
    // With no password to hide, the text comes back exactly as written, comment included.
    EXPECT_EQ(store.view().contents, "# no secrets\napiHost: https://a.example\n");

    writeText(
        path,
        "# gone in the rewrite\nsftp: {password: top}\nenvironments:\n  a:\n    sftp:\n      password: pa\n");
    // The flow mapping cannot be masked line by line, so the view is rendered anew. That loses the
    // comment, but masks the nested password along with the top one.
    EXPECT_EQ(store.view().contents, "sftp:\n  password: \"[REDACTED]\"\nenvironments:\n  a:\n    sftp:\n    "
                                     "  password: \"[REDACTED]\"\n");
}

TEST_F(ConfigStoreTest, ViewNeverShowsAnyPartOfAPasswordTheLineEditorOnlyHalfReplaces) {
    // A double-quoted password that ends its first line with an escaped quote goes on, folded,
    // on a line the line editor does not see as part of the value.
    writeText(path, "sftp:\n  username: u\n  password: \"abc\\\"\nsecret-tail\"\n");
    // Confirms the premise: the escaped quote belongs to the value, and the line break inside the
    // quotes folds into a space.
    ASSERT_EQ(store.read().config.base.sftp->password, "abc\" secret-tail");
    const std::string shown = store.view().contents;
    EXPECT_EQ(shown.find("secret-tail"), std::string::npos) << shown;
    // Masking just the first line would leave the tail in view, so the text shown has to be a
    // fresh rendering.
    EXPECT_EQ(shown, "sftp:\n  username: u\n  password: \"[REDACTED]\"\n");
}

TEST_F(ConfigStoreTest, ViewShowsNoPasswordLeftOnAnotherLine) {
    // A repeated key reads as its last value, and a commented-out line is no value at all: the
    // line editor masks what the file means and would leave these in the text.
    for (const char* text : {"sftp:\n  password: first-secret\n  password: second-secret\n",
                             "sftp:\n  # password: first-secret\n  password: second-secret # new\n",
                             "environments:\n  a:\n    sftp:\n      password: first-secret\n"
                             "      password: second-secret\n"}) {
        writeText(path, text);
        // The config knows only the last value of a repeated key, so searching the view for that
        // one alone would miss the first secret.
        const std::string shown = store.view().contents;
        EXPECT_EQ(shown.find("first-secret"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("second-secret"), std::string::npos) << shown;
        // The setting must still be shown as present, masked and not dropped.
        EXPECT_NE(shown.find("password: \"[REDACTED]\""), std::string::npos) << shown;
    }
    // A password line that is already the mask, with its comment, keeps the text as written.
    writeText(path, "# keep me\nsftp:\n  password: hunter2  # rotated\n");
    EXPECT_EQ(store.view().contents, "# keep me\nsftp:\n  password: \"[REDACTED]\"  # rotated\n");
}

TEST_F(ConfigStoreTest, PrivacyCheckLooksOnlyAtGroupAndOtherBits) {
    // With no file there is nothing to protect, so the check passes.
    EXPECT_NO_THROW(store.checkPrivatePermissions());
    writeText(path, "sftp:\n  password: pw\n");
    // Neither mode gives group or others any access. 0400 shows that the owner's own bits are not
    // judged.
    for (unsigned mode : {0600u, 0400u}) {
        std::filesystem::permissions(path, std::filesystem::perms(mode));
        EXPECT_NO_THROW(store.checkPrivatePermissions()) << std::oct << mode;
    }
    // Group read, read for everyone, and a lone execute bit for others: one such bit is enough to
    // refuse.
    for (unsigned mode : {0640u, 0644u, 0601u}) {
        std::filesystem::permissions(path, std::filesystem::perms(mode));
        EXPECT_EQ(
            messageOf([&] { store.checkPrivatePermissions(); }),
            "Config " + path +
                " contains an SFTP password and must not be accessible by group or others; run chmod 600 " +
                path)
            << std::oct << mode;
        // The check only reports; tightening the mode is left to the user, as the message says.
        EXPECT_EQ(permissions(path), mode);
    }
}

TEST_F(ConfigStoreTest, FailedWriteIsReported) {
    // Reading finds no file there, but no folder can be made for it.
    ConfigStore unwritable("/proc/self/korvane-no-such-folder/config.yml");
    // Folders cannot be made under /proc even by root, so this fails whoever runs the test.
    // Selecting "default" gets as far as the write because a missing file reads as an empty
    // config.
    EXPECT_EQ(messageOf([&] { unwritable.selectEnvironment("default"); }),
              "Unable to write config at /proc/self/korvane-no-such-folder/config.yml");
}

} // namespace
} // namespace korvane

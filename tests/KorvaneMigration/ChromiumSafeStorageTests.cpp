/*
 * Checks the v10 value format of ChromiumSafeStorage from three sides: round trips and refusals
 * within the class, agreement with the openssl program, and loading the key from a Secret Service
 * item. Refusals go through failureOf, which turns the thrown error into a value that can be
 * compared. The key tests start a service in SetUp and run the coroutine load to its end on the
 * fixture's loop.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "KorvaneMigration/safestorage/ChromiumSafeStorage.h"
#include "KorvaneMigration/safestorage/SafeStorageError.h"
#include "MigrationFixture.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/SessionBus.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Other exception types pass through to gtest. A call that throws nothing records a failure and
// yields crypto(0), so the caller can still go on comparing.
SafeStorageError failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const SafeStorageError& error) {
        return error;
    }
    ADD_FAILURE() << "no SafeStorageError";
    return SafeStorageError::crypto(0);
}

TEST(ChromiumSafeStorage, DecryptsWhatItEncryptsAndRefusesOtherValues) {
    const ChromiumSafeStorage storage("password");
    for (const std::string text : {"", "a", "sixteen bytes!!!", "{\"accessToken\":\"\xc3\xa9t\xc3\xa9\"}"}) {
        const std::string sealed = storage.encrypt(text);
        EXPECT_TRUE(sealed.starts_with("v10"));
        // The padding adds 1 to 16 bytes, so a text that fills its block gets a whole extra one:
        // the empty text seals to 3 + 16 = 19 bytes, the 16-byte text to 3 + 32 = 35.
        EXPECT_EQ(sealed.size(), 3 + (text.size() / 16 + 1) * 16) << text;
        EXPECT_EQ(storage.decrypt(sealed), text);
    }

    const std::string sealed = storage.encrypt("secret");
    struct Case {
        std::string value;
        SafeStorageError error;
        std::string text;
    };
    // "secret" seals to 19 bytes; one byte less leaves 15 after the mark, which is no whole block
    // and gives -4303. A bare mark and a value under another password both give -4304. The bytes
    // ff fe decrypt well but are not UTF-8, hence notText.
    const Case cases[] = {
        {"", SafeStorageError::unknownFormat(), "unknownFormat"},
        {"v1", SafeStorageError::unknownFormat(), "unknownFormat"},
        {"v11" + sealed.substr(3), SafeStorageError::unknownFormat(), "unknownFormat"},
        {sealed.substr(0, sealed.size() - 1), SafeStorageError::crypto(-4303), "crypto(-4303)"},
        {"v10", SafeStorageError::crypto(-4304), "crypto(-4304)"},
        {ChromiumSafeStorage("other").encrypt("secret"), SafeStorageError::crypto(-4304), "crypto(-4304)"},
        {storage.encrypt("\xff\xfe"), SafeStorageError::notText(), "notText"},
    };
    for (const auto& c : cases) {
        const SafeStorageError error = failureOf([&] { storage.decrypt(c.value); });
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_STREQ(error.what(), c.text.c_str());
    }
    // Equality looks at the kind as well as the code, so neither alone makes two errors equal.
    EXPECT_NE(SafeStorageError::keychain(1), SafeStorageError::keychain(2));
    EXPECT_NE(SafeStorageError::keychain(1), SafeStorageError::crypto(1));
    EXPECT_STREQ(SafeStorageError::keychain(-25293).what(), "keychain(-25293)");
}

// The scheme's key and value as the openssl program makes them from the published constants.
TEST(ChromiumSafeStorage, OpensAValueMadeByTheOpensslProgram) {
    korvane::testing::TemporaryDirectory dir;
    const ChromiumSafeStorage storage("peanuts");
    EXPECT_EQ(Crypto::hexString(storage.key), korvane::testing::opensslKeyHex("peanuts"));
    EXPECT_EQ(
        storage.decrypt(korvane::testing::opensslSealed(dir.path(), "peanuts", "hello from the former app")),
        "hello from the former app");
}

// Skipping in SetUp keeps the test body from running, so the body can use secrets without a null
// check.
class SafeStorageKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        secrets = korvane::testing::SecretService::start(why);
        if (!secrets) {
            GTEST_SKIP() << "no Secret Service for the test: " << why;
        }
    }

    std::optional<ChromiumSafeStorage> load() {
        return loop.run([]() -> Async<std::optional<ChromiumSafeStorage>> {
            co_return co_await ChromiumSafeStorage::load("Korvane");
        });
    }

    std::unique_ptr<korvane::testing::SecretService> secrets;
    TestLoop loop;
    // Takes the loop, so it has to be declared after it; it is then also destroyed before it.
    ScopedMainExecutor main{loop};
};

TEST_F(SafeStorageKeyTest, TheKeyComesFromTheItemAndAMissingOrEmptyItemIsNoKey) {
    EXPECT_EQ(load(), std::nullopt);
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", ""));
    // An item with an empty password counts as no key, just like the missing item before it.
    EXPECT_EQ(load(), std::nullopt);
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", "peanuts"));
    const auto storage = load();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->key, ChromiumSafeStorage("peanuts").key);
}

} // namespace

/*
 * Gives migration tests a temporary home, inputs that point into it, and ways to make the former
 * application's sealed files. The constructor sets the environment variables first and builds the
 * paths and default inputs afterwards, so those resolve inside the temporary folder. A test then
 * writes files or changes inputs and storage, and calls run as often as it needs. Sealed values
 * come either from storage or, independent of the code under test, from the openssl program.
 */
#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneMigration/migration/DesktopMigration.h"
#include "Text/ASCIICase.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::testing {

// The former application's key as the openssl program derives it from the password with the
// scheme's constants, in lower-case hexadecimal.
inline std::string opensslKeyHex(const std::string& password) {
    const auto derived =
        runCommand({"openssl", "kdf", "-keylen", "16", "-kdfopt", "digest:SHA1", "-kdfopt",
                    "pass:" + password, "-kdfopt", "salt:saltysalt", "-kdfopt", "iter:1003", "PBKDF2"});
    // Only records the failure and goes on, since gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_EQ(derived.exitCode, 0) << derived.output;
    std::string keyHex;
    // The program prints upper-case pairs with colons between them, so A1:B2 becomes a1b2 here.
    // That form suits both the -K option and a comparison with Crypto::hexString.
    for (char c : derived.output) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            keyHex.push_back(korvane::Text::asciiLowercased(c));
        }
    }
    return keyHex;
}

// A v10 value as the openssl program seals it under that key and the scheme's fixed vector.
inline std::string opensslSealed(const std::string& directory, const std::string& password,
                                 const std::string& plain) {
    // Both scratch files are overwritten by each call, so one directory serves many calls but not
    // two at the same time.
    writeText(directory + "/plain", plain);
    // With -K the key is used as given, so openssl writes no salt header; its output is just the
    // padded ciphertext, and the mark is all that has to go in front.
    const auto sealed = runCommand({"openssl", "enc", "-aes-128-cbc", "-K", opensslKeyHex(password), "-iv",
                                    "20202020202020202020202020202020", "-in", directory + "/plain", "-out",
                                    directory + "/sealed"});
    EXPECT_EQ(sealed.exitCode, 0) << sealed.output;
    return "v10" + readText(directory + "/sealed");
}

// A temporary home and XDG folders, and the migration's inputs pointing into them.
class MigrationTest : public ::testing::Test {
protected:
    MigrationTest() {
        environment.set("HOME", root / "home");
        environment.set("XDG_DATA_HOME", root / "data");
        environment.set("XDG_CONFIG_HOME", root / "config");
        environment.set("XDG_CACHE_HOME", root / "cache");
        // Created here so that tests can write data files at once. The .korvane folder is left
        // out, and a test that needs it early must make it.
        std::filesystem::create_directories(root / "data/Korvane");
        inputs.data = DesktopDataPaths();
        inputs.home = KorvaneHomePaths();
        inputs.environment = "default";
        // Reads storage when the key is asked for, so a test can change it after construction; an
        // empty optional stands for a missing key.
        inputs.safeStorage = [this]() -> Async<std::optional<ChromiumSafeStorage>> {
            ++keyRequests;
            co_return storage;
        };
        inputs.nativeSupport = DesktopMigration::Inputs::defaultNativeSupport();
        inputs.nativePreferences = DesktopMigration::Inputs::defaultNativePreferences();
        inputs.electronCaches = DesktopMigration::Inputs::defaultElectronCaches();
        // Each reading is one second after the one before, so a timestamp also tells how many
        // readings came earlier.
        inputs.now = [this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(1'767'000'000 + ticks++));
        };
        inputs.lockTiming = {&clock, nullptr};
    }

    DesktopMigration::Report run() {
        // Builds a new migration from the current inputs each time, so two calls act like two
        // starts of the application on the same disk.
        return loop.run([this]() -> Async<DesktopMigration::Report> {
            co_return co_await DesktopMigration{inputs}.run();
        });
    }

    std::string dataFile(const std::string& name) const { return root / ("data/Korvane/" + name); }

    // {"version":1,"encrypted":"<base64 of the v10 value>"}, as the former application wrote.
    static std::string envelope(std::string_view sealed, const std::string& version = "1") {
        // The version goes in as raw JSON: "2" gives a number, while a value with its own quotes
        // gives text.
        const std::string encoded =
            Crypto::base64Encoded({reinterpret_cast<const std::uint8_t*>(sealed.data()), sealed.size()});
        return "{\"version\":" + version + ",\"encrypted\":\"" + encoded + "\"}";
    }

    TemporaryDirectory root;
    EnvironmentVariables environment;
    TestLoop loop;
    // The executor and the clock below both take the loop, so the loop has to be declared before
    // them.
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    DesktopMigration::Inputs inputs;
    std::optional<ChromiumSafeStorage> storage = ChromiumSafeStorage("former password");
    int keyRequests = 0;
    int ticks = 0;
};

} // namespace korvane::testing

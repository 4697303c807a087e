/*
 * Checks how an SFTP credential for uploads is found, created, stored and renewed, with real files
 * in a temporary home and a scripted GraphQL service. Each call builds a new provisioner, so what
 * carries over between calls lies in config.yml, the legacy file and the service's answers. The
 * tests prepare those three, run ensureCredential or renewCredential, then compare the returned
 * credential or error with the files left behind and the requests received. The order of effects
 * counts too: the route handler notes whether the legacy file still existed when a creation
 * arrived, and a failed write must be followed by a revocation.
 */
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/SFTPCredentialProvisioner.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
namespace fs = std::filesystem;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";
// Differs from the endpoint in the legacy blocks and in the stored configurations that name
// another host, so a result shows which source its endpoint came from.
constexpr const char* runEndpoint = "sftp://upload.example:2222";
constexpr const char* newPassword = "fresh-secret-9";
constexpr const char* legacyPassword = "legacy-secret";

// The former application's file, its block "sealed:" + the credential's JSON in base64.
namespace legacyBlocks {
// u1, credential 5, user alice, endpoint sftp://old.example:22, password legacy-secret.
constexpr const char* good = "c2VhbGVkOnsiYWNjb3VudElkIjoidTEiLCJjcmVkZW50aWFsSWQiOjUsImVuZHBvaW50Ijoic2Z0cDo"
                             "vL29sZC5leGFtcGxlOjIyIiwicGFz"
                             "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJhbGljZSJ9";
constexpr const char* otherAccount = "c2VhbGVkOnsiYWNjb3VudElkIjoidTIiLCJjcmVkZW50aWFsSWQiOjUsImVuZHBvaW50Ijo"
                                     "ic2Z0cDovL29sZC5leGFtcGxlOjIyIiwicGFz"
                                     "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJhbGljZSJ9";
constexpr const char* otherUser = "c2VhbGVkOnsiYWNjb3VudElkIjoidTEiLCJjcmVkZW50aWFsSWQiOjUsImVuZHBvaW50Ijoic2"
                                  "Z0cDovL29sZC5leGFtcGxlOjIyIiwicGFz"
                                  "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJib2IifQ==";
constexpr const char* unlisted = // credential 6
    "c2VhbGVkOnsiYWNjb3VudElkIjoidTEiLCJjcmVkZW50aWFsSWQiOjYsImVuZHBvaW50Ijoic2Z0cDovL29sZC5leGFtcGxlOjIyIiwi"
    "cGFz"
    "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJhbGljZSJ9";
constexpr const char* disabled = // credential 7
    "c2VhbGVkOnsiYWNjb3VudElkIjoidTEiLCJjcmVkZW50aWFsSWQiOjcsImVuZHBvaW50Ijoic2Z0cDovL29sZC5leGFtcGxlOjIyIiwi"
    "cGFz"
    "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJhbGljZSJ9";
constexpr const char* zeroId = "c2VhbGVkOnsiYWNjb3VudElkIjoidTEiLCJjcmVkZW50aWFsSWQiOjAsImVuZHBvaW50Ijoic2Z0c"
                               "DovL29sZC5leGFtcGxlOjIyIiwicGFz"
                               "c3dvcmQiOiJsZWdhY3ktc2VjcmV0IiwidXNlcm5hbWUiOiJhbGljZSJ9";
constexpr const char* undecryptable = "Z2FyYmFnZQ=="; // "garbage"
} // namespace legacyBlocks

// Wraps a block in the legacy file's JSON; "abc" gives {"version":1,"encrypted":"abc"}. The block
// is pasted in unescaped, which works because base64 contains no character that JSON would need
// escaped.
std::string legacyFile(const char* block, int version = 1) {
    return R"({"version":)" + std::to_string(version) + R"(,"encrypted":")" + block + R"("})";
}

// The text of a captured exception. An exception_ptr can be looked into only by rethrowing it, and
// rethrowing a null one is undefined, so error must hold an exception.
std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The common ground of the tests: a temporary home, a scripted service and short ways to run the
// provisioner. The declaration order matters, as members are initialised from top to bottom: home
// reads folder, and environment and both paths read home.
struct SFTPCredentialProvisionerTest : korvane::testing::SignedInServiceTest {
    korvane::testing::TemporaryDirectory folder;
    std::string home = folder.path();
    korvane::testing::EnvironmentVariables environment{{"HOME", home}};
    std::string configPath = home + "/.korvane/config.yml";
    std::string legacyPath = home + "/data/sftp-credential.json";
    std::shared_ptr<NetworkService> network;

    // Held by the route handler while it reads the scripted answers and records a creation.
    std::mutex lock;
    // What the service lists: 5 is enabled, 7 is disabled and 6 is absent. The legacy cases depend
    // on these three states, since a legacy credential is taken over only if its id is listed and
    // enabled.
    std::string credentialList = R"([{"__typename":"SFTPCredential","id":5,"enabled":true},)"
                                 R"({"__typename":"SFTPCredential","id":7,"enabled":false}])";
    // The credential returned for a creation, spliced into the response as raw JSON so a test can
    // replace it with an incomplete one. Its id 11 is the one a revocation has to name.
    std::string created = std::string(R"({"__typename":"SFTPCredential","id":11,"name":"n","password":")") +
                          newPassword + R"("})";
    // The service's answer to a deletion; false stands for a revocation that was not confirmed.
    bool revokeConfirms = true;
    std::vector<std::string> createdNames;
    // One entry for each creation: whether the legacy file was still on disk when the request came
    // in. Looking after the call could not show this, because the file is gone by then in either
    // order.
    std::vector<bool> legacyPresentAtCreation;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        fs::create_directories(home + "/.korvane");
        fs::create_directories(home + "/data");
        // A cache in memory keeps responses off the disk, and each test starts with a service of
        // its own.
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        server.route(graphQLPath, [this](const RecordedRequest& request) {
            std::lock_guard guard(lock);
            if (is(request, "DesktopSftpCredentials")) {
                return ScriptedResponse::json(200, R"({"data":{"sftpCredentials":)" + credentialList + "}}");
            }
            if (is(request, "DesktopCreateSftpCredential")) {
                // The name is read from the request's GraphQL variables, so the test sees what was
                // really sent. A body without variables.name does not fit this handler.
                const OrderedJSON body = OrderedJSON::parse(std::string_view(request.body));
                createdNames.push_back(*body.member("variables")->member("name")->stringValue());
                legacyPresentAtCreation.push_back(fs::exists(legacyPath));
                return ScriptedResponse::json(200, R"({"data":{"createSFTPCredential":)" + created + "}}");
            }
            if (is(request, "DesktopDeleteSftpCredential")) {
                return ScriptedResponse::json(200, std::string(R"({"data":{"deleteSFTPCredential":)") +
                                                       (revokeConfirms ? "true" : "false") + "}}");
            }
            // An operation the fixture does not know gets an error, so a new or renamed request
            // surfaces as a failure instead of passing unnoticed.
            return ScriptedResponse::json(400, R"({"errors":[{"message":"unexpected"}]})");
        });
    }

    // Matches the raw request text, including the closing quote, so an operation whose name merely
    // begins the same does not count. It expects compact JSON, with no space after the colon.
    static bool is(const RecordedRequest& request, std::string_view operation) {
        return request.body.find("\"operationName\":\"" + std::string(operation) + "\"") != std::string::npos;
    }
    // Counts over all requests the server has seen on this path, not just those of the current
    // case; loops that need one round's number take the difference from a count made before.
    std::size_t count(std::string_view operation) const {
        std::size_t n = 0;
        for (const RecordedRequest& request : server.requests(graphQLPath)) {
            n += is(request, operation) ? 1 : 0;
        }
        return n;
    }

    SFTPCredentialProvisioner provisioner(std::string endpoint = runEndpoint) {
        // Decryption is replaced by a prefix check on the decoded block: "sealed:{...}" gives
        // "{...}" by cutting the first 7 characters, and a block without the prefix gives nullopt,
        // which plays the part of a failed decryption.
        LegacySFTPCredentialFile legacy{legacyPath,
                                        [](const std::string& block) -> std::optional<std::string> {
                                            if (block.starts_with("sealed:")) {
                                                return block.substr(7);
                                            }
                                            return std::nullopt;
                                        }};
        return SFTPCredentialProvisioner{ConfigStore(configPath), "default", std::move(endpoint), network,
                                         std::move(legacy),       {}};
    }
    // The mode is set explicitly after writing, so neither the umask nor the mode left by an
    // earlier round decides it. The default is 0600, which a file holding a password needs to be
    // accepted.
    void writeConfig(const std::string& text,
                     fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
        korvane::testing::writeText(configPath, text);
        fs::permissions(configPath, mode);
    }
    // Reads the file anew through its own ConfigStore, so it shows what reached the disk. A config
    // without an sftp section gives empty settings, hence a missing password reads as nullopt
    // either way.
    SftpSettings stored() const {
        return ConfigStore(configPath).resolvedEnvironment("default").sftp.value_or(SftpSettings{});
    }
    UploadCredential ensure(std::optional<std::string> slug = "alice") {
        return run(provisioner().ensureCredential(UploadAccount{"u1", std::move(slug)}));
    }
    // Runs the same step as ensure but returns the exception instead of the credential, for tests
    // that expect a refusal.
    std::exception_ptr ensureFailure(SFTPCredentialProvisioner p, std::optional<std::string> slug = "alice") {
        return failure(p.ensureCredential(UploadAccount{"u1", std::move(slug)}));
    }
};

TEST_F(SFTPCredentialProvisionerTest, AnAccountWithoutSlugFailsBeforeAnything) {
    // A legacy credential that would otherwise fit is in place, so the refusal can be seen to come
    // before the file is even consumed. A missing slug and an empty one count the same.
    korvane::testing::writeText(legacyPath, legacyFile(legacyBlocks::good));
    for (std::optional<std::string> slug : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto failure = ensureFailure(provisioner(), slug);
        EXPECT_EQ(messageOf(failure), "Your Korvane account has no SFTP username");
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(fs::exists(configPath));
    EXPECT_TRUE(fs::exists(legacyPath));
}

TEST_F(SFTPCredentialProvisionerTest, ANewCredentialKeepsTheFingerprintAndLeavesTheConfigPrivate) {
    // The shared file as someone left it: readable by all, in a folder open to all.
    fs::permissions(home + "/.korvane", fs::perms(0755));
    // Mode 0644 is accepted here because the file holds no password yet; with one in it the same
    // mode is refused, as a later test shows. Storing the new password has to tighten the file to
    // 0600 and its folder to 0700.
    writeConfig("sftp:\n  username: alice\n  hostFingerprint: SHA256:abc\n", fs::perms(0644));

    const UploadCredential credential = ensure();
    EXPECT_EQ(credential, (UploadCredential{runEndpoint, "alice", newPassword, std::string("SHA256:abc")}));
    EXPECT_EQ(stored(), (SftpSettings{std::string(runEndpoint), std::string("alice"),
                                      std::string(newPassword), std::string("SHA256:abc")}));
    EXPECT_EQ(createdNames, std::vector<std::string>{"Korvane Desktop \u00b7 " + deviceName()});
    // The mask keeps the permission bits and drops the file type bits that share the mode field.
    EXPECT_EQ(POSIX::fileStatus(configPath, true).mode & 0777, 0600u);
    EXPECT_EQ(POSIX::fileStatus(home + "/.korvane", true).mode & 0777, 0700u);
}

TEST_F(SFTPCredentialProvisionerTest, AStoredPasswordIsUsedAndCompletedOnlyWhenIncomplete) {
    const struct {
        const char* name;
        std::string config;
        bool rewritten;
    } cases[] = {
        {"no endpoint", "sftp:\n  password: kept-secret\n", true},
        {"complete", "sftp:\n  endpoint: sftp://other.example\n  username: alice\n  password: kept-secret\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.config);
        // The stored password wins over a legacy file that would fit, and the file is removed all
        // the same, so an old secret does not stay behind.
        korvane::testing::writeText(legacyPath, legacyFile(legacyBlocks::good));
        const UploadCredential credential = ensure();
        EXPECT_EQ(credential, (UploadCredential{runEndpoint, "alice", "kept-secret", std::nullopt}));
        if (c.rewritten) {
            EXPECT_EQ(stored(), (SftpSettings{std::string(runEndpoint), std::string("alice"),
                                              std::string("kept-secret"), std::nullopt}));
        } else {
            EXPECT_EQ(korvane::testing::readText(configPath), c.config);
        }
        EXPECT_FALSE(fs::exists(legacyPath));
    }
    EXPECT_EQ(count("DesktopCreateSftpCredential"), 0u);
}

TEST_F(SFTPCredentialProvisionerTest, AStoredPasswordNeedsAnEnabledCredentialAndAPrivateFile) {
    // The service would accept this password, as the list holds an enabled credential; the file's
    // mode alone causes the refusal.
    writeConfig("sftp:\n  username: alice\n  password: kept-secret\n", fs::perms(0644));
    EXPECT_EQ(messageOf(ensureFailure(provisioner())),
              "Config " + configPath +
                  " contains an SFTP password and must not be accessible by group or others; run chmod 600 " +
                  configPath);

    // With the mode corrected below, the same password now fails for the other reason. An account
    // without an enabled credential gets an error, and no new credential is created in place of
    // the stored one.
    credentialList = R"([{"__typename":"SFTPCredential","id":5,"enabled":false}])";
    fs::permissions(configPath, fs::perms(0600));
    EXPECT_EQ(messageOf(ensureFailure(provisioner())),
              "The authenticated account has no enabled SFTP credential");
    EXPECT_EQ(count("DesktopCreateSftpCredential"), 0u);

    // The file carries no password here, so a creation would be the next step; a user name that is
    // not the account's stops it first.
    writeConfig("sftp:\n  username: bob\n");
    EXPECT_EQ(messageOf(ensureFailure(provisioner())),
              "Shared config sftp.username is bob, but the signed-in account username is alice");
}

TEST_F(SFTPCredentialProvisionerTest, AFittingLegacyCredentialMovesIntoTheConfigOnce) {
    // Only the fingerprint is set: the user name, the password and the endpoint have to be filled
    // in, and the fingerprint must come through unchanged.
    writeConfig("sftp:\n  hostFingerprint: SHA256:abc\n");
    korvane::testing::writeText(legacyPath, legacyFile(legacyBlocks::good));
    const UploadCredential credential = ensure();
    // The run's endpoint, never the one the former application kept.
    EXPECT_EQ(credential,
              (UploadCredential{runEndpoint, "alice", legacyPassword, std::string("SHA256:abc")}));
    EXPECT_EQ(stored().password, std::optional<std::string>(legacyPassword));
    EXPECT_FALSE(fs::exists(legacyPath));
    EXPECT_EQ(count("DesktopCreateSftpCredential"), 0u);
}

TEST_F(SFTPCredentialProvisionerTest, ALegacyFileThatDoesNotFitOrReadIsDroppedForANewCredential) {
    // A file read but fitting nobody goes before the creation; one that cannot be read only after
    // the new credential has been stored.
    const struct {
        const char* name;
        std::string contents;
        bool readable;
    } cases[] = {
        {"another account", legacyFile(legacyBlocks::otherAccount), true},
        {"another user name", legacyFile(legacyBlocks::otherUser), true},
        {"an id the list lacks", legacyFile(legacyBlocks::unlisted), true},
        {"a disabled credential", legacyFile(legacyBlocks::disabled), true},
        {"version 2", legacyFile(legacyBlocks::good, 2), false},
        {"no encrypted block", R"({"version":1})", false},
        {"bad base64", R"({"version":1,"encrypted":"c2Vh bGVk"})", false},
        {"a failing decryption", legacyFile(legacyBlocks::undecryptable), false},
        {"credential id 0", legacyFile(legacyBlocks::zeroId), false},
        {"not JSON", "{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the round before stored a password that would
        // otherwise be used without looking at the legacy file.
        writeConfig("sftp:\n  username: alice\n");
        korvane::testing::writeText(legacyPath, c.contents);
        // Cleared so that the size check below proves exactly one creation in this round.
        legacyPresentAtCreation.clear();
        EXPECT_EQ(ensure().password, newPassword);
        EXPECT_EQ(stored().password, std::optional<std::string>(newPassword));
        EXPECT_FALSE(fs::exists(legacyPath));
        ASSERT_EQ(legacyPresentAtCreation.size(), 1u);
        // For "another account" readable is true and the file was already gone, so false is
        // expected; for "not JSON" readable is false and the file was still there, so true is
        // expected.
        EXPECT_EQ(legacyPresentAtCreation[0], !c.readable);
    }
}

TEST_F(SFTPCredentialProvisionerTest, AFailedWriteRevokesTheNewCredentialAndReportsTheWrite) {
    writeConfig("sftp:\n  username: alice\n");
    korvane::testing::writeText(legacyPath, legacyFile(legacyBlocks::undecryptable));
    // The error reported must be the failed write in both rounds, whether or not the service
    // confirms the revocation.
    for (bool confirms : {true, false}) {
        SCOPED_TRACE(confirms);
        revokeConfirms = confirms;
        const std::size_t revokesBefore = count("DesktopDeleteSftpCredential");
        // An endpoint the config refuses to hold makes the write fail after the creation.
        const auto failure = ensureFailure(provisioner("https://not-sftp.example"));
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), ConfigError);
        EXPECT_EQ(messageOf(failure).find(newPassword), std::string::npos) << "no password in the error";
        EXPECT_EQ(count("DesktopDeleteSftpCredential"), revokesBefore + 1);
        // Nothing was stored, which is also why the second round goes through a creation again
        // instead of finding a password.
        EXPECT_EQ(stored().password, std::nullopt);
        EXPECT_TRUE(fs::exists(legacyPath)) << "the unreadable file stays until a credential is stored";
    }
    const auto requests = server.requests(graphQLPath);
    // The revocation is the last request and names the credential by the id from the creation's
    // answer. Apart from the creations, no request body may contain the new password.
    EXPECT_NE(requests.back().body.find(R"("variables":{"id":11})"), std::string::npos);
    for (const RecordedRequest& request : requests) {
        if (!is(request, "DesktopCreateSftpCredential")) {
            EXPECT_EQ(request.body.find(newPassword), std::string::npos);
        }
    }
}

// The host refused the stored password: a new credential takes its place in config.yml, the rest
// of the file as it was, unless another writer already stored another password, which is used.
TEST_F(SFTPCredentialProvisionerTest, ARefusedPasswordIsReplacedInPlaceUnlessAnotherWasStoredMeanwhile) {
    // The comment line and apiHost lie outside the sftp section. They are there to show that
    // replacing a password leaves the surrounding text, comments included, untouched.
    const std::string head = "# the command-line tool's file\nsftp:\n  endpoint: ";
    const std::string tail =
        "\n  username: alice\n  password: {}\n  hostFingerprint: SHA256:abc\napiHost: https://api.example\n";
    // Puts a password where the two characters {} stand. The same function builds the file before
    // the call and the one expected after it, so the comparison covers every byte.
    const auto config = [&](const std::string& password) {
        std::string text = head + runEndpoint + tail;
        text.replace(text.find("{}"), 2, password);
        return text;
    };
    // The password passed as refused is "kept-secret" in both rows. In the first the file still
    // holds it, so one credential is created; in the second the file holds "cli-secret", which is
    // returned without a creation.
    const struct {
        const char* name;
        std::string stored;
        std::string answered;
        std::size_t creations;
    } cases[] = {
        {"the refused one is stored", "kept-secret", newPassword, 1},
        {"another writer stored a new one", "cli-secret", "cli-secret", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(config(c.stored));
        // Requests add up over the rows, so the second row would count the first one's creation
        // without this starting value.
        const std::size_t before = count("DesktopCreateSftpCredential");
        const UploadCredential credential =
            run(provisioner().renewCredential(UploadAccount{"u1", "alice"}, "kept-secret"));
        EXPECT_EQ(credential,
                  (UploadCredential{runEndpoint, "alice", c.answered, std::string("SHA256:abc")}));
        EXPECT_EQ(count("DesktopCreateSftpCredential") - before, c.creations);
        EXPECT_EQ(korvane::testing::readText(configPath), config(c.answered));
        EXPECT_EQ(POSIX::fileStatus(configPath, true).mode & 0777, 0600u);
    }
    // Not for another user's name, which no credential of this account fits.
    writeConfig("sftp:\n  username: bob\n  password: kept-secret\n");
    EXPECT_EQ(messageOf(failure(provisioner().renewCredential(UploadAccount{"u1", "alice"}, "kept-secret"))),
              "Shared config sftp.username is bob, but the signed-in account username is alice");
}

TEST_F(SFTPCredentialProvisionerTest, CreationFailuresInTheEnginesShape) {
    writeConfig("sftp:\n  username: alice\n");
    // A creation the service reports as successful still fails when the answer has id 0 or an
    // empty password, since such a credential could be neither revoked nor used.
    const struct {
        const char* name;
        std::string created;
        std::string message;
        std::optional<std::string> code;
    } cases[] = {
        {"no id", R"({"__typename":"SFTPCredential","id":0,"name":"n","password":"p"})",
         "Korvane did not return the new SFTP credential", std::nullopt},
        {"no password", R"({"__typename":"SFTPCredential","id":3,"name":"n","password":""})",
         "Korvane did not return the new SFTP credential", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's handler reads this member at each request, so the next creation gets the
        // incomplete answer.
        created = c.created;
        const auto failure = ensureFailure(provisioner());
        EXPECT_THROW(std::rethrow_exception(failure), UploadErrorText);
        EXPECT_EQ(messageOf(failure), c.message);
    }

    // Lists no credentials and answers every other operation with HTTP 200 and a GraphQL error, so
    // the failure has to be found in the body and not in the status. The handler needs no capture
    // because is() is static.
    server.route(graphQLPath, [](const RecordedRequest& request) {
        if (is(request, "DesktopSftpCredentials")) {
            return ScriptedResponse::json(200, R"({"data":{"sftpCredentials":[]}})");
        }
        return ScriptedResponse::json(
            200,
            R"({"data":null,"errors":[{"message":"Verify","extensions":{"reason":"email_verification_required"}}]})");
    });
    const auto unconfirmed = ensureFailure(provisioner());
    try {
        std::rethrow_exception(unconfirmed);
    } catch (const NodeStyleError& error) {
        EXPECT_EQ(error.name(), "Error");
        // The service's own text, "Verify", gives way to a message for the user, while its reason
        // is passed on as the code.
        EXPECT_EQ(error.message(), "Confirm your email address before uploading");
        EXPECT_EQ(error.code(), "email_verification_required");
    } catch (const std::exception& other) {
        ADD_FAILURE() << other.what();
    }
}

TEST_F(SFTPCredentialProvisionerTest, AnUnreachableServiceReadsAsFetchFailed) {
    // Starting a server and letting it go yields an address where nothing listens any more, so the
    // connection is refused at once instead of running into a timeout.
    std::string closed;
    {
        korvane::testing::HTTPTestServer gone;
        closed = gone.baseURL();
    }
    configure(closed, "http://127.0.0.1:1");
    // provisioner() takes whatever network points to when it is called, so the new service has to
    // be in place before then.
    network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    writeConfig("sftp:\n  username: alice\n");
    const auto failure = ensureFailure(provisioner());
    try {
        std::rethrow_exception(failure);
    } catch (const NodeStyleError& error) {
        EXPECT_EQ(error.message(), "fetch failed");
        // Rethrowing a null exception_ptr is undefined, so the test must stop here if there is no
        // cause. The general message is on the outer error and the system's code only on the
        // cause.
        ASSERT_TRUE(error.cause());
        try {
            std::rethrow_exception(error.cause());
        } catch (const NodeStyleError& cause) {
            EXPECT_EQ(cause.code(), "ECONNREFUSED");
        }
    } catch (const std::exception& other) {
        ADD_FAILURE() << other.what();
    }
}

} // namespace

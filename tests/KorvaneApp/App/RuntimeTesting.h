#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Runtime/UploadRevisions.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "Observation/Observable.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryHome.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::runtimetest {

using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;

inline constexpr const char* graphQLPath = "/api/v2/graphql";

// The upload model as the runtime drives it: every call recorded in order, with the user for
// `setAccount`; the restore and the account change can be held open on the test's clock.
struct FakeTransfers final : RuntimeTransfers {
    Clock& clock;
    std::vector<std::string>& calls;
    // How long each restore and account change takes on the clock; a restore may also fail.
    Clock::Duration restoreTakes = 0s;
    Clock::Duration changeTakes = 0s;
    std::exception_ptr restoreFailure;
    // Runs inside the restore, before it ends.
    std::function<void()> duringRestore;
    Event<std::exception_ptr, std::string> onError;
    CurrentCard currentCard;
    int changes = 0;
    // What the window and its sidebar observe and command; none unless a test gives one.
    std::shared_ptr<UploadsSource> source;

    FakeTransfers(Clock& clock, std::vector<std::string>& calls)
        : clock(clock)
        , calls(calls) {}

    Async<void> start() override {
        calls.push_back("start");
        co_return;
    }
    void setAccount(const std::optional<SignedInUser>& user) override {
        calls.push_back("setAccount " + (user ? user->id : std::string("-")));
    }
    Async<void> restoreForAccount() override {
        calls.push_back("restore");
        if (restoreTakes > 0s) {
            co_await clock.sleep(restoreTakes);
        }
        if (duringRestore) {
            duringRestore();
        }
        if (restoreFailure) {
            std::rethrow_exception(restoreFailure);
        }
        calls.push_back("restored");
    }
    Async<void> applyAccountChange() override {
        const int change = ++changes;
        calls.push_back("apply " + std::to_string(change));
        if (changeTakes > 0s) {
            co_await clock.sleep(changeTakes);
        }
        calls.push_back("applied " + std::to_string(change));
    }
    Async<void> accountRefreshed(const SignedInUser& user) override {
        calls.push_back("refreshed " + user.id + " " + std::to_string(user.storageUsedBytes));
        co_return;
    }
    Async<void> resumeRestored() override {
        calls.push_back("resume");
        co_return;
    }
    Async<void> prepareSignOut() override {
        calls.push_back("prepareSignOut");
        co_return;
    }
    Async<void> shutdown() override {
        calls.push_back("shutdown");
        co_return;
    }
    void subscribeToErrors(Lifetime& lifetime, ErrorHook hook) override {
        onError.subscribe(lifetime, std::move(hook));
    }
    void setCurrentCard(CurrentCard hook) override { currentCard = std::move(hook); }
    std::shared_ptr<UploadsSource> uploads() const override { return source; }
    std::shared_ptr<const UploadRevisions> revisions() const override { return revisionsSource; }
    // The revisions the screens' models follow; none unless a test gives them.
    std::shared_ptr<const UploadRevisions> revisionsSource;
};

// The upload model's revisions, as the transfer model keeps them.
struct FakeRevisions final : UploadRevisions {
    Observable<std::uint64_t> photos{0};
    Observable<std::uint64_t> videos{0};
    Observable<std::uint64_t> batches{0};
    std::uint64_t photoRevision() const override { return photos.get(); }
    std::uint64_t videoRevision() const override { return videos.get(); }
    std::uint64_t batchRevision() const override { return batches.get(); }
};

inline std::string me(int id, std::int64_t storageUsed = 5) {
    return R"({"data":{"me":{"__typename":"User","id":)" + std::to_string(id) +
           R"(,"name":"Ann","email":"a@example.com","avatar":"","slug":"ann","storageUsedBytes":)" +
           std::to_string(storageUsed) + R"(,"storageQuotaBytes":5e9,"tier":"pro","memory":null}}})";
}
inline std::string firstRun(int id, int photos, bool unconfirmed = false) {
    return R"({"data":{"me":{"__typename":"User","id":)" + std::to_string(id) +
           R"(,"email":"a@example.com","emailVerificationRequired":)" + (unconfirmed ? "true" : "false") +
           R"(},"images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":)" +
           std::to_string(photos) + "}}}}";
}

// A temporary home and data folders, the loopback server as the API host, a test loop as the
// GUI thread and a manual clock. The server knows which access token belongs to which user and
// how many photos each account has.
struct RuntimeFixture : ::testing::Test {
    // What the server answers from comes first, so that it goes last: a request of a run still
    // being taken down may reach the server until the server itself stops.
    std::mutex usersLock;
    std::map<std::string, int> users; // access token -> user id
    std::map<int, int> photos;        // user id -> photo count
    std::map<int, std::int64_t> used; // user id -> bytes stored, 5 unless set
    // The account-setup answers wait for the gate `firstRunGate` (under usersLock). A gate stays
    // open once opened, so a test that holds the answer more than once names a new gate each time.
    std::atomic<bool> holdFirstRun{false};
    std::string firstRunGate = "first-run";
    korvane::testing::HTTPTestServer server;
    korvane::testing::TemporaryDirectory folder;
    korvane::testing::EnvironmentVariables environment{
        {"KORVANE_API_HOST", server.baseURL()},
        {"KORVANE_WEB_HOST", std::string("http://127.0.0.1:9")},
        {"KORVANE_SFTP_ENDPOINT", std::nullopt},
    };
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<FakeTransfers>> made;
    std::vector<std::string> madeFor; // the environment of each upload stack made
    std::function<void(FakeTransfers&, const SessionRuntime::TransfersInputs&)> prepare;
    std::vector<std::function<void()>> activationObservers;
    std::vector<MemoryCards::Card> mountedCards;

    // The session bus stays the process's own: some suites share a private one through it.
    RuntimeFixture() { korvane::testing::useTemporaryHome(environment, folder.path()); }

    std::string home() const { return folder.path() + "/.korvane"; }
    std::string logPath() const { return home() + "/logs/desktop.1.log"; }

    void SetUp() override {
        KorvaneClient::configure({});
        server.route(graphQLPath, [this](const korvane::testing::RecordedRequest& request) {
            std::string token = request.header("Authorization").value_or("");
            if (token.starts_with("Bearer ")) {
                token.erase(0, 7);
            }
            std::lock_guard lock(usersLock);
            auto found = users.find(token);
            if (found == users.end()) {
                return ScriptedResponse::json(401, R"({"errors":[{"message":"Unauthorized"}]})");
            }
            if (request.body.find("DesktopFirstRun") != std::string::npos) {
                auto answer = ScriptedResponse::json(200, firstRun(found->second, photos[found->second]));
                if (holdFirstRun) {
                    answer.gate = firstRunGate;
                }
                return answer;
            }
            const auto stored = used.find(found->second);
            return ScriptedResponse::json(200, me(found->second, stored == used.end() ? 5 : stored->second));
        });
    }
    void TearDown() override { KorvaneClient::configure({}); }

    void accept(const std::string& token, int id, int photoCount = 0) {
        std::lock_guard lock(usersLock);
        users[token] = id;
        photos[id] = photoCount;
    }
    void storePair(const std::string& token, const std::string& environmentName = "default") {
        loop.run(CredentialsStore(home() + "/credentials.json", environmentName)
                     .save({token, "refresh-" + token}));
    }
    void writeConfig(const std::string& text) {
        std::filesystem::create_directories(home());
        std::ofstream(home() + "/config.yml") << text;
    }

    SessionRuntime::Dependencies dependencies() {
        SessionRuntime::Dependencies out;
        out.makeTransfers = [this](const SessionRuntime::TransfersInputs& inputs) {
            auto transfers = std::make_shared<FakeTransfers>(clock, calls);
            if (prepare) {
                prepare(*transfers, inputs);
            }
            made.push_back(transfers);
            madeFor.push_back(inputs.configuration.environmentName);
            return transfers;
        };
        out.clock = &clock;
        out.openURL = [](const std::string&, std::function<void()>) {};
        out.observeActivation = [this](std::function<void()> onActive) -> std::function<void()> {
            const std::size_t index = activationObservers.size();
            activationObservers.push_back(std::move(onActive));
            return [this, index] { activationObservers[index] = nullptr; };
        };
        out.scanMemoryCards = [this] { return mountedCards; };
        return out;
    }
    void becomeActive() {
        auto observers = activationObservers;
        for (auto& observer : observers) {
            if (observer) {
                observer();
            }
        }
    }

    std::size_t graphQLRequests(const std::string& operation = "") const {
        std::size_t n = 0;
        for (const auto& request : server.requests(graphQLPath)) {
            n += operation.empty() || request.body.find(operation) != std::string::npos;
        }
        return n;
    }

    // The records of the application's log, as JSON objects, in order.
    std::vector<JSONValue> records() const {
        std::vector<JSONValue> out;
        if (!std::filesystem::exists(logPath())) {
            return out;
        }
        std::istringstream lines(korvane::testing::readText(logPath()));
        for (std::string line; std::getline(lines, line);) {
            if (auto json = JSONValue::fromJSONString(line)) {
                out.push_back(*json);
            }
        }
        return out;
    }
    static std::string field(const JSONValue& record, const char* key) {
        const JSONValue* value = record[key];
        return value && value->stringValue() ? *value->stringValue() : std::string();
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& record : records()) {
            out.push_back(field(record, "event"));
        }
        return out;
    }
    std::optional<JSONValue> record(const std::string& event) const {
        for (auto& r : records()) {
            if (field(r, "event") == event) {
                return r;
            }
        }
        return std::nullopt;
    }
};

} // namespace korvane::runtimetest

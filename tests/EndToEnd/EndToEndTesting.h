#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/App/TransfersAssembly.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryHome.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::endtoend {

using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using Kind = korvane::testing::LocalServiceEntry::Kind;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using korvane::testing::makeNoiseJPEG;

// The application's run against the local service, on a fresh home and fresh data folders: the
// real service graph and upload stack, on the real clock and thread pool, with this test's loop as
// the main executor.
struct RunFixture : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<korvane::testing::EnvironmentVariables> environment;
    // Declared before the run so that it goes last: the run's take-down awaits all it started, and
    // what it let go of may still post its last resumptions here.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<KorvaneLogger> logger;
    std::shared_ptr<SessionRuntime> runtime;
    std::optional<AssembledTransfers> stack;
    int services = 0;
    // What the sign-in waits on; the continuous clock when absent.
    Clock* clock = nullptr;
    // The pages the sign-in opened in the "browser".
    std::vector<std::string> opened;

    std::string media() const { return folder.path() + "/Pictures"; }

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        environment = std::make_unique<korvane::testing::EnvironmentVariables>();
        korvane::testing::useTemporaryHome(*environment, folder.path() + "/home");
        korvane::testing::useNoSessionBus(*environment, folder.path() + "/home");
        serve({.videoPartSize = 4096});
        KorvaneClient::configure({});
        logger = makeAppLogger(LogLevel::debug, "1.0.0");
    }
    void TearDown() override {
        stop();
        // A failure end to end is read in what the service heard and in the application's own log.
        if (HasFailure() && service) {
            for (const LocalServiceEntry& entry : service->journal()) {
                std::cerr << entry << "\n";
            }
        }
        const std::string log = folder.path() + "/home/.korvane/logs/desktop.1.log";
        if (HasFailure() && fs::exists(log)) {
            std::istringstream lines(korvane::testing::readText(log));
            for (std::string line; std::getline(lines, line);) {
                if (line.find("\"level\":\"warn") != std::string::npos ||
                    line.find("\"level\":\"error") != std::string::npos ||
                    line.find("upload") != std::string::npos) {
                    std::cerr << line << "\n";
                }
            }
        }
        KorvaneClient::configure({});
    }

    // A new service, with the application's variables pointing at it.
    void serve(LocalService::Options options) {
        options.folder = folder.path() + "/service-" + std::to_string(++services);
        service = std::make_unique<LocalService>(std::move(options));
        for (const auto& [name, value] : service->environment()) {
            environment->set(name, value);
        }
    }

    void start() {
        SessionRuntime::Dependencies dependencies;
        dependencies.clock = clock;
        dependencies.makeTransfers = [this](const SessionRuntime::TransfersInputs& inputs) {
            stack = makeTransfersModel(inputs);
            return runtimeTransfers(stack->model);
        };
        dependencies.openURL = [this](const std::string& url, std::function<void()>) {
            opened.push_back(url);
        };
        dependencies.observeActivation = [](std::function<void()>) { return std::function<void()>([] {}); };
        dependencies.scanMemoryCards = [] { return std::vector<MemoryCards::Card>{}; };
        runtime = loop.run(SessionRuntime::make(logger, std::move(dependencies)), 20s);
    }
    void stop() {
        if (runtime) {
            loop.run(runtime->dispose(), 20s);
        }
        runtime.reset();
        stack.reset();
        loop.runUntilIdle();
    }
    TransfersModel& model() { return *stack->model; }
    const UploadQueueState& state() { return model().state(); }

    void signIn() {
        loop.run(runtime->auth()->signIn(service->email(), service->password()), 20s);
        ASSERT_EQ(runtime->auth()->status(), SignInService::Status::authenticated)
            << runtime->auth()->message().value_or("");
        // The new account reaches the uploads in the runtime's account work, after the sign-in
        // returned: files added before it lands are set aside with it, a start meanwhile lost.
        ASSERT_TRUE(loop.runUntil([&] { return runtime->accountWork().isFinished(); }, 20s));
    }
    // Adds the paths, waits for their review and starts the batch.
    // The photo and video halves review on their own: the batch starts once the state holds an
    // item of the new batch for each of the `expected` files the paths name, none of them still
    // being looked at.
    void addAndStart(std::vector<std::string> paths, std::size_t expected) {
        const std::optional<std::string> previous = state().currentBatchId;
        loop.run(model().add(std::move(paths)), 60s);
        ASSERT_TRUE(
            loop.runUntil([&] { return !state().reviewing && newItems(previous).size() >= expected; }, 60s))
            << newItems(previous).size() << " items of " << expected;
        loop.run(model().startUpload(), 60s);
    }
    std::vector<UploadItem> newItems(const std::optional<std::string>& previousBatch) {
        std::vector<UploadItem> out;
        for (const UploadItem& item : state().items) {
            if (!previousBatch || item.batchId != *previousBatch) {
                out.push_back(item);
            }
        }
        return out;
    }
    bool settled() {
        const auto& s = state();
        return !s.reviewing && !s.active &&
               std::none_of(s.items.begin(), s.items.end(), [](const UploadItem& item) {
                   return item.status == UploadItemStatus::queued ||
                          item.status == UploadItemStatus::uploading;
               });
    }
    void waitUntilSettled() {
        ASSERT_TRUE(loop.runUntil([&] { return settled(); }, 120s))
            << "phase " << static_cast<int>(state().phase);
        // What is still being written (ledger, queue files) reaches the disk.
        loop.runUntil([] { return false; }, 200ms);
    }

    std::size_t count(Kind kind) const { return service->entries(kind).size(); }
    // The requests the service answered at the path, in the order they came.
    std::vector<LocalServiceEntry> requestsTo(std::string_view path) const {
        std::vector<LocalServiceEntry> out;
        for (const LocalServiceEntry& entry : service->entries(Kind::request)) {
            if (entry.path == path) {
                out.push_back(entry);
            }
        }
        return out;
    }
    void expectNothingUnexpected() const {
        for (const LocalServiceEntry& entry : service->entries(Kind::unexpected)) {
            ADD_FAILURE() << "unexpected request " << entry.method << " " << entry.path << " "
                          << entry.operation;
        }
    }
};

} // namespace korvane::endtoend

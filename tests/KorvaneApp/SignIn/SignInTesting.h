/*
 * Gives sign-in tests a throwaway home directory, a GUI loop under a manual clock and helpers for
 * looking into exceptions. A test signs in or out through a separate tool process, which works on
 * the same credentials file that the in-process stores read, so both sides meet only on disk. The
 * logger writes into that same home, and its records are read back from the file and parsed.
 * Asynchronous work runs on the loop, and a failure comes back as an exception_ptr for the helpers
 * at the end.
 */
#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/config/LogLevel.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/RollingFileDestination.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::signintest {

// A temporary home with the shared folder, the command-line tool signing in and out there, and
// the application's real JSON-lines log in its log folder.
struct SharedHome {
    // Must stay the first member: the initializers below call folder.path(), and reverse
    // destruction lets the logger and the HOME override go before the folder does.
    testing::TemporaryDirectory folder;
    testing::EnvironmentVariables environment{{"HOME", folder.path()}};
    std::string credentialsPath = folder.path() + "/.korvane/credentials.json";
    // Read on each call, so a test that assigns another name redirects store(), stored(),
    // toolSignsOut() and the two-argument toolSignsIn() from then on.
    std::string environmentName = "staging";
    std::string logFolder = folder.path() + "/.korvane/logs";
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::debug, OrderedJSON::Object{{"app", OrderedJSON("desktop")}}, std::vector<std::string>{},
        std::make_shared<RollingFileDestination>(logFolder, "desktop", 1 << 20, 3));

    CredentialsStore store(const std::string& environment) const { return {credentialsPath, environment}; }
    CredentialsStore store() const { return store(environmentName); }

    // The command-line tool, as a program of its own.
    void toolSignsIn(const std::string& token, const std::string& refreshToken) const {
        toolSignsIn(environmentName, token, refreshToken);
    }
    void toolSignsIn(const std::string& environment, const std::string& token,
                     const std::string& refreshToken) const {
        const auto result = testing::runCommand(
            {KORVANE_CREDENTIALS_TOOL, "save", credentialsPath, environment, token, refreshToken});
        // ASSERT_EQ returns from this helper only; the calling test goes on unless it checks for a
        // fatal failure itself.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    void toolSignsOut() const {
        const auto result =
            testing::runCommand({KORVANE_CREDENTIALS_TOOL, "clear", credentialsPath, environmentName});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // A load that throws a std::exception reads as nullopt, so the reason for the failure is lost
    // here; call store().load() to see it.
    std::optional<StoredCredentials> stored() const {
        try {
            return store().load();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    struct Record {
        std::string level;
        std::string event;
        std::string message;
        std::string component;
        std::optional<bool> retryable;
    };
    // Every record written so far, in order.
    std::vector<Record> records() const {
        std::vector<Record> out;
        std::istringstream lines(testing::readText(logFolder + "/desktop.1.log"));
        for (std::string line; std::getline(lines, line);) {
            auto json = JSONValue::fromJSONString(line);
            if (!json || !json->objectValue()) {
                // The test is marked failed but reading goes on. The bad line adds no record, so
                // later records move up one index.
                ADD_FAILURE() << "not a JSON record: " << line;
                continue;
            }
            // A missing key and a value that is not a string both give "", the same as an empty
            // string in the log.
            auto text = [&](const char* key) {
                const JSONValue* value = (*json)[key];
                return value && value->stringValue() ? *value->stringValue() : std::string();
            };
            Record record{text("level"), text("event"), text("msg"), text("component"), std::nullopt};
            // Stays nullopt unless the key holds a boolean, which keeps an absent flag distinct
            // from an explicit false.
            if (const JSONValue* retryable = (*json)["retryable"]; retryable && retryable->boolValue()) {
                record.retryable = *retryable->boolValue();
            }
            out.push_back(std::move(record));
        }
        return out;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& record : records()) {
            out.push_back(record.event);
        }
        return out;
    }
};

// A test's GUI thread with a manual clock.
struct MainLoop {
    // Declared first because the executor and the clock are both built from it, and so destroyed
    // after them.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};

    template <class T> T run(Async<T> work) { return loop.run(std::move(work)); }
    template <class T> std::exception_ptr failure(Async<T> work) { return loop.failure(std::move(work)); }
    template <class T> std::exception_ptr failure(const Task<T>& task) { return loop.failure(task); }
};

// Gives "" for a null pointer, which looks the same as an exception with an empty message. An
// error not derived from std::exception passes through to the caller.
inline std::string messageOf(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Matches derived types too, as a catch clause does. Null means either no error or one of another
// type.
template <class E> const E* as(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const E& e) {
        return &e; // the exception object lives as long as the exception_ptr
    } catch (...) {
    }
    return nullptr;
}

} // namespace korvane::signintest

/*
 * Lets tests drive code that depends on an uploads source without a real queue behind it. Most
 * commands turn their arguments into a line of text and pass it to run, which stores the line,
 * looks for a scripted failure under its first word and then either throws or completes. The test
 * reads the stored lines back from calls and steers the answers by writing the public fields
 * directly. Listing earlier items takes its own path: it is recorded too, but it waits on the gate
 * instead of consulting the scripted failures.
 */
#pragma once

#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Uploads/UploadsSource.h"

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An uploads source that records each operation as one line ("retry p1", "uploadAgain 5000"),
// fails the operations the test scripts, answers earlier uploads from a table, and can hold the
// earlier-items answer until the test opens a gate. Commands publish nothing by themselves.
struct ScriptedUploadsSource : korvane::UploadsSource {
    // state() returns a reference to this field, so assigning it changes what the next read sees,
    // with no command involved.
    korvane::UploadQueueState current = korvane::UploadQueueState::empty();
    std::optional<korvane::UploadReviewProgress> progress;
    std::vector<std::string> calls;
    // Keyed by operation name. Each call takes one entry off the front of its queue, null entries
    // included; an operation with no entry left succeeds.
    std::map<std::string, std::deque<std::exception_ptr>> failures;
    std::map<std::string, std::vector<korvane::UploadItem>> earlier;
    // While this is null, earlierItems answers without waiting.
    std::shared_ptr<korvane::TurnSignal> earlierGate;
    // Returned by both forget commands, whichever group was named.
    int kept = 0;

    const korvane::UploadQueueState& state() const override { return current; }
    const std::optional<korvane::UploadReviewProgress>& review() const override { return progress; }

    korvane::Async<void> add(std::vector<std::string> paths) override { return run("add " + count(paths)); }
    korvane::Async<bool> chooseFiles() override {
        // A scripted failure is thrown out of this await, so true is returned only when the
        // operation was let through.
        co_await run("chooseFiles");
        co_return true;
    }
    korvane::Async<bool> chooseFolders() override {
        co_await run("chooseFolders");
        co_return true;
    }
    korvane::Async<void> startUpload() override { return run("startUpload"); }
    korvane::Async<void> pause() override { return run("pause"); }
    korvane::Async<void> resume() override { return run("resume"); }
    korvane::Async<void> pauseNow() override { return run("pauseNow"); }
    // The kind becomes a second word, so a failure for any of the three forms is scripted under
    // plain "discard".
    korvane::Async<void> discard(std::optional<korvane::UploadMediaKind> kind) override {
        return run(std::string("discard ") + (!kind                                      ? "all"
                                              : *kind == korvane::UploadMediaKind::video ? "video"
                                                                                         : "photo"));
    }
    korvane::Async<void> checkAgain() override { return run("checkAgain"); }
    korvane::Async<void> retryFailed() override { return run("retryFailed"); }
    korvane::Async<void> retry(std::string id) override { return run("retry " + id); }
    korvane::Async<void> cancel(std::string id) override { return run("cancel " + id); }
    korvane::Async<void> remove(std::string id) override { return run("remove " + id); }
    korvane::Async<void> reveal(std::string id) override { return run("reveal " + id); }
    // Only the number of ids is kept, which shows how a long list was split but not which ids went
    // into each part.
    korvane::Async<void> uploadAgain(std::vector<std::string> ids) override {
        return run("uploadAgain " + count(ids));
    }
    korvane::Async<std::vector<korvane::UploadItem>> earlierItems(std::string groupId) override {
        // Stored before the wait, so a test can see that the request was made while the gate is
        // still closed.
        calls.push_back("earlierItems " + groupId);
        // The local copy of the pointer keeps the signal alive during the wait, even if the test
        // clears earlierGate meanwhile.
        if (auto gate = earlierGate) {
            co_await gate->wait();
        }
        // Looked up after the wait, so entries added while the gate was closed are returned. An
        // unknown group gives an empty list.
        co_return earlier[groupId];
    }
    korvane::Async<int> forgetEarlier(std::string groupId) override {
        co_await run("forgetEarlier " + groupId);
        co_return kept;
    }
    korvane::Async<int> forgetAllEarlier() override {
        co_await run("forgetAllEarlier");
        co_return kept;
    }
    korvane::Async<void> setConcurrency(int concurrency) override {
        return run("setConcurrency " + std::to_string(concurrency));
    }
    korvane::Async<void> setAutoStart(bool on) override {
        return run(std::string("setAutoStart ") + (on ? "on" : "off"));
    }
    korvane::Async<void> markAutoStartOffered() override { return run("markAutoStartOffered"); }

    // The next call of `operation` (the line's first word) fails with the error; a null error
    // lets that call pass, so that a later one fails.
    void fail(const std::string& operation, std::exception_ptr error) {
        failures[operation].push_back(std::move(error));
    }

private:
    static std::string count(const std::vector<std::string>& values) { return std::to_string(values.size()); }
    // Takes the line by value because callers pass a temporary string, which a reference held by a
    // suspended coroutine could outlive.
    korvane::Async<void> run(std::string line) {
        calls.push_back(line);
        // "retry p1" gives "retry". A line without a space, such as "pause", is kept whole,
        // because find then returns npos.
        const std::string operation = line.substr(0, line.find(' '));
        if (auto found = failures.find(operation); found != failures.end() && !found->second.empty()) {
            auto error = found->second.front();
            // Removed before the throw, so that one scripted error fails one call.
            found->second.pop_front();
            if (error) {
                std::rethrow_exception(error);
            }
        }
        co_return;
    }
};

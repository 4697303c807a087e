#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace korvane {

// The texts of the tasks the last write of upload-state.json wrote, each as the file holds it,
// kept by the task's revision. A running batch changes some tens of its thousands of tasks between
// two saves, and the file is rewritten whole each time: a task unchanged since is copied, not
// written again. A revision names one content of a task for good (a copy keeps it, any change
// takes a new one), so a text kept under it is that task's text whatever became of the task.
//
// Not safe to share between threads: its owner writes through it from one strand at a time.
class StoredTaskTexts {
public:
    // The texts of some 35,000 small photos: a larger queue writes the rest afresh each time.
    static constexpr std::size_t defaultBudget = 16 * 1024 * 1024;

    explicit StoredTaskTexts(std::size_t budget = defaultBudget)
        : budget_(budget) {}

    // Starts a write of the whole file: what it does not write again is let go when it ends.
    void begin();
    // Appends the task's text at its place in the file, two levels in with two spaces each.
    void write(const StoredUploadTask& task, std::string& out);
    // Keeps the texts of this write alone.
    void end();

    // The tasks the last write copied, of those it wrote.
    std::size_t copied() const { return copied_; }
    std::size_t written() const { return written_; }
    // The bytes of text kept.
    std::size_t bytes() const { return bytes_; }

private:
    using Texts = std::unordered_map<std::uint64_t, std::string>;

    std::size_t budget_;
    Texts kept_;
    // The texts of the write under way, moved over from kept_ or made by it.
    Texts next_;
    std::size_t bytes_ = 0;
    std::size_t nextBytes_ = 0;
    std::size_t copied_ = 0;
    std::size_t written_ = 0;
};

} // namespace korvane

#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

// Runs work(0) to work(count - 1) at once, each on a thread of its own but the first, which runs
// on the caller's, and returns when every one has; then the failure of the first part that failed
// is thrown. For blocking work that splits a large job of its own: it waits only on threads it
// made, never on a pool it may itself be running on. A thread that cannot be made leaves its
// part to the caller's thread.
template <class F> void onThreads(std::size_t count, F work) {
    std::vector<std::exception_ptr> failures(count);
    auto guarded = [&work, &failures](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            // Kept for the caller: the first failure is thrown again once every part has ended.
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(count > 1 ? count - 1 : 0);
    for (std::size_t part = 1; part < count; ++part) {
        try {
            helpers.emplace_back(guarded, part);
        } catch (const std::system_error&) {
            guarded(part);
        }
    }
    if (count > 0) {
        guarded(0);
    }
    for (auto& helper : helpers) {
        helper.join();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// How many stretches of at least `perPart` items `count` items make, at most `mostParts` and no
// more than the machine has processors.
inline std::size_t stretchCount(std::size_t count, std::size_t perPart, std::size_t mostParts) {
    const std::size_t hardware = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<std::size_t>(count / std::max<std::size_t>(perPart, 1), 1,
                                   std::max<std::size_t>(std::min(hardware, mostParts), 1));
}

// The length of each of `parts` stretches of `count` items (the last may be shorter).
inline std::size_t stretchLength(std::size_t count, std::size_t parts) {
    parts = std::max<std::size_t>(parts, 1);
    return (count + parts - 1) / parts;
}

// Runs work(part, begin, end) over [0, count) cut into `parts` stretches of `stretchLength`, in
// order, side by side as onThreads runs its parts.
template <class F> void onStretches(std::size_t count, std::size_t parts, F work) {
    parts = std::max<std::size_t>(parts, 1);
    const std::size_t length = stretchLength(count, parts);
    onThreads(parts, [&](std::size_t part) {
        const std::size_t begin = std::min(count, part * length);
        work(part, begin, std::min(count, begin + length));
    });
}

} // namespace korvane

// What a queue of photo tasks costs in memory, and what reading and writing upload-state.json of
// it costs, beside the same tasks held as their JSON objects (how each task was once kept) and the
// file parsed whole into one document. The tasks have the members a reviewed photo's task has,
// their paths, ids and times shaped as the review makes them.
//
// Arguments: [tasks]; 100000 by default.

#include "BenchTasks.h"
#include "KorvaneHome/upload/PortableUploadState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

using namespace korvane;
using Steady = std::chrono::steady_clock;

namespace {

// The bytes the allocator has handed out and not had back.
double heapBytes() {
    return double(::mallinfo2().uordblks);
}

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
        }
    }
    return 0;
}

// How far the resident size rises above where it stands over `work`.
template <class F> double peakRiseMB(F work) {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double resident = statusMB("VmRSS");
    work();
    return statusMB("VmHWM") - resident;
}

double secondsSince(Steady::time_point from) {
    return std::chrono::duration<double>(Steady::now() - from).count();
}

StoredUploadTask reviewedTask(int i) {
    char path[96];
    std::snprintf(path, sizeof path, "/home/someone/Pictures/2024 Iceland trip/Day 3/IMG_%06d.jpg", i);
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    StoredUploadTask task(bench::uuidLike(i), "0f3b2c9e-8d41-4a6b-9c27-5be1d0a4f8c3", "5d7e1a9b2c", path,
                          path, 1717228800000.0 + i * 1.5, name, 4'200'000 + i, UploadItemStatus::queued,
                          std::nullopt, "2024-06-01T08:00:00.000Z", std::nullopt);
    task.setCapturedAt("2024-05-30T14:12:09");
    return task;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    std::vector<StoredUploadTask> tasks;
    tasks.reserve(std::size_t(count));
    double before = heapBytes();
    for (int i = 0; i < count; ++i) {
        tasks.push_back(reviewedTask(i));
    }
    const double taskHeap = (heapBytes() - before) / count;

    std::vector<OrderedJSON::Object> objects;
    objects.reserve(std::size_t(count));
    before = heapBytes();
    for (const auto& task : tasks) {
        objects.push_back(task.toJSON());
    }
    const double objectHeap = (heapBytes() - before) / count;

    OrderedJSON::Array values(objects.begin(), objects.end());
    objects = {};
    OrderedJSON document = OrderedJSON::Object{{"version", 1},
                                               {"tasks", OrderedJSON(std::move(values))},
                                               {"paused", false},
                                               {"knownHosts", OrderedJSON::Object()}};
    // Written twice: the second knows the size of the first and writes into room made at once.
    std::string text = OrderedJSON::fileData(document);
    auto start = Steady::now();
    text = OrderedJSON::fileData(document);
    const double referenceWriteSeconds = secondsSince(start);
    document = OrderedJSON();

    // The queue's own text, compared part by part with the reference as it comes.
    PortableUploadState state;
    state.tasks = std::move(tasks);
    std::size_t offset = 0;
    bool same = true;
    start = Steady::now();
    state.writeFileData({}, [&](std::string_view part) {
        same = same && std::string_view(text).substr(offset, part.size()) == part;
        offset += part.size();
    });
    const double writeSeconds = secondsSince(start);
    if (!same || offset != text.size()) {
        std::fprintf(stderr, "the queue's text differs from its objects' text\n");
        return 1;
    }
    state = PortableUploadState();
    ::malloc_trim(0);

    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    double parseSeconds = 0;
    const double parsePeak = peakRiseMB([&] {
        start = Steady::now();
        OrderedJSON parsed = OrderedJSON::parse(bytes);
        PortableUploadState decoded = PortableUploadState::decode(std::move(parsed), "upload-state.json");
        parseSeconds = secondsSince(start);
    });
    double readSeconds = 0;
    double readHeap = 0;
    const double readPeak = peakRiseMB([&] {
        before = heapBytes();
        start = Steady::now();
        state = PortableUploadState::read(bytes, "upload-state.json");
        readSeconds = secondsSince(start);
        readHeap = heapBytes() - before;
    });

    std::printf("a queue of %d photo tasks (upload-state.json %.1f MB)\n", count, double(text.size()) / 1e6);
    std::printf("  a task in memory               %6.0f bytes (%zu in the vector, %.0f on the heap)\n",
                double(sizeof(StoredUploadTask)) + taskHeap, sizeof(StoredUploadTask), taskHeap);
    std::printf("  its JSON object (ref)          %6.0f bytes (%zu in the vector, %.0f on the heap)\n",
                double(sizeof(OrderedJSON::Object)) + objectHeap, sizeof(OrderedJSON::Object), objectHeap);
    std::printf(
        "  file read, tasks made as read  %6.3f s, resident size up %4.0f MB at its peak, %.0f MB held\n",
        readSeconds, readPeak, readHeap / 1e6);
    std::printf("  parsed whole, decoded (ref)    %6.3f s, resident size up %4.0f MB at its peak\n",
                parseSeconds, parsePeak);
    std::printf("  file written from the tasks    %6.3f s\n", writeSeconds);
    std::printf("  written from objects (ref)     %6.3f s\n", referenceWriteSeconds);
    return state.tasks.size() == std::size_t(count) ? 0 : 1;
}

// The uploads page while uploads tick: 5,000 files, 100 of them being sent, ten ticks a second.
// Measures the page's whole render (page refresh, entries, list update, paint of the rows in
// view) and the list's update and paint alone, beside a QListView over a list model that emits
// dataChanged for the same rows, painted by a QStyledItemDelegate (name, status and bar).
// Prints min and median of each in milliseconds, the ratio of the list to the QListView, and
// the peak resident memory.

#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/UploadsScreen/UploadListView.h"
#include "KorvaneApp/UploadsScreen/UploadsView.h"
#include "Observation/Observable.h"
#include "testing/qt/ListViewReference.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace korvane;

namespace {

// Rows 0 to sendingCount - 1 are the ones being sent and the rest are queued. The QListView loop
// indexes the items by the same range, so sendingCount must not exceed fileCount.
constexpr int fileCount = 5000;
constexpr int sendingCount = 100;
// Also sets the sample counts: 300 for the whole render and for the QListView, and 300 / 40 = 7
// rounds of 40, so 280, for the list alone.
constexpr int ticks = 300; // thirty seconds of uploading

// The observable queue and no-op commands: the bench drives the state itself.
struct BenchSource final : UploadsSource {
    Observable<UploadQueueState> current{UploadQueueState::empty()};
    // Stays empty throughout. It is a member because review() returns a reference, which needs an
    // object that outlives the call.
    std::optional<UploadReviewProgress> progress;
    const UploadQueueState& state() const override { return current.get(); }
    const std::optional<UploadReviewProgress>& review() const override { return progress; }
    Async<void> add(std::vector<std::string>) override { co_return; }
    Async<bool> chooseFiles() override { co_return false; }
    Async<bool> chooseFolders() override { co_return false; }
    Async<void> startUpload() override { co_return; }
    Async<void> pause() override { co_return; }
    Async<void> resume() override { co_return; }
    Async<void> pauseNow() override { co_return; }
    Async<void> discard(std::optional<UploadMediaKind>) override { co_return; }
    Async<void> checkAgain() override { co_return; }
    Async<void> retryFailed() override { co_return; }
    Async<void> retry(std::string) override { co_return; }
    Async<void> cancel(std::string) override { co_return; }
    Async<void> remove(std::string) override { co_return; }
    Async<void> reveal(std::string) override { co_return; }
    Async<void> uploadAgain(std::vector<std::string>) override { co_return; }
    Async<std::vector<UploadItem>> earlierItems(std::string) override { co_return std::vector<UploadItem>{}; }
    Async<int> forgetEarlier(std::string) override { co_return 0; }
    Async<int> forgetAllEarlier() override { co_return 0; }
    Async<void> setConcurrency(int) override { co_return; }
    Async<void> setAutoStart(bool) override { co_return; }
    Async<void> markAutoStartOffered() override { co_return; }
};

constexpr std::int64_t fileSize = 20'000'000;

// Builds the whole queue from the tick number alone, so the page and the QListView go through the
// same states for ticks 1 to 300. Making 5,000 items takes time of its own, so callers do it
// outside the timed part.
UploadQueueState stateAt(int tick) {
    UploadQueueState state;
    state.currentBatchId = "b1";
    state.phase = UploadPhase::running;
    state.active = true;
    state.items.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i) {
        UploadItem item;
        item.id = "p" + std::to_string(i);
        item.batchId = "b1";
        item.name = "IMG_" + std::to_string(10000 + i) + ".CR3";
        item.kind = UploadMediaKind::photo;
        item.size = fileSize;
        item.addedAt = "2026-03-01T08:00:00.000Z";
        if (i < sendingCount) {
            item.status = UploadItemStatus::uploading;
            // One percent is 200,000 bytes, and the row number staggers the bars: at tick 1 row 5
            // stands at 6 %, or 1,200,000 bytes, while row 99 wraps to 0. Each sending row
            // therefore changes on every tick and none ever finishes.
            item.transferredBytes = (fileSize / 100) * ((tick + i) % 100);
        } else {
            item.status = UploadItemStatus::queued;
        }
        // Counts the status chosen just above, so it has to come after the branch and before the
        // item is moved away.
        state.counts.setCount(item.status, state.counts.count(item.status) + 1);
        state.items.push_back(std::move(item));
    }
    // The product is 100,000,000,000, beyond 32 bits; it fits because fileSize is 64 bits wide.
    state.totalBytes = fileSize * fileCount;
    // Grows by 2,000,000 bytes a tick, and is not the sum of the items' own bytes, which wrap.
    state.transferredBytes = fileSize * tick / 10;
    return state;
}

struct Stats {
    double min = 0;
    double median = 0;
};
// Sorts its own copy, so the caller's samples keep their order. There must be at least one sample.
// With an even number the upper of the two middle ones is taken: of 300, the 151st smallest.
Stats stats(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}
// Milliseconds of wall time on a monotonic clock. A painter declared inside the body is also
// destroyed inside it, so ending the painting is counted.
template <class F> double timed(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);

    auto source = std::make_shared<BenchSource>();
    source->current.set(stateAt(0));
    UploadsView screen(source, UploadShell{}, nullptr);
    screen.resize(1280, 900);
    screen.show();
    // Work queued by showing the page runs here, before the viewport is measured for the canvas
    // and before the first sample.
    loop.runUntilIdle();
    QWidget* viewport = screen.list()->table()->viewport();
    QImage canvas(viewport->size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> renders;
    std::vector<double> lists;
    std::vector<double> references;
    for (int tick = 1; tick <= ticks; ++tick) {
        // Set before the clock starts, so building the state and whatever set() does at once stay
        // out of the sample.
        source->current.set(stateAt(tick));
        renders.push_back(timed([&] {
            screen.render();
            QPainter painter(&canvas);
            viewport->render(&painter);
        }));
        // Drains what the tick left queued, so that it does not run within the next sample.
        loop.runUntilIdle();
    }
    // The list alone: the entries of each tick made beforehand.
    std::vector<UploadEntries::SharedEntries> entries;
    // Carries on at ticks 301 to 340. Replaying them from the start steps back from 340 to 301,
    // which still moves every bar, so no apply gets the percentages of the one before.
    for (int tick = 1; tick <= 40; ++tick) {
        source->current.set(stateAt(ticks + tick));
        screen.page().refresh();
        entries.push_back(screen.page().entries());
    }
    for (int round = 0; round < ticks / 40; ++round) {
        for (const auto& tickEntries : entries) {
            lists.push_back(timed([&] {
                // Handed over as the page hands its fresh entries: shared, not copied.
                screen.list()->apply(tickEntries, std::nullopt);
                QPainter painter(&canvas);
                viewport->render(&painter);
            }));
        }
    }

    std::vector<testing::ListViewReference::Row> rows;
    for (const auto& item : stateAt(0).items) {
        rows.push_back({item.name, 0});
    }
    testing::ListViewReference reference(rows, viewport->size());
    for (int tick = 1; tick <= ticks; ++tick) {
        // The state and the changed rows are prepared untimed, as the entries were for the list.
        const auto state = stateAt(tick);
        std::vector<testing::ListViewReference::Row> sending;
        for (int i = 0; i < sendingCount; ++i) {
            const auto& item = state.items[static_cast<std::size_t>(i)];
            // Multiplies before dividing, since the integer quotient alone would be 0: 1,200,000 *
            // 100 / 20,000,000 gives 6.
            sending.push_back({item.name, static_cast<int>(item.transferredBytes * 100 / item.size)});
        }
        references.push_back(timed([&] {
            reference.tick(sending);
            reference.paint();
        }));
    }

    const auto r = stats(renders);
    const auto l = stats(lists);
    const auto q = stats(references);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d files, %d sending, %d ticks\n", fileCount, sendingCount, ticks);
    std::printf("whole render          min %7.3f ms  median %7.3f ms\n", r.min, r.median);
    std::printf("list apply + paint    min %7.3f ms  median %7.3f ms\n", l.min, l.median);
    std::printf("QListView dataChanged min %7.3f ms  median %7.3f ms\n", q.min, q.median);
    std::printf("ratio list / QListView (median) %.2f\n", l.median / q.median);
    // Linux reports ru_maxrss in kilobytes. The peak is that of the whole process, including the
    // 40 kept entry lists and the QListView reference.
    std::printf("peak RSS %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}

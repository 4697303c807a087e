/*
 * Pins how HubStreams treats its readers: opening a stream again ends the one before, later sends
 * reach the newer one, and finish ends both kinds.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubStreams.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(HubStreams, AStreamOpenedAnewFinishesTheOneBeforeAndGetsWhatFollows) {
    TestLoop loop;
    HubStreams streams;
    auto first = streams.openEvents(TransferEvent::reviewProgress(std::nullopt));
    auto second = streams.openEvents(TransferEvent::changed(UploadQueueState::empty()));
    streams.sendEvent([] { return TransferEvent::batchFinished(UploadQueueState::empty()); });

    // The first stream was replaced before anyone read from it, yet its opening event still
    // arrives: ending a stream lets the reader drain it first.
    EXPECT_EQ(loop.run(first.next()), TransferEvent::reviewProgress(std::nullopt));
    EXPECT_EQ(loop.run(first.next()), std::nullopt) << "the earlier reader is told it is over";
    EXPECT_EQ(loop.run(second.next()), TransferEvent::changed(UploadQueueState::empty()));
    EXPECT_EQ(loop.run(second.next()), TransferEvent::batchFinished(UploadQueueState::empty()));

    auto notices = streams.openNotifications();
    auto newer = streams.openNotifications();
    EXPECT_EQ(loop.run(notices.next()), std::nullopt);
    streams.finish();
    EXPECT_EQ(loop.run(second.next()), std::nullopt);
    EXPECT_EQ(loop.run(newer.next()), std::nullopt);
}

TEST(HubStreams, NothingIsBuiltForAStreamNobodyOpened) {
    HubStreams streams;
    int built = 0;
    // sendEvent and sendNotice take a function that builds the value, so with no stream open the
    // work of building is skipped and built stays 0.
    streams.sendEvent([&] {
        built += 1;
        return TransferEvent::changed(UploadQueueState::empty());
    });
    streams.sendNotice([&] {
        built += 1;
        return TransferNotification{};
    });
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(streams.events().has_value());
}

} // namespace
} // namespace korvane

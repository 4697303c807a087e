/*
 * Checks that VideoQueueListeners tolerates callbacks that change its registrations while they are
 * running. Publishing takes a function that builds the state, so the tests can count how often a
 * state is made, and subscribing returns the id that unsubscribing needs. The single review and
 * preflight handlers are held to the same rule by having them clear themselves from inside their
 * own call.
 */
#include "KorvaneTransfer/video/VideoQueueListeners.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(VideoQueueListeners, AListenerMayChangeWhoListensWhileItIsTold) {
    VideoQueueListeners listeners;
    int made = 0;
    // Numbering each state shows both how many were built and which one a listener received.
    const auto state = [&] {
        UploadQueueState state;
        state.message = "state " + std::to_string(++made);
        return state;
    };
    listeners.publish(state);
    EXPECT_EQ(made, 0); // nobody listens: the state is not even made

    std::vector<std::string> told;
    std::string second;
    std::string third;
    // The ids are captured by reference because second is not assigned until after this
    // subscription. The check on third makes the swap happen in the first round only; without it
    // each publish would add another listener.
    const std::string first = listeners.subscribe([&](const UploadQueueState& s) {
        told.push_back("first: " + *s.message);
        if (third.empty()) {
            listeners.unsubscribe(second);
            third = listeners.subscribe(
                [&](const UploadQueueState& s) { told.push_back("third: " + *s.message); });
        }
    });
    second = listeners.subscribe([&](const UploadQueueState& s) { told.push_back("second: " + *s.message); });

    listeners.publish(state);
    // Everyone listening when it began is told, once, of one state.
    EXPECT_EQ(made, 1);
    // Second is still told although first unsubscribes it during the round, and third is not told
    // although it joined during the round. Both changes count from the next publish.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(std::find(told.begin(), told.end(), "first: state 1"), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), "second: state 1"), told.end());

    told.clear();
    listeners.publish(state);
    // Sorting keeps the check independent of the order in which listeners are called, which is not
    // promised here.
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"first: state 2", "third: state 2"}));

    listeners.clear();
    EXPECT_TRUE(listeners.isEmpty());
    told.clear();
    listeners.publish(state);
    EXPECT_TRUE(told.empty());
}

// The handlers are called outside their lock: one that replaces itself while it runs (the
// hub does so when a review ends) must not wait on itself.
TEST(VideoQueueListeners, TheReviewHearsTheVideoHalfsProgressAndMayReplaceItsHandlerMeanwhile) {
    VideoQueueListeners listeners;
    std::vector<std::optional<UploadReviewProgress>> heard;
    // An empty progress marks the end of a review, and the handler removes itself at that point.
    // The scanning report that follows therefore reaches nobody, which leaves two entries heard
    // out of three reports.
    listeners.setReviewHandler([&](const std::optional<UploadReviewProgress>& progress) {
        heard.push_back(progress);
        if (!progress) {
            listeners.setReviewHandler({});
        }
    });
    listeners.reportReview(UploadReviewProgress{UploadReviewStage::metadata, 1, 2, std::nullopt});
    listeners.reportReview(std::nullopt);
    listeners.reportReview(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});
    ASSERT_EQ(heard.size(), 2u);
    // The report was made without a media kind; the listeners fill in video before passing it on.
    EXPECT_EQ(heard[0], (UploadReviewProgress{UploadReviewStage::metadata, 1, 2, UploadMediaKind::video}));
    EXPECT_EQ(heard[1], std::nullopt);

    int preflights = 0;
    listeners.setPreflightHandler([&](const VideoPreflightResult&) {
        ++preflights;
        listeners.setPreflightHandler({});
    });
    listeners.preflightHandler()(VideoPreflightResult{std::nullopt, false});
    EXPECT_EQ(preflights, 1);
    EXPECT_FALSE(listeners.preflightHandler());
}

} // namespace

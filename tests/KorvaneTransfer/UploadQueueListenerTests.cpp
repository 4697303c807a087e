/*
 * Pins how an UploadQueueListener hands a queue state to its callback. It can be called with a
 * shared pointer or a plain reference, and built either to keep the state or just to read it.
 * Comparing addresses tells a shared state from a copy.
 */
#include "KorvaneTransfer/hub/TransferHalves.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

std::shared_ptr<const UploadQueueState> stateWith(const std::string& message) {
    UploadQueueState state;
    state.message = message;
    state.items.resize(3);
    return std::make_shared<const UploadQueueState>(std::move(state));
}

TEST(UploadQueueListenerTest, AKeepingListenerTakesASharedStateItselfAndAToldOneAsACopy) {
    std::vector<std::shared_ptr<const UploadQueueState>> kept;
    const auto listener = UploadQueueListener::shared(
        [&](std::shared_ptr<const UploadQueueState> state) { kept.push_back(std::move(state)); });
    const auto shared = stateWith("shared");
    listener(shared);
    const auto told = stateWith("told");
    // A reference brings no ownership to share, so keeping this state takes a new object, equal in
    // content but at another address.
    listener(*told);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].get(), shared.get()) << "no copy of a state the half shares";
    EXPECT_NE(kept[1].get(), told.get()) << "a state told by reference is kept as a copy";
    EXPECT_EQ(*kept[1], *told);
}

TEST(UploadQueueListenerTest, APlainListenerIsToldTheStateEitherWay) {
    std::vector<const UploadQueueState*> heard;
    std::vector<std::string> messages;
    const UploadQueueListener listener = [&](const UploadQueueState& state) {
        heard.push_back(&state);
        messages.push_back(state.message.value_or(""));
    };
    const auto shared = stateWith("shared");
    listener(shared);
    // The temporary state dies with this statement, so the callback copies its text, and the
    // address heard here is not compared.
    listener(*stateWith("told"));
    EXPECT_EQ(messages, (std::vector<std::string>{"shared", "told"}));
    EXPECT_EQ(heard[0], shared.get()) << "told the shared state itself";
    EXPECT_FALSE(bool(UploadQueueListener{})) << "an empty listener says so";
    EXPECT_TRUE(bool(listener));
}

} // namespace
} // namespace korvane

// The account's round picture in the sidebar's row and the account menu's header: the initial
// beneath, the account's avatar over it once it has one, and a changed avatar shown in its place.
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Shell/AccountViews.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"

#include <gtest/gtest.h>

namespace {

using namespace korvane;

TEST(AccountAvatar, TheAvatarStandsOverTheInitialAndFollowsAChangedOne) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    // Never shown, so nothing is loaded.
    AccountRowView row;
    AccountAvatarView* avatar = row.avatar();
    SignedInUser user;
    user.id = "7";
    user.name = "ann";
    row.update(user);
    EXPECT_EQ(avatar->initial(), "A");
    EXPECT_TRUE(avatar->picture()->isHidden());
    EXPECT_FALSE(avatar->picture()->source());

    user.avatar = "https://127.0.0.1:9/media/profile/avatar-1.jpg";
    row.update(user);
    EXPECT_FALSE(avatar->picture()->isHidden());
    ASSERT_TRUE(avatar->picture()->source());
    EXPECT_EQ(avatar->picture()->source()->url, user.avatar);
    EXPECT_EQ(avatar->picture()->size(), avatar->size());
    EXPECT_EQ(avatar->picture()->cornerRadius(), avatar->width() / 2.0);

    user.avatar = "https://127.0.0.1:9/media/profile/avatar-2.jpg";
    row.update(user);
    EXPECT_EQ(avatar->picture()->source()->url, user.avatar);

    user.avatar = "";
    row.update(user);
    EXPECT_TRUE(avatar->picture()->isHidden());
    EXPECT_EQ(avatar->initial(), "A");
    row.update(std::nullopt);
    EXPECT_TRUE(avatar->picture()->isHidden());
    EXPECT_EQ(avatar->initial(), "");
}

} // namespace

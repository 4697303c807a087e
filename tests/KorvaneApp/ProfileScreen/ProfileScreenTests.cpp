// The profile screen over a real refresh query whose loads answer from the test: what the page
// holds signed out and signed in, the refresh notice and its one announcement, the refetches on
// appearing, on the window's activation and on Refresh, and pictures of the page.
#include "KorvaneApp/ProfileScreen/ProfileCards.h"
#include "KorvaneApp/ProfileScreen/ProfileScreenTesting.h"
#include "KorvaneApp/ProfileScreen/ProfileView.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PageColumn.h"
#include "KorvaneApp/Widgets/PageHeaderView.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Observation/Observable.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace {

using namespace korvane;
using namespace korvane::testing;

struct ProfileScreen : GuiThreadFixture {
    Observable<std::optional<SignedInUser>> user{profileUser()};
    bool fail = false;
    int loads = 0;
    std::optional<bool> active;
    std::vector<ProfileImageKind> pickers;
    std::vector<std::string> accounts;
    std::shared_ptr<SingleQuery<SignedInUser>> query = SingleQuery<SignedInUser>::make(
        QueryPolicy{.retries = 0}, "The action did not complete",
        [this]() -> Async<SignedInUser> {
            ++loads;
            if (fail || !user.get()) {
                throw std::runtime_error("The service is away");
            }
            co_return *user.get();
        },
        clock);
    QWidget window;
    ProfileView* screen = nullptr;

    void SetUp() override {
        Brand::registerFonts(brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        Announcements::clearRecorded();
        installApplicationPalette();
        ProfileScreenHooks hooks;
        hooks.user = [this] { return user.get(); };
        hooks.query = query;
        hooks.setActive = [this](bool on) { active = on; };
        hooks.openPicker = [this](ProfileImageKind kind) { pickers.push_back(kind); };
        hooks.accountShown = [this](const std::optional<SignedInUser>& shown) {
            accounts.push_back(shown ? shown->id : "(none)");
        };
        screen = new ProfileView(std::move(hooks), &window);
        window.resize(900, 900);
        screen->setGeometry(window.rect());
    }
    void TearDown() override {
        settle();
        Appearance::setSystem(AppearanceName::light);
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            loop.runUntilIdle();
            QCoreApplication::sendPostedEvents();
            // The sections of a page rebuilt are deleted later; gone before the test looks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void showAndSettle() {
        window.show();
        settle();
    }
    // A refetch that ends as told.
    void refresh(bool fails) {
        fail = fails;
        query->refetch();
        settle();
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> texts;
        // Label has no meta-object of its own: found as widgets, told apart by type.
        for (auto* widget : screen->column().stack()->findChildren<QWidget*>()) {
            if (auto* label = dynamic_cast<Label*>(widget); label && !label->text().empty()) {
                texts.push_back(label->text());
            }
        }
        return texts;
    }
    std::size_t announcements() const {
        std::size_t count = 0;
        for (const auto& said : Announcements::recorded()) {
            count += said == Announcement{"Could not refresh your profile.", 90};
        }
        return count;
    }
    QImage shoot(const std::string& name) {
        settle();
        QImage image = window.grab().toImage();
        EXPECT_TRUE(
            image.save(QDir(QStringLiteral(KORVANE_TEST_BINARY_DIR)).filePath(QString::fromStdString(name))))
            << name;
        return image;
    }
};

TEST_F(ProfileScreen, SignedOutShowsOnlyTheTitleAndTheLineWhateverTheRefreshDid) {
    user.set(std::nullopt);
    fail = true;
    showAndSettle();
    EXPECT_EQ(query->status(), QueryStatus::error);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Profile", "Sign in to view your profile."}));
    EXPECT_EQ(screen->card(), nullptr);
    EXPECT_EQ(screen->notice(), nullptr);
    for (auto* widget : screen->column().stack()->findChildren<QWidget*>()) {
        EXPECT_EQ(dynamic_cast<PageHeaderView*>(widget), nullptr);
    }
    EXPECT_EQ(announcements(), 0u);
    // Opening a picker while nobody is signed in does nothing.
    screen->openPicker(ProfileImageKind::avatar);
    EXPECT_TRUE(pickers.empty());
}

TEST_F(ProfileScreen, AFailedRefreshIsAnnouncedOnceAndAgainOnlyAfterASuccess) {
    showAndSettle();
    ASSERT_EQ(query->status(), QueryStatus::success);
    EXPECT_EQ(screen->notice(), nullptr);
    ProfileCardView* card = screen->card();
    ASSERT_NE(card, nullptr);

    refresh(true);
    ASSERT_NE(screen->notice(), nullptr);
    EXPECT_EQ(announcements(), 1u);
    // Between the header and the card: 28 below the header, 16 above the card.
    PageHeaderView* header = nullptr;
    for (auto* widget : screen->column().stack()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<PageHeaderView*>(widget)) {
            header = found;
        }
    }
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(screen->notice()->geometry().top() - (header->geometry().bottom() + 1), 28);
    EXPECT_EQ(screen->card()->geometry().top() - (screen->notice()->geometry().bottom() + 1), 16);

    // The query keeps its data, so the status stays an error through the next refetch: a second
    // failure in a row leaves the page as it is and says nothing.
    RefreshNotice* notice = screen->notice();
    refresh(true);
    EXPECT_EQ(screen->notice(), notice);
    EXPECT_EQ(announcements(), 1u);

    refresh(false);
    EXPECT_EQ(screen->notice(), nullptr);
    refresh(true);
    EXPECT_NE(screen->notice(), nullptr);
    EXPECT_EQ(announcements(), 2u);

    // "Try again" refetches.
    const int before = loads;
    fail = false;
    QTest::mouseClick(screen->notice()->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(loads, before + 1);
    EXPECT_EQ(screen->notice(), nullptr);
}

// Off screen, so that the new avatar's picture is never loaded.
TEST_F(ProfileScreen, AnEqualRenderRebuildsNothingAndAChangedUserRebuildsThePage) {
    refresh(false);
    ProfileCardView* card = screen->card();
    ASSERT_NE(card, nullptr);
    refresh(false);
    EXPECT_EQ(screen->card(), card);
    SignedInUser changed = profileUser();
    changed.avatar = "https://127.0.0.1:9/avatar-2.jpg";
    user.set(changed);
    settle();
    ASSERT_NE(screen->card(), nullptr);
    EXPECT_NE(screen->card(), card);
    EXPECT_EQ(screen->card()->avatar()->image()->source()->url, changed.avatar);
}

TEST_F(ProfileScreen, ItRefetchesOnAppearingOnItsWindowsActivationAndOnRefreshOnlyWhileShown) {
    EXPECT_EQ(loads, 0);
    showAndSettle();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(active, true);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    settle();
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(screen->respondsTo(QStringLiteral("refresh:")));
    screen->perform(Command{QStringLiteral("refresh:"), {}, nullptr});
    settle();
    EXPECT_EQ(loads, 3);

    screen->hide();
    EXPECT_EQ(active, false);
    QCoreApplication::sendEvent(&window, &activate);
    settle();
    EXPECT_EQ(loads, 3);
    screen->show();
    settle();
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(active, true);
}

TEST_F(ProfileScreen, TheCardsButtonsAskForThePickerOfTheirKind) {
    showAndSettle();
    QTest::mouseClick(screen->card()->changeBannerButton(), Qt::LeftButton);
    auto* avatar = screen->card()->avatar();
    QTest::mouseClick(avatar, Qt::LeftButton, Qt::NoModifier, QPoint(56, 56));
    EXPECT_EQ(pickers, (std::vector<ProfileImageKind>{ProfileImageKind::banner, ProfileImageKind::avatar}));
}

// The picker closes through it when the account it was opened for is gone.
TEST_F(ProfileScreen, EachRebuildFirstTellsWhichAccountThePageIsFor) {
    refresh(false);
    EXPECT_EQ(accounts, (std::vector<std::string>{"7"}));
    refresh(false); // the same user and status: nothing rebuilt, nobody told
    SignedInUser other = profileUser();
    other.id = "8";
    user.set(other);
    settle();
    user.set(std::nullopt);
    settle();
    EXPECT_EQ(accounts, (std::vector<std::string>{"7", "8", "(none)"}));
}

TEST_F(ProfileScreen, PicturesOfThePageSignedInWithTheNoticeAndSignedOut) {
    SignedInUser withMemory = profileUser();
    withMemory.memory =
        "You return to the coast at first light, favour wide primes and keep the horizon low.";
    withMemory.memoryGeneratedAt = std::chrono::sys_days(std::chrono::year(2026) / 11 / 2);
    user.set(withMemory);
    showAndSettle();
    refresh(true);
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setSystem(appearance);
        settle();
        const QImage image = shoot(std::string("profile-signed-in-") + suffix + ".png");
        // The banner's placeholder and the card differ from the page around them.
        ASSERT_FALSE(image.isNull());
    }
    user.set(std::nullopt);
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setSystem(appearance);
        shoot(std::string("profile-signed-out-") + suffix + ".png");
    }
}

} // namespace

/*
 * Builds the identity, storage and sign-out cards and keeps them in step with the host's user.
 * build() makes the widgets and starts an observation, whose runs go through reload() to apply().
 * That fills the widgets for a user or puts the signed-out texts in their place. apply() also
 * keeps the user in shown_, from which the storage button builds its address when it is clicked.
 */
#include "KorvaneApp/Settings/AccountSettingsPane.h"

#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/SignIn/StorageUsage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneUploadText/UploadCommandTexts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Gives the letter that stands in for a missing avatar; an empty name gives an empty string.
std::string firstCharacterUpperCased(const std::string& name) {
    const QString text = QString::fromStdString(name);
    if (text.isEmpty()) {
        return {};
    }
    // QString counts UTF-16 units, and a character outside the basic plane takes two of them.
    // "anna" is cut at 1 and gives "A"; a leading emoji is cut at 2, because a cut at 1 would
    // leave half a surrogate pair.
    const int length = text[0].isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper().toStdString();
}

} // namespace

AccountSettingsPane::AccountSettingsPane(std::shared_ptr<SettingsHost> host)
    : SettingsPage(std::move(host)) {
    setTitle("Account");
}

void AccountSettingsPane::build() {
    // The closures below hold the pane through a QPointer, which turns null when the pane is
    // destroyed, so a call that comes later does nothing.
    QPointer<AccountSettingsPane> weak(this);
    avatar_ = new RemoteImageView;
    avatar_->setCornerRadius(20);
    avatar_->setEmptyColor(Brand::dynamicColor(0xF5F5F5, 0x1A1A1A));
    avatar_->setFixedSize(40, 40);
    initial_ = new Label;
    initial_->setFont(Brand::font(16, FontWeight::semibold()));
    initial_->setTextColor(Brand::dynamicColor(0x6E6E6E, 0xA0A0A0));
    initial_->setAlignment(Label::Alignment::center);
    auto* avatarLayout = new QVBoxLayout(avatar_);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(initial_, 0, Qt::AlignCenter);
    name_ = makeRowTitleLabel({});
    name_->setFont(Brand::font(14, FontWeight::semibold()));
    plan_ = new Label;
    plan_->setFont(Brand::font(11.5, FontWeight::medium()));
    plan_->setTextColor(Brand::dynamicColor(0x433FBF, 0xC4C3FF));
    email_ = makeFootnoteLabel({});
    editProfile_ = new SettingsButton("Edit Profile…", false, [weak] {
        if (!weak) {
            return;
        }
        // The selection is set only when it differs, but the window is shown either way, so the
        // button also brings up a window that is already on the profile.
        if (weak->host()->selection() != SidebarItem::profile) {
            weak->host()->setSelection(SidebarItem::profile);
        }
        weak->host()->showMainWindow();
    });

    auto* identity = new QWidget;
    auto* identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(0, 0, 0, 0);
    identityLayout->setSpacing(12);
    identityLayout->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(name_);
    nameRow->addWidget(plan_);
    nameRow->addStretch(1);
    textColumn->addLayout(nameRow);
    textColumn->addWidget(email_);
    identityLayout->addLayout(textColumn, 1);
    identityLayout->addWidget(editProfile_, 0, Qt::AlignVCenter);
    addCard("Signed in", {new SettingsRow(identity)}, std::nullopt);

    storageText_ = makeMonospacedLabel({}, Brand::dynamicColor(0x0A0A0A, 0xF5F5F5), 12);
    manageStorage_ = new SettingsButton("Manage Storage", false, [weak] {
        if (!weak) {
            return;
        }
        // Strict parsing turns down malformed addresses, and the scheme test turns down relative
        // ones such as "/usage"; in both cases the click does nothing.
        const QUrl url(QString::fromStdString(weak->storageURL()), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            openLink(url.toString().toStdString(), weak.data());
        }
    });
    meter_ = new SettingsMeter;
    auto* storage = new QWidget;
    auto* storageLayout = new QVBoxLayout(storage);
    storageLayout->setContentsMargins(0, 0, 0, 0);
    storageLayout->setSpacing(10);
    auto* storageLine = new QHBoxLayout;
    storageLine->setSpacing(12);
    storageLine->addWidget(storageText_, 1);
    storageLine->addWidget(manageStorage_);
    storageLayout->addLayout(storageLine);
    storageLayout->addWidget(meter_);
    addCard("Storage", {new SettingsRow(storage)}, std::nullopt);

    // Asks only while uploads would be cut short; otherwise signs out at once.
    signOut_ = new SettingsButton("Sign Out", true, [weak] {
        if (weak) {
            weak->host()->confirmSignOut(weak->window());
        }
    });
    addCard("Security",
            {new SettingsRow("Sign-in on this computer",
                             "Shared with the Korvane CLI in ~/.korvane/credentials.json", signOut_)},
            std::nullopt);

    // Started last, so that a run of the observation finds every label, button and meter already
    // made.
    observing_.emplace([weak] {
        if (weak) {
            weak->reload();
        }
    });
}

void AccountSettingsPane::reload() {
    apply(host()->user());
}

// Needs build() to have run, because the widget pointers are null until then. Both branches set
// the same widgets, so nothing of the previous user stays visible after a sign-out or a change of
// user.
void AccountSettingsPane::apply(const std::optional<SignedInUser>& user) {
    shown_ = user;
    if (user) {
        name_->setText(user->name);
        email_->setText(user->email);
        email_->show();
        plan_->setText(user->planName());
        plan_->show();
        initial_->setText(firstCharacterUpperCased(user->name));
        std::optional<RemoteImageSource> source;
        // A missing, empty or unparsable avatar address leaves the source empty. The picture is
        // then cleared and the initial shown; with a source the initial is hidden, as it lies on
        // top of the picture.
        if (user->avatar && !user->avatar->empty() && QUrl(QString::fromStdString(*user->avatar)).isValid()) {
            source = RemoteImageSource{*user->avatar, std::nullopt, 0, std::nullopt};
        }
        avatar_->setSource(source);
        initial_->setVisible(!source);
        const StorageUsage usage = formatStorageUsage(user->storageUsedBytes, user->storageQuotaBytes);
        storageText_->setText(usage.text);
        meter_->setFraction(usage.fraction);
        meter_->setAccessibleName(QString::fromStdString(usage.text));
    } else {
        name_->setText("Not signed in");
        email_->setText({});
        email_->hide();
        plan_->setText({});
        plan_->hide();
        initial_->setText({});
        avatar_->setSource(std::nullopt);
        initial_->show();
        storageText_->setText("—");
        meter_->setFraction(0);
        // The visible text is only a dash, so assistive tools get the wording for zero bytes
        // instead.
        meter_->setAccessibleName(QString::fromStdString(formatStorageUsage(0, 0).text));
    }
    // Each of these actions needs a signed-in user.
    for (SettingsButton* button : {manageStorage_, editProfile_, signOut_}) {
        button->setEnabled(user.has_value());
    }
}

std::string AccountSettingsPane::storageURL() const {
    std::optional<std::string> webHost;
    if (auto configuration = host()->configuration()) {
        webHost = configuration->webHost;
    }
    // An empty host counts as none, so userWebURL gets no host in either case.
    if (webHost && webHost->empty()) {
        webHost.reset();
    }
    std::optional<std::string> slug = shown_ ? shown_->slug : std::nullopt;
    return UploadPresenter::Commands::userWebURL(webHost, slug, "/usage");
}

} // namespace korvane

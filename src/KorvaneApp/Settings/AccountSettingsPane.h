#pragma once

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/SignIn/SignedInUser.h"

#include <memory>
#include <optional>

namespace korvane {

class RemoteImageView;

// The Account tab: who is signed in, the storage against the quota with the storage page, and
// where the sign-in is kept with "Sign Out". It follows the signed-in user live, whoever signs in
// or out (the command-line tool included).
class AccountSettingsPane final : public SettingsPage {
public:
    explicit AccountSettingsPane(std::shared_ptr<SettingsHost> host);

    void apply(const std::optional<SignedInUser>& user);

    Label* name() const { return name_; }
    Label* email() const { return email_; }
    Label* plan() const { return plan_; }
    Label* initial() const { return initial_; }
    Label* storageText() const { return storageText_; }
    SettingsMeter* meter() const { return meter_; }
    SettingsButton* manageStorage() const { return manageStorage_; }
    SettingsButton* editProfile() const { return editProfile_; }
    SettingsButton* signOut() const { return signOut_; }
    // The storage page's address for the current user.
    std::string storageURL() const;

protected:
    void build() override;

private:
    void reload();

    RemoteImageView* avatar_ = nullptr;
    Label* initial_ = nullptr;
    Label* name_ = nullptr;
    Label* email_ = nullptr;
    Label* plan_ = nullptr;
    Label* storageText_ = nullptr;
    SettingsMeter* meter_ = nullptr;
    SettingsButton* manageStorage_ = nullptr;
    SettingsButton* editProfile_ = nullptr;
    SettingsButton* signOut_ = nullptr;
    std::optional<Observing> observing_;
    std::optional<SignedInUser> shown_;
};

} // namespace korvane

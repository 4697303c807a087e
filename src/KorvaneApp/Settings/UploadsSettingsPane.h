#pragma once

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Settings/SettingsForm.h"

#include <memory>
#include <optional>
#include <string_view>

namespace korvane {

class ChipPopUpButton;
class UploadsSource;

// The Uploads tab: photos at a time and starting uploads after review, shown from the running
// upload model's queue state and handed back to it.
class UploadsSettingsPane final : public SettingsPage {
public:
    static constexpr int concurrencyChoices[] = {1, 2, 4, 8, 12, 16};
    // A decimal integer: an optional sign and digits only, within 64 bits.
    static std::optional<long long> parseConcurrency(std::string_view title);

    explicit UploadsSettingsPane(std::shared_ptr<SettingsHost> host);

    ChipPopUpButton* concurrency() const { return concurrency_; }
    SettingsSwitch* autoStart() const { return autoStart_; }
    // The task of the last change, for callers that wait for it.
    const std::optional<Task<void>>& lastChange() const { return lastChange_; }

protected:
    void build() override;

private:
    std::shared_ptr<UploadsSource> source() const;
    void refresh();
    void concurrencyChanged(int index);
    void setAutoStart(bool on);

    ChipPopUpButton* concurrency_ = nullptr;
    SettingsSwitch* autoStart_ = nullptr;
    std::optional<Observing> observing_;
    std::optional<Task<void>> lastChange_;
};

} // namespace korvane

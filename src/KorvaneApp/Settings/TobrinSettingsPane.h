#pragma once

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/TobrinSettings.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QScrollArea;

namespace korvane {

class NetworkService;

// The clients the assistant's settings talk through, made over one run's network service; over its
// GraphQL service unless a test hands in others.
struct TobrinSettingsClients {
    std::function<std::shared_ptr<AIPreferenceClient>(const std::shared_ptr<NetworkService>&)> ai;
    std::function<std::shared_ptr<TobrinSettings::Client>(const std::shared_ptr<NetworkService>&)> settings;
    static TobrinSettingsClients network();
};

// The sheet that asks for consent before AI is turned on for the account; it closes only once
// the service has AI on, and shows the refusal otherwise.
class AIConsentSheet final : public QWidget {
public:
    // Between the text and the scroller beside it.
    static constexpr int consentTextGap = 12;

    AIConsentSheet(std::shared_ptr<AIPreferenceClient> client, AIPreferences& preferences,
                   std::optional<std::string> provider, std::optional<std::string> webHost, QWidget* parent);

    // The paragraphs in order: labels, and the provider's endpoint as selectable text.
    const std::vector<QWidget*>& paragraphs() const { return paragraphs_; }
    static std::string paragraphText(const QWidget* paragraph);
    static bool isSelectable(const QWidget* paragraph);
    Label* error() const { return error_; }
    SettingsButton* enable() const { return enable_; }
    SettingsButton* decline() const { return decline_; }
    const std::optional<Task<void>>& lastSave() const { return lastSave_; }

private:
    std::vector<std::string> consentTexts() const;
    QScrollArea* makeDocument();
    QWidget* makeParagraph(const std::string& text);
    void makeButtons();
    void layOut(QScrollArea* document);
    void followPreferences();
    void dismiss();

    std::shared_ptr<AIPreferenceClient> client_;
    AIPreferences& preferences_;
    std::optional<std::string> provider_;
    std::optional<std::string> webHost_;
    std::vector<QWidget*> paragraphs_;
    Label* error_ = nullptr;
    SettingsButton* enable_ = nullptr;
    SettingsButton* decline_ = nullptr;
    std::optional<Observing> observing_;
    std::optional<Task<void>> lastSave_;
};

// The "Tobrin & AI" tab: the account's AI switch (through the consent sheet), the automatic
// actions on new photos and the assistant's memory switches, saved at once and put back alone
// when a save fails.
class TobrinSettingsPane final : public SettingsPage {
public:
    explicit TobrinSettingsPane(std::shared_ptr<SettingsHost> host, TobrinSettingsClients clients = {},
                                AIPreferences& preferences = AIPreferences::shared());

    void aboutToShow() override;
    void reload();

    SettingsSwitch* aiSwitch() const { return aiSwitch_; }
    SettingsSwitch* ratings() const { return ratings_; }
    SettingsSwitch* comments() const { return comments_; }
    SettingsSwitch* memory() const { return memory_; }
    SettingsSwitch* fromChats() const { return fromChats_; }
    Label* aiNotice() const { return aiNotice_; }
    QWidget* aiNoticeRow() const { return aiNoticeRow_; }
    Label* memoryNotice() const { return memoryNotice_; }
    Label* saveNotice() const { return saveNotice_; }
    TobrinSettings& settings() { return *settings_; }
    AIConsentSheet* consentSheet() const { return sheet_.data(); }
    // The last load or save task started here, for callers that wait for them.
    const std::optional<Task<void>>& lastTask() const { return lastTask_; }

protected:
    void build() override;

private:
    void refreshView();
    void change(TobrinSettings::Switch which, bool on);
    void aiSwitched(bool on);
    bool signedIn() const;

    TobrinSettingsClients clients_;
    AIPreferences& preferences_;
    SettingsSwitch* aiSwitch_ = nullptr;
    SettingsSwitch* ratings_ = nullptr;
    SettingsSwitch* comments_ = nullptr;
    SettingsSwitch* memory_ = nullptr;
    SettingsSwitch* fromChats_ = nullptr;
    Label* aiNotice_ = nullptr;
    QWidget* aiNoticeRow_ = nullptr;
    SettingsButton* tryAgain_ = nullptr;
    Label* memoryNotice_ = nullptr;
    Label* saveNotice_ = nullptr;
    std::shared_ptr<TobrinSettings> settings_ = std::make_shared<TobrinSettings>();
    std::optional<Observing> observing_;
    // The run the values were loaded for: a new run shows none of the former one's.
    std::weak_ptr<const void> loadedRun_;
    QPointer<AIConsentSheet> sheet_;
    std::optional<Task<void>> lastTask_;
};

} // namespace korvane

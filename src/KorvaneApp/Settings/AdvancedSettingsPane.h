#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Settings/Diagnostics.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneHome/config/ConfigStore.h"

#include <memory>
#include <optional>
#include <vector>

class QTextEdit;

namespace korvane {

class ChipPopUpButton;

// The Advanced tab: the server environments of the shared config file and the switch between
// them, the file itself read-only with its SFTP passwords masked, the log folder, level and files,
// and the diagnostics with the server's version.
class AdvancedSettingsPane final : public SettingsPage {
public:
    // The log levels offered, in order, with their titles.
    static const std::vector<std::pair<LogLevel, std::string>>& logLevels();

    explicit AdvancedSettingsPane(std::shared_ptr<SettingsHost> host);
    ~AdvancedSettingsPane() override;

    void aboutToShow() override;

    void reloadConfig();
    void refreshLogs();
    void checkServer();
    void copyDiagnostics();
    void confirmDeleteLogs();
    std::string diagnosticsText() const;

    SettingsCard* environments() const { return environments_; }
    const std::vector<SettingsButton*>& useButtons() const { return useButtons_; }
    QTextEdit* source() const { return source_; }
    Label* path() const { return path_; }
    ChipPopUpButton* level() const { return level_; }
    Label* folder() const { return folder_; }
    Label* files() const { return files_; }
    Label* diagnostics() const { return diagnostics_; }
    const ServerVersionProbe::Row& server() const { return server_; }
    // The tasks started last, for callers that wait for them.
    const std::optional<Task<void>>& lastSwitch() const { return lastSwitch_; }
    const std::optional<Task<void>>& lastProbe() const { return lastProbe_; }
    const std::optional<Task<void>>& lastDeletion() const { return lastDeletion_; }

protected:
    void build() override;
    bool event(QEvent* event) override;

private:
    void addConfigCard();
    QWidget* makeConfigViewer();
    void addLogsCard();
    void addDiagnosticsCard();
    QWidget* environmentRow(const EnvironmentSummary& summary, const std::optional<std::string>& inUse);
    void useEnvironment(const std::string& name);
    void openConfigFile();
    void stateChanged();
    void renderDiagnostics();
    void showSource(const QString& text, bool highlighted);
    void levelChanged(int index);
    std::optional<std::string> currentHost() const;
    std::string configPath() const;

    SettingsCard* environments_ = nullptr;
    std::vector<SettingsButton*> useButtons_;
    Label* path_ = nullptr;
    QTextEdit* source_ = nullptr;
    QString sourceText_;
    bool sourceHighlighted_ = false;
    ChipPopUpButton* level_ = nullptr;
    Label* folder_ = nullptr;
    Label* files_ = nullptr;
    Label* diagnostics_ = nullptr;
    ServerVersionProbe::Row server_{"Checking…", std::nullopt};
    Diagnostics::CheckedHost checkedHost_;
    std::optional<Observing> observing_;
    std::optional<Task<void>> lastSwitch_;
    std::optional<Task<void>> lastProbe_;
    std::optional<Task<void>> lastDeletion_;
    Lifetime lifetime_;
};

} // namespace korvane

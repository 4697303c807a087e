#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraControlsTable.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "UI/CommandRouting.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class CameraModel;
class ErrorReporter;

// The camera body's own settings: identity texts, the clock, behaviour and recording settings,
// folders, file names, sensor cleaning and formatting a card. Each change goes straight to the
// camera; after one the camera accepts, the page reads everything again and rebuilds itself.
class CameraControlsPage : public CameraPage, public CommandResponder {
public:
    // Asks the user to confirm, presented from the page; `action` runs when the user confirms and
    // its failure stays with the question. Whether the user confirmed is the answer.
    using Confirm = std::function<Async<bool>(QWidget* from, CameraConfirmation question,
                                              std::function<Async<void>()> action)>;

    CameraControlsPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model, Confirm confirm,
                       QWidget* parent = nullptr);
    ~CameraControlsPage() override;

    double maxContentWidth() const override { return 820; }

    // Reads the camera's controls, unless a read is running.
    void reload();
    void render();

    // The Refresh command ("refresh:"): `reload`, so that a setting changed on the body shows.
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

    const std::optional<CameraControlsData>& data() const { return data_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool loading() const { return loading_; }
    bool settingBusy() const { return settingBusy_; }

private:
    QWidget* makeRow(const CameraControlRow& row);
    QWidget* makeChoice(const CameraControlRow& row);
    void write(std::function<Async<void>()> operation, std::string fallback);
    void writeSetting(const std::string& key, CameraSettingWrite value);
    void createFolder(const std::string& name);
    void ask(CameraConfirmation question, std::function<Async<void>()> action);
    void cleanSensor();

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    Confirm confirm_;
    std::optional<CameraControlsData> data_;
    std::optional<std::string> failure_;
    bool loading_ = false;
    bool settingBusy_ = false;
    bool creating_ = false;
    std::optional<std::string> created_;
    bool powerOffAfterCleaning_ = false;
    std::unique_ptr<Lifetime> rowsLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane

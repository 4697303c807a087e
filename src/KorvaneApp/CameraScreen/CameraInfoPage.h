#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "UI/CommandRouting.h"
#include "UI/Label.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CameraCardView;
class CameraModel;

// One fact of the camera on the information page: its title, its value large and an optional
// detail, on a card; assistive technology hears the three as one element.
class CameraMetricCard : public QWidget {
public:
    CameraMetricCard(const std::string& title, const std::string& value,
                     const std::optional<std::string>& detail, QWidget* parent = nullptr);

    // Title, value and the detail when there is one.
    std::vector<Label*> labels() const;
};

// One endpoint of the camera: its path, its methods and its protocol versions on one line.
QWidget* makeCameraEndpointRow(const CameraEndpointSummary& endpoint);
// The camera's endpoints under its API version, a card per first path segment.
QWidget* makeCameraEndpointList(const std::optional<std::string>& apiVersion,
                                const std::vector<CameraEndpointSummary>& endpoints);

// The camera information page: what the connected camera reports about itself, read when the
// page is made and again on Refresh, and on request the list of its endpoints (read once for the
// page's lifetime). It only reads. GUI thread only.
class CameraInfoPage : public CameraPage, public CommandResponder {
public:
    explicit CameraInfoPage(std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);
    ~CameraInfoPage() override;

    // The metric cards of the camera's facts, and one storage's card.
    static std::vector<QWidget*> metricCards(const CameraInfoData& info);
    static CameraCardView* storageCard(const CameraStorageSummary& storage, bool recording);

    // Reads the status again unless a read runs; the content stays up meanwhile once shown.
    void reload();
    void render();
    // What the disclosure button does: shows or hides the endpoint list, reading it the first time.
    void toggleEndpoints(bool on);
    void loadDiagnostics();
    QWidget* endpointsSection();

    const std::optional<CameraInfoData>& info() const { return info_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool loading() const { return loading_; }
    bool showEndpoints() const { return showEndpoints_; }
    const std::optional<CameraDiagnosticsData>& diagnostics() const { return diagnostics_; }
    const std::optional<std::string>& diagnosticsError() const { return diagnosticsError_; }
    bool diagnosticsLoading() const { return diagnosticsLoading_; }
    // The endpoint section's disclosure button and heading as last rendered.
    CameraPlainButton* endpointsDisclosure() const { return disclosure_; }
    Label* endpointsHeading() const { return heading_; }

    // The Refresh command ("refresh:").
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

private:
    std::shared_ptr<CameraModel> model_;
    std::optional<CameraInfoData> info_;
    std::optional<std::string> failure_;
    bool loading_ = false;
    bool showEndpoints_ = false;
    std::optional<CameraDiagnosticsData> diagnostics_;
    std::optional<std::string> diagnosticsError_;
    bool diagnosticsLoading_ = false;
    QPointer<CameraPlainButton> disclosure_;
    QPointer<Label> heading_;
    std::unique_ptr<Lifetime> contentLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane

/*
 * Builds the information page from two separate reads: the status, fetched by reload() when the
 * page is made or refreshed, and the endpoint list, fetched by loadDiagnostics() when its section
 * is opened without one. Each read is a coroutine in the page's lifetime that stores its result or
 * an error message in members and then calls render(). As render() builds the column anew from
 * those members, anything that must survive it, such as whether the endpoint section is open, has
 * to be kept in a member and not in a widget.
 */
#include "KorvaneApp/CameraScreen/CameraInfoPage.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraInfoCards.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr double smallFontSize = 11;

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first: "GET" and "PUT" with a space give
        // "GET PUT", and an empty list gives an empty text.
        text += (i ? separator : "") + parts[i];
    }
    return text;
}

QVBoxLayout* column(QWidget* view, double spacing) {
    // Constructing the layout on `view` installs it there and gives the view ownership. A
    // fractional spacing is cut to whole pixels below.
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    return layout;
}

Label* fixedLabel(const std::string& text, TextStyle style, const DynamicColor& color) {
    return makeCameraTextLabel(text, Brand::textStyleFont(style), color);
}

} // namespace

// ---- metric card ----

CameraMetricCard::CameraMetricCard(const std::string& title, const std::string& value,
                                   const std::optional<std::string>& detail, QWidget* parent)
    : QWidget(parent) {
    std::vector<Label*> labels{
        fixedLabel(title, TextStyle::caption1, SystemColor::secondaryLabel()),
        makeCameraTextLabel(value, Brand::font(preferredPointSize(TextStyle::title3), FontWeight::semibold()),
                            SystemColor::label())};
    // The card speaks as one element, in the order the labels are laid out: "Battery, 80%,
    // Condition: good". The labels are therefore hidden from accessibility below, or their texts
    // would be announced twice.
    std::string announced = title + ", " + value;
    if (detail && !detail->empty()) {
        labels.push_back(fixedLabel(*detail, TextStyle::caption1, SystemColor::secondaryLabel()));
        announced += ", " + *detail;
    }
    auto* stack = new QWidget();
    QVBoxLayout* layout = column(stack, 4);
    for (Label* label : labels) {
        label->setTruncatesLastVisibleLine(true);
        label->setSelectable(true);
        // labels() finds the labels by this name, so the two must change together.
        label->setObjectName(QStringLiteral("metric"));
        Accessibility::setElement(label, false);
        layout->addWidget(label);
    }
    // Cards of a grid line share its height; the labels stay at the top.
    layout->addStretch(1);
    pinSubview(this, new CameraCardView({stack}, QMarginsF(14, 14, 14, 14)));
    setAccessibleName(QString::fromStdString(announced));
    Accessibility::setTraits(this,
                             {.role = QAccessible::Grouping, .label = [announced] { return announced; }});
}

std::vector<Label*> CameraMetricCard::labels() const {
    std::vector<Label*> labels;
    // findChildren searches at every depth, which is needed here: the labels sit in a stack that
    // is itself inside a CameraCardView. The cast passes over any other widget of that name.
    for (QWidget* widget : findChildren<QWidget*>(QStringLiteral("metric"))) {
        if (auto* label = dynamic_cast<Label*>(widget)) {
            labels.push_back(label);
        }
    }
    return labels;
}

// ---- endpoints ----

QWidget* makeCameraEndpointRow(const CameraEndpointSummary& endpoint) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(12);
    Label* path = makeCameraTextLabel(endpoint.path, Brand::monoFont(smallFontSize, FontWeight::regular()),
                                      SystemColor::label());
    path->setObjectName(QStringLiteral("path"));
    path->setSelectable(true);
    Label* methods =
        makeCameraTextLabel(join(endpoint.methods, " "), Brand::monoFont(smallFontSize, FontWeight::medium()),
                            SystemColor::label());
    methods->setObjectName(QStringLiteral("methods"));
    // Methods and versions get the same resistance to being squeezed; the path keeps its label's
    // default.
    methods->setHorizontalCompressionResistance(750);
    Label* versions =
        fixedLabel(join(endpoint.versions, ", "), TextStyle::caption1, SystemColor::secondaryLabel());
    versions->setObjectName(QStringLiteral("versions"));
    versions->setHorizontalCompressionResistance(750);
    for (Label* label : {path, methods, versions}) {
        Accessibility::setElement(label, false);
    }
    layout->addWidget(path, 1, Qt::AlignVCenter);
    layout->addWidget(makeCameraFlexibleSpace());
    layout->addWidget(methods, 0, Qt::AlignVCenter);
    layout->addWidget(versions, 0, Qt::AlignVCenter);
    // Joined as on screen, methods by spaces and versions by commas: "/status, GET PUT, v1, v2".
    const std::string announced =
        endpoint.path + ", " + join(endpoint.methods, " ") + ", " + join(endpoint.versions, ", ");
    row->setAccessibleName(QString::fromStdString(announced));
    Accessibility::setTraits(row,
                             {.role = QAccessible::StaticText, .label = [announced] { return announced; }});
    return row;
}

QWidget* makeCameraEndpointList(const std::optional<std::string>& apiVersion,
                                const std::vector<CameraEndpointSummary>& endpoints) {
    auto* list = new QWidget();
    QVBoxLayout* layout = column(list, 8);
    if (apiVersion) {
        Label* version =
            makeCameraTextLabel("CCAPI " + *apiVersion,
                                Brand::font(preferredPointSize(TextStyle::caption1), FontWeight::semibold()),
                                SystemColor::secondaryLabel());
        version->setObjectName(QStringLiteral("apiVersion"));
        layout->addWidget(version, 0, Qt::AlignLeft);
    }
    // One card for each group with a row for each of its endpoints, in the order endpointGroups
    // gives them.
    for (const auto& [group, members] : CameraPresentation::endpointGroups(endpoints)) {
        std::vector<QWidget*> rows;
        for (const auto& endpoint : members) {
            rows.push_back(makeCameraEndpointRow(endpoint));
        }
        layout->addWidget(new CameraCardView(rows, QMarginsF(14, 4, 14, 4)));
    }
    return list;
}

// ---- page ----

CameraInfoPage::CameraInfoPage(std::shared_ptr<CameraModel> model, QWidget* parent)
    : CameraPage(parent)
    , model_(std::move(model)) {
    // The page registers itself as its own command target; the destructor takes this back before
    // the members are gone.
    CommandRouting::attach(this, this);
    // The first read starts here, so a new page shows the reading state before it has any data.
    reload();
}

CameraInfoPage::~CameraInfoPage() {
    CommandRouting::detach(this);
}

std::vector<QWidget*> CameraInfoPage::metricCards(const CameraInfoData& info) {
    std::vector<QWidget*> cards;
    for (const CameraMetric& metric : cameraMetrics(info)) {
        cards.push_back(new CameraMetricCard(metric.title, metric.value, metric.detail));
    }
    return cards;
}

CameraCardView* CameraInfoPage::storageCard(const CameraStorageSummary& storage, bool recording) {
    const CameraStorageCard card = cameraStorageCard(storage, recording);
    auto* stack = new QWidget();
    QVBoxLayout* layout = column(stack, 6);
    Label* title = fixedLabel(card.title, TextStyle::caption1, SystemColor::secondaryLabel());
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    Label* value = makeCameraTextLabel(
        card.value, Brand::font(preferredPointSize(TextStyle::title3), FontWeight::semibold()),
        SystemColor::label());
    value->setObjectName(QStringLiteral("value"));
    layout->addWidget(value);
    if (card.usedPercent) {
        auto* meter = new CameraMeterView();
        // The meter takes a fraction: 75 percent becomes 0.75. Dividing by 100.0 and not by 100
        // matters, as whole-number division would give 0 for every value below 100.
        meter->fraction = *card.usedPercent / 100.0;
        meter->update();
        const std::string used = std::to_string(*card.usedPercent) + "% used";
        meter->setAccessibleName(QString::fromStdString(used));
        Accessibility::setTraits(meter, {.role = QAccessible::Graphic, .label = [used] { return used; }});
        layout->addWidget(meter);
    }
    if (card.items) {
        Label* items = fixedLabel(*card.items, TextStyle::caption1, SystemColor::secondaryLabel());
        items->setObjectName(QStringLiteral("items"));
        layout->addWidget(items);
    }
    layout->addStretch(1);
    return new CameraCardView({stack}, QMarginsF(14, 14, 14, 14));
}

// Starts a status read unless one is running; a call made meanwhile is dropped, not queued. The
// outcome reaches the screen through render() once the coroutine resumes.
void CameraInfoPage::reload() {
    GuiThread::assertIsolated();
    if (loading_) {
        return;
    }
    loading_ = true;
    // The placeholder is for a page with nothing to show. During a refresh the earlier cards stay
    // up until the new read has ended.
    if (!info_) {
        showState(makeCameraStateView(std::nullopt, "Reading camera status\u2026", std::nullopt, {}, true));
    }
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraInfoData> info;
        std::exception_ptr failure;
        try {
            info = co_await service->session().info();
        } catch (const CancellationError&) {
            // Must come before the catch-all, which would turn a cancellation into an error on
            // screen. Rethrowing also leaves at once, so no member is written and nothing is
            // rendered for work that was called off.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // After a failed read `info` is empty, so this clears the earlier data as well and
        // render() shows the error with its "Try again" button. After a good read the line below
        // clears the old error.
        info_ = std::move(info);
        failure_ = failure ? std::optional(cameraErrorMessage(failure)) : std::nullopt;
        // Cleared before render(), so that a press on the button it builds is not turned away by
        // the check at the top of reload().
        loading_ = false;
        render();
    });
}

void CameraInfoPage::render() {
    // The buttons shown last only: those of a column replaced are told nothing more.
    contentLifetime_ = std::make_unique<Lifetime>();
    if (!info_) {
        // Neither data nor an error means that no read has ended yet; what reload() put on screen
        // stays.
        if (!failure_) {
            return;
        }
        auto* retry = new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary);
        retry->onPress.subscribe(*contentLifetime_, [this] { reload(); });
        showState(
            makeCameraStateView(std::nullopt, "Camera information unavailable", *failure_, {retry}, false));
        return;
    }
    auto* refresh = new CameraButton("Refresh", "arrow.clockwise", PillButton::Tone::secondary);
    refresh->onPress.subscribe(*contentLifetime_, [this] { reload(); });
    std::vector<QWidget*> views{
        makeCameraPageHeader("Camera info", "Live status read from the camera.", {refresh}),
        makeCameraGrid(metricCards(*info_), 3),
    };
    // With no storage reported the whole section is left out, heading included.
    if (!info_->storages.empty()) {
        std::vector<QWidget*> cards;
        for (const auto& storage : info_->storages) {
            cards.push_back(storageCard(storage, isRecordingStorage(*info_, storage)));
        }
        views.push_back(makeCameraSection("Storage", {makeCameraGrid(cards, 3)}, 10));
    }
    // Built on every render with data, even before the list has been read, because its header is
    // what starts that read.
    views.push_back(endpointsSection());
    showContent(views);
}

QWidget* CameraInfoPage::endpointsSection() {
    // The number appears once the list is there: 42 endpoints give "Supported endpoints (42)".
    const std::string count = diagnostics_ ? " (" + std::to_string(diagnostics_->endpoints.size()) + ")" : "";
    // The chevron live view's "More controls" has, not a tool button that looks pressed while open.
    auto* disclosure = new CameraPlainButton();
    disclosure->setObjectName(QStringLiteral("endpointsDisclosure"));
    disclosure->setAccessibilityLabel("Supported endpoints");
    // Set before the signal is connected, so that a toggle caused here does not reach
    // toggleEndpoints and start another render() in the middle of this one.
    showDisclosure(*disclosure, showEndpoints_);
    // With the page as context object, Qt drops the connection when either the button or the page
    // is destroyed.
    QObject::connect(disclosure, &QAbstractButton::toggled, this, [this](bool on) { toggleEndpoints(on); });
    Label* heading = fixedLabel("Supported endpoints" + count, TextStyle::headline, SystemColor::label());
    heading->setObjectName(QStringLiteral("endpointsHeading"));
    // Both refer to the column now being built; the next render() with data points them at new
    // widgets.
    disclosure_ = disclosure;
    heading_ = heading;

    auto* header = new QWidget();
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(disclosure, 0, Qt::AlignVCenter);
    headerLayout->addWidget(heading, 1, Qt::AlignVCenter);
    header->setObjectName(QStringLiteral("endpointsHeader"));
    makeDisclosureRow(header, disclosure);

    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("endpointsSection"));
    QVBoxLayout* layout = column(section, 10);
    layout->addWidget(header);
    // A closed section has only its header. An open one shows the reading text while no list has
    // arrived, the message of a failed read, and the list once it is there.
    if (showEndpoints_) {
        if (diagnosticsLoading_ && !diagnostics_) {
            Label* reading = fixedLabel("Reading the camera\u2019s endpoint list\u2026", TextStyle::body,
                                        SystemColor::secondaryLabel());
            reading->setObjectName(QStringLiteral("endpointsReading"));
            layout->addWidget(reading);
        }
        if (diagnosticsError_) {
            layout->addWidget(new CameraNoticeView(*diagnosticsError_));
        }
        if (diagnostics_) {
            QWidget* list = makeCameraEndpointList(diagnostics_->apiVersion, diagnostics_->endpoints);
            list->setObjectName(QStringLiteral("endpointList"));
            layout->addWidget(list);
        }
    }
    return section;
}

// Opening without a list starts a read, and loadDiagnostics() renders by itself; in the other
// cases the render is done here. A list once read is kept, so closing and opening shows it without
// asking the camera again, while a read that failed is tried again at the next opening. reload()
// leaves the list as it is.
void CameraInfoPage::toggleEndpoints(bool on) {
    showEndpoints_ = on;
    if (on && !diagnostics_) {
        loadDiagnostics();
    } else {
        render();
    }
}

void CameraInfoPage::loadDiagnostics() {
    GuiThread::assertIsolated();
    // The flag is set and the old error cleared before render(), so the open section shows the
    // reading text at once in place of an earlier message.
    diagnosticsLoading_ = true;
    diagnosticsError_.reset();
    render();
    lifetime_.spawn([this, service = model_->service()]() -> Async<void> {
        std::optional<CameraDiagnosticsData> diagnostics;
        std::exception_ptr failure;
        try {
            diagnostics = co_await service->session().endpointDiagnostics();
        } catch (const CancellationError&) {
            // As in reload(), a cancelled read writes no member and does not render.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // Without a result the catch-all has run, so `failure` holds the exception that the
        // message is made from.
        if (diagnostics) {
            diagnostics_ = std::move(diagnostics);
        } else {
            diagnosticsError_ = cameraErrorMessage(failure);
        }
        diagnosticsLoading_ = false;
        render();
    });
}

bool CameraInfoPage::respondsTo(const QString& name) const {
    // Must accept just the names that perform() handles; the comparison is exact, colon included.
    return name == QStringLiteral("refresh:");
}

void CameraInfoPage::perform(const Command& command) {
    if (command.name == QStringLiteral("refresh:")) {
        // Takes the same path as the "Refresh" button, so a command sent while a read is running
        // does nothing.
        reload();
    }
}

} // namespace korvane

#include "KorvaneApp/Settings/SettingsWindowController.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/Settings/AccountSettingsPane.h"
#include "KorvaneApp/Settings/AdvancedSettingsPane.h"
#include "KorvaneApp/Settings/GeneralSettingsPane.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Settings/TobrinSettingsPane.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneApp/Settings/UploadsSettingsPane.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/KeptWindowFrame.h"
#include "KorvaneApp/Widgets/WindowFit.h"
#include "UI/Appearance.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

namespace {

constexpr int toolbarHeight = 56;
// The least of a pane worth showing below the tabs when the window is fitted to the screen.
constexpr int shortestPane = 200;

QPainterPath oval(double x, double y, double w, double h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
        first = false;
    }
    return path;
}

} // namespace

void SettingsWindowController::arcTo(QPainterPath& path, QPointF to, double radius) {
    const QPointF from = path.currentPosition();
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h == 0) {
        return;
    }
    const double r = std::max(radius, h);
    const double k = std::sqrt(std::max(r * r - h * h, 0.0)) / h;
    const QPointF centre = (from + to) / 2 + k * QPointF(dy, -dx);
    const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    const double end = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    double sweep = end - start;
    while (sweep < 0) {
        sweep += 2 * std::numbers::pi;
    }
    // Qt counts angles against its downward y axis, so the path's own angles change sign.
    const double degrees = 180 / std::numbers::pi;
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -start * degrees, -sweep * degrees);
}

std::vector<SettingsWindowController::IconPath> SettingsWindowController::iconPaths(int index) {
    std::vector<IconPath> paths;
    switch (index) {
    case 0: { // sliders
        QPainterPath strokes;
        for (auto [a, b] : std::initializer_list<std::pair<QPointF, QPointF>>{{{4, 7}, {12.5, 7}},
                                                                              {{17.5, 7}, {20, 7}},
                                                                              {{4, 12}, {6.5, 12}},
                                                                              {{11.5, 12}, {20, 12}},
                                                                              {{4, 17}, {14.5, 17}},
                                                                              {{19.5, 17}, {20, 17}}}) {
            strokes.moveTo(a);
            strokes.lineTo(b);
        }
        paths.push_back({strokes});
        paths.push_back({oval(12.7, 4.7, 4.6, 4.6)});
        paths.push_back({oval(6.7, 9.7, 4.6, 4.6)});
        paths.push_back({oval(14.7, 14.7, 4.6, 4.6)});
        break;
    }
    case 1: { // cloud with arrow
        QPainterPath cloud;
        cloud.moveTo(7.2, 18.5);
        arcTo(cloud, {6.6, 10.2}, 4.2);
        arcTo(cloud, {18.1, 9.6}, 6);
        arcTo(cloud, {17.5, 18.5}, 3.6);
        paths.push_back({cloud});
        paths.push_back({polyline({{12, 20.5}, {12, 13}})});
        paths.push_back({polyline({{9.2, 15.6}, {12, 12.8}, {14.8, 15.6}})});
        break;
    }
    case 2: { // assistant face; the dashes of the outer ring are applied when stroking
        paths.push_back({oval(3, 3, 18, 18)});
        paths.push_back({oval(7.4, 8, 9.2, 9.2)});
        paths.push_back({oval(9.9, 11.5, 1, 1), true});
        paths.push_back({oval(13.1, 11.5, 1, 1), true});
        paths.push_back({polyline({{11.2, 14.4}, {12.8, 14.4}})});
        break;
    }
    case 3: { // person
        paths.push_back({oval(3, 3, 18, 18)});
        paths.push_back({oval(8.9, 6.9, 6.2, 6.2)});
        QPainterPath shoulders;
        shoulders.moveTo(6.4, 18.3);
        arcTo(shoulders, {17.6, 18.3}, 6.6);
        paths.push_back({shoulders});
        break;
    }
    case 4: { // terminal
        QPainterPath frame;
        frame.addRoundedRect(QRectF(3, 4.5, 18, 15), 3, 3);
        paths.push_back({frame});
        paths.push_back({polyline({{7.5, 10}, {10.1, 12.2}, {7.5, 14.4}})});
        paths.push_back({polyline({{12.8, 14.8}, {16.6, 14.8}})});
        break;
    }
    default:
        break;
    }
    return paths;
}

QImage SettingsWindowController::iconImage(int index, int size, double devicePixelRatio) {
    QImage image(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    const auto paths = iconPaths(index);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].filled) {
            painter.fillPath(paths[i].path, Qt::black);
            continue;
        }
        QPen pen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (index == 2 && i == 0) {
            // Qt's dash pattern counts in line widths.
            pen.setDashPattern({2.4 / 1.6, 1.6 / 1.6});
            pen.setDashOffset(0);
        }
        painter.strokePath(paths[i].path, pen);
    }
    return image;
}

// The window itself: the tab buttons over the stacked panes.
class SettingsWindowController::Window final : public QWidget {
public:
    Window(std::shared_ptr<SettingsHost> host, std::shared_ptr<UpdateController> updates) {
        setObjectName(QString::fromLatin1(autosaveName));
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::CustomizeWindowHint);
        FocusRing::install();
        panes_ = {new GeneralSettingsPane(host, std::move(updates), ThisComputerPreferences::shared()),
                  new UploadsSettingsPane(host), new TobrinSettingsPane(host), new AccountSettingsPane(host),
                  new AdvancedSettingsPane(host)};
        auto* bar = new QWidget;
        bar->setFixedHeight(toolbarHeight);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(12, 4, 12, 4);
        barLayout->setSpacing(4);
        barLayout->addStretch(1);
        group_ = new QButtonGroup(this);
        group_->setExclusive(true);
        stacked_ = new QStackedWidget;
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            auto* button = new QToolButton;
            button->setCheckable(true);
            button->setAutoRaise(true);
            // "&" marks a mnemonic in button texts; the label shows it as written.
            button->setText(QString::fromUtf8(tabLabels[i]).replace(u'&', QStringLiteral("&&")));
            button->setObjectName(QString::fromUtf8(tabLabels[i]));
            button->setAccessibleName(QString::fromUtf8(tabLabels[i]));
            button->setAccessibleDescription(QString::fromUtf8(tabLabels[i]));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(24, 24));
            button->setFont(Brand::font(11, FontWeight::medium()).qfont());
            setFocusRingOutline(*button, FocusRingOutline::rounded(7));
            group_->addButton(button, static_cast<int>(i));
            buttons_.push_back(button);
            barLayout->addWidget(button);
            stacked_->addWidget(panes_[i]);
            panes_[i]->onPreferredSizeChange.subscribe(lifetime_, [this, pane = panes_[i]] {
                if (stacked_->currentWidget() == pane) {
                    fitToPane();
                }
            });
        }
        barLayout->addStretch(1);
        QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int index) { select(index); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(stacked_);
        tintIcons();
        select(0);
        // The size follows the pane; only the place is taken from the kept frame.
        frame_ = new KeptWindowFrame(this, autosaveName);
        if (const std::optional<QRect> saved = frame_->saved()) {
            setGeometry(QRect(saved->topLeft(), size()));
        } else if (const QScreen* shown = screen()) {
            // A first window sits in the upper middle of the screen, as settings windows do.
            const QRect available = shown->availableGeometry();
            move(available.left() + (available.width() - width()) / 2,
                 available.top() + std::max(0, (available.height() - height()) / 3));
        }
        fit();
        new WindowFitWatch(this, [this] { fit(); });
    }

    void select(int index) {
        if (index < 0 || index >= static_cast<int>(panes_.size())) {
            return;
        }
        SettingsPage* pane = panes_[static_cast<std::size_t>(index)];
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        pane->ensureBuilt();
        stacked_->setCurrentWidget(pane);
        setWindowTitle(QString::fromStdString(pane->title()));
        pane->aboutToShow();
        fitToPane();
    }

    void fitToPane() { fit(); }

    // Moved by a hand or by the window manager's own placing (which may ignore where the window
    // asked to be): it stays where it was put, and only its height follows the room below its top.
    void fitHeightToPlace() {
        const QRect fitted = fittedGeometry();
        if (size() != fitted.size()) {
            setFixedSize(fitted.size());
        }
    }

    // The window is as tall as the pane wants, keeping its top edge where it is: a taller pane
    // grows it downward, as far as the screen's usable area goes, and the pane scrolls the rest.
    // Moving it up instead would slide the tabs away from under the pointer that chose one. Only a
    // window so low that little of a pane would show moves up, as far as that takes.
    void fit() {
        const QRect fitted = fittedGeometry();
        if (size() != fitted.size() || minimumSize() != maximumSize()) {
            setFixedSize(fitted.size());
        }
        if (geometry().topLeft() != fitted.topLeft()) {
            setGeometry(fitted);
        }
    }

    QRect fittedGeometry() const {
        auto* pane = static_cast<SettingsPage*>(stacked_->currentWidget());
        const QSize content = pane->preferredContentSize();
        const QRect wanted(geometry().topLeft(), QSize(content.width(), content.height() + toolbarHeight));
        return WindowFit::fitKeepingTop(wanted, toolbarHeight + shortestPane, WindowFit::availableArea(*this),
                                        WindowFit::frameMargins(*this));
    }

    int selected() const { return stacked_->currentIndex(); }

    std::vector<SettingsPage*> panes_;
    std::vector<QToolButton*> buttons_;
    KeptWindowFrame* frame_ = nullptr;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        fit();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (isVisible()) {
            fitHeightToPlace();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), SettingsColors::windowBackground().resolve(this));
    }
    // Esc closes the window, as on any settings window; a field or sheet that uses the key
    // itself takes it first.
    // Tab walks the window as it reads: the tabs, then the pane from the top.
    bool focusNextPrevChild(bool next) override { return moveFocusInReadingOrder(*this, {this}, next); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            tintIcons();
            update();
        }
        return QWidget::event(event);
    }

private:
    // The icons are drawn in black and take the text colour of the appearance they show in.
    void tintIcons() {
        const QColor ink = SettingsColors::primaryText().resolve(this);
        const QColor accent = Brand::accent().resolve(this);
        const double ratio = devicePixelRatioF();
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            QIcon icon;
            for (auto [mode, colour] : {std::pair{QIcon::Normal, ink}, std::pair{QIcon::Active, ink}}) {
                for (auto state : {QIcon::Off, QIcon::On}) {
                    QImage image = iconImage(static_cast<int>(i), 24, ratio);
                    QPainter painter(&image);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    painter.fillRect(image.rect(), state == QIcon::On ? accent : colour);
                    painter.end();
                    icon.addPixmap(QPixmap::fromImage(image), mode, state);
                }
            }
            buttons_[i]->setIcon(icon);
        }
        // The selected tab sits on a soft capsule of the hairline colour, the others on nothing.
        const QColor selected = SettingsColors::hairline().resolve(this);
        setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 7px; padding: 3px 8px; color: %1; }"
                           "QToolButton:checked { background: %2; }")
                .arg(ink.name(), selected.name()));
    }

    QButtonGroup* group_;
    QStackedWidget* stacked_;
    Lifetime lifetime_;
};

SettingsWindowController::SettingsWindowController(std::shared_ptr<SettingsHost> host,
                                                   std::shared_ptr<UpdateController> updates)
    : window_(std::make_unique<Window>(std::move(host),
                                       updates ? std::move(updates) : UpdateController::shared())) {
    GuiThread::assertIsolated("SettingsWindowController");
}

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window() const {
    return window_.get();
}

void SettingsWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::selectTab(int index) {
    window_->select(index);
}

int SettingsWindowController::selectedTab() const {
    return window_->selected();
}

SettingsPage* SettingsWindowController::pane(int index) const {
    if (index < 0 || index >= static_cast<int>(window_->panes_.size())) {
        return nullptr;
    }
    return window_->panes_[static_cast<std::size_t>(index)];
}

QAbstractButton* SettingsWindowController::tabButton(int index) const {
    if (index < 0 || index >= static_cast<int>(window_->buttons_.size())) {
        return nullptr;
    }
    return window_->buttons_[static_cast<std::size_t>(index)];
}

} // namespace korvane

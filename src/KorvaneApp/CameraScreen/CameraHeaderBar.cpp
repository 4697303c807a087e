/*
 * Builds the strip above the camera pages and turns clicks into routes. A tab or menu choice is
 * looked up in `CameraHeaderRules`, and a route found there goes out through `onRoute`; the bar
 * does not change the page itself. The way back is `update`, through which the owner sets the name
 * and the selected tab. Colours resolved into pictures or brushes are renewed when the appearance
 * changes.
 */
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"

#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHeaderRules.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace korvane {

namespace {

// The views arrive without a parent; adding them to the layout makes the group their owner. The
// group itself gets its parent when the bar's layout takes it.
QWidget* makeGroup(const std::vector<QWidget*>& views) {
    auto* group = new QWidget();
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* view : views) {
        layout->addWidget(view, 0, Qt::AlignVCenter);
    }
    return group;
}

// The dot: a filled circle in the accent colour.
class PillDot : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::accent().resolve(this));
        // The radius is half of the 6 by 6 size the pill gives the dot, which makes the rounded
        // square a circle.
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
};

} // namespace

// ---- status pill ----

CameraStatusPill::CameraStatusPill(const std::string& text, QWidget* parent)
    : QWidget(parent)
    , label_(new Label(text))
    , dot_(new PillDot()) {
    label_->setFont(Brand::font(11.5, FontWeight::medium()));
    label_->setTextColor(Brand::accentText());
    dot_->setFixedSize(6, 6);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 9, 3);
    layout->setSpacing(6);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pill speaks for its label, so that the same words are not offered as two elements. The
    // accessible text is a copy of the constructor's argument and does not follow a later change
    // made through `label()`.
    Accessibility::setElement(label_, false);
    Accessibility::setTraits(this, {.role = QAccessible::StaticText, .label = [text] { return text; }});
    setAccessibleName(QString::fromStdString(text));
}

void CameraStatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor ground = Brand::accent().resolve(this);
    ground.setAlphaF(0.16F);
    painter.setBrush(ground);
    // Half of the fixed height of 22, so the ends are full half circles; a new height needs a new
    // radius.
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
}

bool CameraStatusPill::event(QEvent* event) {
    if (Appearance::affects(event)) {
        QWidget::update();
    }
    return QWidget::event(event);
}

// ---- header bar ----

CameraHeaderBar::CameraHeaderBar(QWidget* parent)
    : QWidget(parent)
    , name_(new Label())
    , status_(new CameraStatusPill("Connected"))
    , segments_(new SegmentedPicker())
    , more_(new QToolButton())
    , menu_(new QMenu(more_))
    , disconnect_(new CameraButton("Disconnect", std::nullopt, PillButton::Tone::secondary)) {
    name_->setFont(Brand::font(15, FontWeight::semibold()));
    name_->setTextColor(Brand::ink());
    name_->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    name_->setMaximumNumberOfLines(1);
    name_->setHorizontalCompressionResistance(250);
    Accessibility::setTraits(name_, {.role = QAccessible::StaticText});

    const auto& tabs = CameraHeaderRules::tabs();
    segments_->setTrackingMode(SegmentedPicker::TrackingMode::selectOne);
    segments_->setSegmentCount(static_cast<int>(tabs.size()));
    // A tab's position in the rules is its segment number. `chooseTab` and `update` translate by
    // that same number, so the order must come from this one list.
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        segments_->setLabel(std::string(tabs[i].title), static_cast<int>(i));
    }
    segments_->setAction([this](SegmentedPicker&) { chooseTab(); });
    segments_->setAccessibleName("Camera");

    more_->setAutoRaise(true);
    more_->setPopupMode(QToolButton::InstantPopup);
    // A style sheet takes the button out of the window's palette: without a background of its
    // own, hovered or pressed it would paint the light panel in dark mode too. A translucent grey
    // reads on both appearances.
    more_->setStyleSheet(
        "QToolButton { border: none; border-radius: 6px; background: transparent; padding: 3px; }"
        "QToolButton:hover { background: rgba(128, 128, 128, 0.18); }"
        "QToolButton:pressed, QToolButton:open { background: rgba(128, 128, 128, 0.3); }"
        "QToolButton::menu-indicator { image: none; }");
    if (auto symbol = SymbolImage::named("ellipsis.circle", 15, FontWeight::regular())) {
        more_->setIcon(
            QIcon(QPixmap::fromImage(symbol->render(devicePixelRatioF(), Brand::ink().resolve(this)))));
    }
    more_->setAccessibleName("More camera pages");
    more_->setAccessibleDescription("More camera pages");
    more_->setToolTip("More camera pages");
    for (const auto& page : CameraHeaderRules::menuPages()) {
        // Copied because the handler outlives the loop. The title is also what `menuRoute` is
        // asked with later, so it has to stay exactly as the rules spell it.
        const std::string title(page.title);
        QAction* action = menu_->addAction(QString::fromStdString(title));
        connect(action, &QAction::triggered, this, [this, title] { chooseMenuPage(title); });
    }
    more_->setMenu(menu_);

    disconnect_->setToolTip("Disconnect the camera");

    QWidget* leading = makeGroup({name_, status_});
    // Ignoring the width hint lets this side shrink below the length of the name. With the stretch
    // of 1 it takes what the fixed controls on the right leave, so a long name is truncated
    // instead of pushing them out.
    leading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget* trailing = makeGroup({segments_, more_, disconnect_});
    trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(leading, 1, Qt::AlignVCenter);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
}

// The menu's face: the ellipsis symbol in the ink of the bar's appearance.
void CameraHeaderBar::drawMenuFace() {
    if (auto symbol = SymbolImage::named("ellipsis.circle", 15, FontWeight::regular())) {
        QPixmap face = QPixmap::fromImage(symbol->render(devicePixelRatioF(), Brand::ink().resolve(this)));
        // Tells Qt how many pixels make one logical unit: a picture 30 pixels wide at a ratio of 2
        // covers 15 units.
        face.setDevicePixelRatio(devicePixelRatioF());
        more_->setIcon(QIcon(face));
    }
}

bool CameraHeaderBar::event(QEvent* event) {
    // The icon is a finished picture in one resolved colour and cannot follow the appearance, so
    // it is drawn anew. The event still goes on to the base class.
    if (Appearance::affects(event)) {
        drawMenuFace();
    }
    return QWidget::event(event);
}

void CameraHeaderBar::update(const std::string& name, const CameraRoute& route) {
    // An unchanged name is left alone, so repeated calls do not set the label's text again.
    if (name_->text() != name) {
        name_->setText(name);
    }
    // The picker slides its thumb from a selected tab only, in a window, with motion allowed.
    segments_->setSelectedSegment(CameraHeaderRules::tabIndex(route));
}

void CameraHeaderBar::chooseTab() {
    // An index that has no tab yields no route, and then nothing is announced.
    if (auto route = CameraHeaderRules::tabRoute(segments_->selectedSegment()); route) {
        onRoute(*route);
    }
}

void CameraHeaderBar::chooseMenuPage(const std::string& title) {
    // A title the rules do not know is ignored in the same way. The selected tab stays as it was
    // until the owner calls `update`.
    if (auto route = CameraHeaderRules::menuRoute(title); route) {
        onRoute(*route);
    }
}

} // namespace korvane

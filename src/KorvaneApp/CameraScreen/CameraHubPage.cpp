/*
 * Draws the hub as a header over a grid of pressable cards and turns a press into a new route on
 * the model. The page's Observing runs render(), which compares the model's state with what was
 * shown last and builds a new column only on a difference. A card leads mouse, keyboard and
 * accessibility presses into press(), and the page subscribes to the resulting onPress under a
 * lifetime that is replaced with each new column. The page does not switch screens itself: open()
 * only hands the route to the model.
 */
#include "KorvaneApp/CameraScreen/CameraHubPage.h"

#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

constexpr double cornerRadius = 10;

ImageView* symbolView(const std::string& name, double pointSize, const DynamicColor& tint) {
    auto* image = new ImageView();
    image->setImage(SymbolImage::named(name, pointSize, FontWeight::regular()));
    image->setTint(tint);
    // Rounded up so that a fractional side is not cut off: 20.3 would give a view of 21 by 21.
    const int side = static_cast<int>(std::ceil(SymbolImage::side(pointSize)));
    image->setFixedSize(side, side);
    Accessibility::setElement(image, false);
    return image;
}

QWidget* batteryBadge(const std::string& level) {
    auto* badge = new QWidget();
    badge->setObjectName(QStringLiteral("battery"));
    auto* layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The symbol is the same for every level; only the text beside it carries the reading.
    layout->addWidget(symbolView("battery.50", 13, Brand::accent()), 0, Qt::AlignVCenter);
    Label* text = makeCameraTextLabel(
        CameraPresentation::batteryText(level),
        Brand::font(preferredPointSize(TextStyle::caption1), FontWeight::semibold()), Brand::accentText());
    text->setObjectName(QStringLiteral("batteryText"));
    text->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    Accessibility::setElement(text, false);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    const std::string label = CameraHubRules::batteryLabel(level);
    badge->setAccessibleName(QString::fromStdString(label));
    // The closure keeps its own copy of the string, because it is called after this function has
    // returned.
    Accessibility::setTraits(badge, {.role = QAccessible::StaticText, .label = [label] { return label; }});
    return badge;
}

} // namespace

// ---- card ----

CameraHubCard::CameraHubCard(const std::string& title, const std::string& detail, const std::string& symbol,
                             QWidget* parent)
    : QWidget(parent)
    , hover_(this, [this](bool hovering) {
        // paintEvent chooses the stroke from this flag, so the change needs a repaint to show.
        hovering_ = hovering;
        update();
    }) {
    // Strong focus accepts Tab as well as a click; without focus the keys handled in keyPressEvent
    // would not arrive.
    setFocusPolicy(Qt::StrongFocus);
    setFocusRingOutline(*this, FocusRingOutline::rounded(cornerRadius));
    setAttribute(Qt::WA_Hover);
    Label* titleLabel =
        makeCameraTextLabel(title, Brand::font(13, FontWeight::semibold()), SystemColor::label());
    titleLabel->setObjectName(QStringLiteral("title"));
    Label* detailLabel =
        makeCameraTextLabel(detail, Brand::textStyleFont(TextStyle::callout), SystemColor::secondaryLabel());
    detailLabel->setObjectName(QStringLiteral("detail"));
    for (Label* label : {titleLabel, detailLabel}) {
        Accessibility::setElement(label, false);
    }

    auto* stack = new QWidget();
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(symbolView(symbol, 18, Brand::accent()), 0, Qt::AlignLeft);
    layout->addWidget(titleLabel);
    layout->addWidget(detailLabel);
    // Top-aligned by the stretch: an aligned layout would size itself by its one-line hint.
    layout->addStretch(1);
    pinSubview(this, stack, 16, 16, 16, 16);
    // Clicks land on the card, not on its labels.
    stack->setAttribute(Qt::WA_TransparentForMouseEvents);

    setAccessibleName(QString::fromStdString(title));
    setAccessibleDescription(QString::fromStdString(detail));
    // The guarded pointer becomes null when the card is destroyed. A press that comes after that
    // skips press() and still returns true.
    QPointer<CameraHubCard> self = this;
    Accessibility::setTraits(this, {.role = QAccessible::Button,
                                    .label = [title] { return title; },
                                    .press =
                                        [self] {
                                            if (self) {
                                                self->press();
                                            }
                                            return true;
                                        }});
}

CameraHubCard::~CameraHubCard() = default;

void CameraHubCard::press() {
    onPress();
}

void CameraHubCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the 1-pixel stroke on whole pixels and keeps it inside the
    // widget: a card 200 wide gets a box from 0.5 to 199.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(SystemColor::controlBackground().resolve(this));
    painter.setPen(hovering_ ? QPen(Brand::accent().resolve(this), 1.5)
                             : QPen(SystemColor::separator().resolve(this), 1));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}

void CameraHubCard::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes the card the mouse grabber, so the release is delivered here even
    // when the pointer has left it by then. Other buttons go to the base class.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CameraHubCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        if (rect().contains(event->position().toPoint())) {
            // No member of the card is used after this call, which runs whatever has subscribed to
            // onPress.
            press();
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CameraHubCard::keyPressEvent(QKeyEvent* event) {
    // Key_Enter is the keypad's key, which Qt keeps apart from Key_Return. Other keys go to
    // QWidget, whose default leaves them for the parent widget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CameraHubCard::event(QEvent* event) {
    // paintEvent resolves its colours against this widget, so a changed appearance needs a
    // repaint. The event is handed on in either case, since QWidget::event is what calls the
    // mouse, key and paint handlers above.
    if (Appearance::affects(event) || event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        update();
    }
    return QWidget::event(event);
}

// ---- page ----

CameraHubPage::CameraHubPage(std::shared_ptr<CameraModel> model, QWidget* parent)
    : CameraPage(parent)
    , model_(std::move(model)) {
    // lifetime_ is declared last and so destroyed first, along with the Observing it owns, while
    // the members that render() uses still exist.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

void CameraHubPage::render() {
    const CameraState& state = model_->state();
    if (!CameraHubRules::needsRebuild(shown_, state)) {
        return;
    }
    // Stored before the check for a camera, so that a disconnect is remembered too: when the same
    // camera returns with the same level, the state differs from the stored one and the column is
    // built again.
    shown_ = CameraHubRules::Shown{state.camera, state.batteryLevel};
    if (!state.camera) {
        return;
    }
    const CameraDeviceSummary& camera = *state.camera;
    std::vector<QWidget*> trailing;
    if (state.batteryLevel) {
        trailing.push_back(batteryBadge(*state.batteryLevel));
    }
    QWidget* header =
        makeCameraPageHeader(CameraHubRules::title(camera), CameraHubRules::subtitle(camera), trailing);
    // The cards shown last only: those of a column replaced are told nothing more.
    cardsLifetime_ = std::make_unique<Lifetime>();
    std::vector<QWidget*> cards;
    for (const auto& entry : CameraHubRules::cards()) {
        auto* card =
            new CameraHubCard(std::string(entry.title), std::string(entry.detail), std::string(entry.symbol));
        // The route is copied into the closure. The plain `this` is bounded by cardsLifetime_,
        // which is a member of the page and ends with it.
        card->onPress.subscribe(*cardsLifetime_, [this, route = entry.route] { open(route); });
        cards.push_back(card);
    }
    showContent({header, makeCameraGrid(cards, 3)});
}

void CameraHubPage::open(const CameraRoute& route) {
    model_->setRoute(route);
}

} // namespace korvane

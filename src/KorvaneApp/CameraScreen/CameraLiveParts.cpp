/*
 * Runs the controls that show and change camera settings on the live screen. A snapshot comes in
 * through update(), is kept by the control, and decides whether the row is shown, what its value
 * reads and whether it takes clicks. A click, whether a step or a pick from the menu, is worked
 * out from the kept snapshot and leaves as a text through onChange; the control does not alter its
 * own value, which moves with the next update(). The rest paints the button, boxes and glyphs the
 * controls are made of, with colours resolved at paint time.
 */
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"

#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

// Goes through QString so that letters beyond ASCII change case as well, which a byte by byte
// conversion of UTF-8 would miss. upperCased() does the same.
std::string lowerCased(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}
std::string upperCased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

std::string matchText(const CameraValue& value) {
    // Uses the function that also writes the texts of the choices, so that the current value and
    // its choice compare equal as strings. front() relies on one text coming back for the one
    // value.
    return cameraValueTexts({value}).front();
}

// Tooltip and screen-reader label of a setting's value button.
void describeValue(CameraPlainButton* button, const std::string& title,
                   const CameraSettingSnapshot& snapshot) {
    // With choices, a title of "Shutter" gives the tip "Choose shutter"; without them the tip
    // comes from the rule for fixed settings.
    const std::string tip =
        snapshot.ability.empty() ? cameraFixedSettingTip(title) : "Choose " + lowerCased(title);
    button->setToolTip(QString::fromStdString(tip));
    // The spoken label contains the value, for example "ISO, 400" for the title ISO and the value
    // text 400, so this has to run again after each change of value.
    button->setAccessibilityLabel(title + ", " + cameraValueText(snapshot.value));
}

// The menu of a control's choices, handed back to the control while it still exists.
template <class Control>
QMenu* openChoicesOf(Control* control, const std::optional<CameraSettingSnapshot>& snapshot,
                     QWidget* anchor) {
    // Null means that no menu was opened, because there is no setting or nothing to choose from;
    // callers of openChoices() have to expect it.
    if (!snapshot || snapshot->ability.empty()) {
        return nullptr;
    }
    // The menu stays open after this function has returned, and the control may be destroyed in
    // the meantime. The pointer then turns null and the pick is dropped.
    QPointer<Control> weak(control);
    return showCameraChoiceMenu(snapshot->value, *snapshot, anchor, [weak](const std::string& text) {
        if (weak) {
            weak->onChange(text);
        }
    });
}

} // namespace

// ---- plain button ----

CameraPlainButton::CameraPlainButton(QWidget* parent)
    : QAbstractButton(parent)
    , font_(Brand::font(13, FontWeight::regular()))
    , color_(Brand::textPrimary()) {
    setCursor(Qt::ArrowCursor);
    // The keyboard can reach the button with Tab, but a click does not pull the focus away from
    // another widget.
    setFocusPolicy(Qt::TabFocus);
}

void showDisclosure(CameraPlainButton& button, bool open) {
    // Checkable must come first, since Qt ignores setChecked() on a button that is not checkable.
    // A changed state emits toggled(), and calling this again with the same state emits nothing,
    // so a toggled handler may call it without looping.
    button.setCheckable(true);
    button.setChecked(open);
    button.setImage(SymbolImage::named(open ? "chevron.down" : "chevron.right", 11, FontWeight::medium()),
                    Brand::textSecondary());
    button.setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
}

void CameraPlainButton::setTitle(const std::string& title) {
    title_ = title;
    // The base class gets the text too, though painting and measuring work from `title_`.
    setText(QString::fromStdString(title));
    // The title enters sizeHint(), so the layout has to measure again; a repaint alone would leave
    // the button at its old width.
    updateGeometry();
    QWidget::update();
}

void CameraPlainButton::setTitleFont(const Font& font) {
    font_ = font;
    updateGeometry();
    QWidget::update();
}

void CameraPlainButton::setTitleColor(const DynamicColor& color) {
    color_ = color;
    // Neither the colour here nor the alignment below enters sizeHint(), so a repaint is enough.
    QWidget::update();
}

void CameraPlainButton::setTitleAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    QWidget::update();
}

void CameraPlainButton::setImage(std::optional<Image> image, std::optional<DynamicColor> tint) {
    image_ = std::move(image);
    tint_ = std::move(tint);
    updateGeometry();
    QWidget::update();
}

void CameraPlainButton::setAccessibilityLabel(const std::string& label) {
    setAccessibleName(QString::fromStdString(label));
}

QSize CameraPlainButton::sizeHint() const {
    const QFontMetricsF metrics(font_.qfont());
    double width = title_.empty() ? 0 : metrics.horizontalAdvance(QString::fromStdString(title_));
    double height = metrics.height();
    if (image_) {
        // The gap of 4 is there only between a title and an image, and paintEvent() uses the same
        // figure.
        width += image_->size().width() + (title_.empty() ? 0 : 4);
        height = std::max(height, image_->size().height());
    }
    // paintEvent() takes 2 off each side; the fifth pixel of width is slack, so that a title at
    // its hinted size is not elided. A title 50.2 wide with an image of 11 needs 65.2, hence 66 +
    // 5 = 71, and painting has 71 - 4 - 15 = 52 for the text.
    return {static_cast<int>(std::ceil(width)) + 5, static_cast<int>(std::ceil(height)) + 4};
}

QSize CameraPlainButton::minimumSizeHint() const {
    // A layout may squeeze the button down to no width, where the title is elided, but its height
    // is kept.
    return {0, sizeHint().height()};
}

void CameraPlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.4);
    const QRectF bounds = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double imageWidth = image_ ? image_->size().width() : 0;
    const double gap = image_ && !title_.empty() ? 4 : 0;
    // Sets the image and its gap aside first, so the title is shortened before it can run into the
    // image.
    QRectF textRect = bounds.adjusted(0, 0, -(imageWidth + gap), 0);
    if (!title_.empty()) {
        painter.setFont(font_.qfont());
        painter.setPen(color_.resolve(this));
        const QFontMetricsF metrics(font_.qfont());
        // The width is negative when the button is narrower than its image, and counts as 0 then.
        const QString shown = metrics.elidedText(QString::fromStdString(title_), Qt::ElideRight,
                                                 std::max(0.0, textRect.width()));
        const double used = metrics.horizontalAdvance(shown);
        if (image_ && (alignment_ & Qt::AlignRight)) {
            // Shrinks the text to its used width against the right side, so that the image follows
            // it closely. With bounds from 2 to 102, an image of 11 and a text of 50, the text
            // runs from 37 to 87 and the image from 91 to 102.
            textRect.setLeft(textRect.right() - used);
        } else if (image_ && (alignment_ & Qt::AlignHCenter)) {
            // Centres text, gap and image as one group. With the same figures the group is 65 wide
            // around 52, so the text starts at 19.5 and the image at 73.5.
            textRect = QRectF(bounds.center().x() - (used + gap + imageWidth) / 2, bounds.top(), used,
                              bounds.height());
        }
        painter.drawText(textRect,
                         static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
        if (image_) {
            // The image is placed from the right end of this rectangle, so it must end where the
            // text does. This matters for a left-aligned title, whose rectangle still spans the
            // whole free width.
            textRect.setWidth(used);
        }
    }
    if (image_) {
        const QSizeF size = image_->size();
        // An image without a title sits in the middle of the button.
        const double x = title_.empty() ? bounds.center().x() - size.width() / 2 : textRect.right() + gap;
        const QRectF target(QPointF(x, bounds.center().y() - size.height() / 2), size);
        image_->paint(painter, target,
                      tint_ ? std::optional<QColor>(tint_->resolve(this)) : std::optional<QColor>());
    }
}

bool CameraPlainButton::event(QEvent* event) {
    if (Appearance::affects(event)) {
        // The tint and title colour are resolved in paintEvent(), so repainting picks up the new
        // appearance.
        QWidget::update();
    }
    return QAbstractButton::event(event);
}

// ---- caption, box, paper ----

Label* makeCameraCaption(const std::string& title) {
    auto* label = new Label();
    label->setAttributedText({.text = upperCased(title),
                              .font = Brand::monoFont(10, FontWeight::medium()),
                              .color = Brand::textSecondary(),
                              .kern = 0.8});
    // The capitals are for the eye; assistive technology gets the title in its own case.
    label->setAccessibilityLabel(title);
    return label;
}

CameraInsetBox::CameraInsetBox(QWidget* parent)
    : QWidget(parent) {}

void CameraInsetBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::border().resolve(this), 1));
    painter.setBrush(Brand::surfaceMuted().resolve(this));
    // Half the 1 wide pen is taken off each side, so the border lies fully inside and fills whole
    // pixels, from 0 to 1 at the left edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

bool CameraInsetBox::event(QEvent* event) {
    if (Appearance::affects(event)) {
        QWidget::update();
    }
    return QWidget::event(event);
}

CameraInspectorPaper::CameraInspectorPaper(QWidget* parent)
    : QWidget(parent) {}

void CameraInspectorPaper::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Brand::surface().resolve(this));
}

bool CameraInspectorPaper::event(QEvent* event) {
    if (Appearance::affects(event)) {
        QWidget::update();
    }
    return QWidget::event(event);
}

// ---- choice stepper ----

namespace {

// Keeps the snapshot a setting's row shows, which shows the row only with one, and puts its value
// on `value`, which takes clicks only when the camera offers choices. False without a snapshot.
bool showCameraSetting(QWidget& row, std::optional<CameraSettingSnapshot>& kept,
                       const std::optional<CameraSettingSnapshot>& snapshot, CameraPlainButton& value) {
    // Stored even when empty, so that a step or a menu asked for later finds no setting and does
    // nothing.
    kept = snapshot;
    row.setVisible(snapshot.has_value());
    if (!snapshot) {
        // The button keeps its former title here, which does not show because the row is hidden.
        // Callers must stop at false, as they go on to read the snapshot.
        return false;
    }
    value.setTitle(cameraValueText(snapshot->value));
    value.setEnabled(!snapshot->ability.empty());
    return true;
}

CameraPlainButton* makeGlyphButton(const std::string& symbol, const std::string& label) {
    auto* button = new CameraPlainButton();
    std::optional<Image> image = SymbolImage::named(symbol, 12, FontWeight::medium());
    // A symbol may be missing. The button then has no image but still carries its label and
    // tooltip.
    if (image) {
        image->setAccessibilityDescription(label);
    }
    button->setImage(std::move(image), Brand::glyph());
    button->setAccessibilityLabel(label);
    button->setToolTip(QString::fromStdString(label));
    // Two less in height than the stepper's box of 34, whose border is 1 wide at the top and at
    // the bottom.
    button->setFixedSize(34, 32);
    return button;
}

} // namespace

CameraChoiceStepper::CameraChoiceStepper(const std::string& title, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , caption_(makeCameraCaption(title))
    , minus_(makeGlyphButton("minus", "Lower " + title))
    , plus_(makeGlyphButton("plus", "Raise " + title))
    , value_(new CameraPlainButton())
    , box_(new CameraInsetBox()) {
    value_->setTitleFont(Brand::monoFont(14, FontWeight::regular()));
    // The value takes the width between the two glyph buttons, which makes that whole stretch
    // clickable.
    value_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicks go through the same methods that code can call directly. With the stepper as context,
    // the connections end when it is destroyed.
    connect(minus_, &QAbstractButton::clicked, this, [this] { lower(); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { raise(); });
    connect(value_, &QAbstractButton::clicked, this, [this] { openChoices(); });

    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(minus_, 0, Qt::AlignVCenter);
    rowLayout->addWidget(value_, 1, Qt::AlignVCenter);
    rowLayout->addWidget(plus_, 0, Qt::AlignVCenter);
    pinSubview(box_, row);
    box_->setFixedHeight(34);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption_, 0, Qt::AlignLeft);
    layout->addWidget(box_);
}

void CameraChoiceStepper::update(const std::optional<CameraSettingSnapshot>& snapshot) {
    // This method's name hides QWidget::update(), so a repaint of the stepper has to be asked for
    // by the qualified name.
    if (!showCameraSetting(*this, snapshot_, snapshot, *value_)) {
        return;
    }
    const bool choices = !snapshot->ability.empty();
    // A fixed setting loses both step buttons and shows its value alone, disabled by
    // showCameraSetting().
    minus_->setVisible(choices);
    plus_->setVisible(choices);
    const std::vector<std::string> texts = cameraValueTexts(snapshot->ability);
    const std::string current = matchText(snapshot->value);
    // step() asks for the same neighbour from the same snapshot, so an enabled button has a choice
    // to go to and a disabled one has none on its side.
    minus_->setEnabled(cameraChoiceNeighbour(current, texts, -1).has_value());
    plus_->setEnabled(cameraChoiceNeighbour(current, texts, +1).has_value());
    describeValue(value_, title_, *snapshot);
}

void CameraChoiceStepper::lower() {
    step(-1);
}

void CameraChoiceStepper::raise() {
    step(+1);
}

void CameraChoiceStepper::step(int offset) {
    if (!snapshot_) {
        return;
    }
    // Counts from the kept snapshot, not from an earlier step. Two clicks before the next update()
    // therefore ask for the same neighbour twice instead of moving two places.
    const std::optional<std::string> next =
        cameraChoiceNeighbour(matchText(snapshot_->value), cameraValueTexts(snapshot_->ability), offset);
    if (next) {
        onChange(*next);
    }
}

QMenu* CameraChoiceStepper::openChoices() {
    return openChoicesOf(this, snapshot_, value_);
}

// ---- fact row ----

CameraFactRow::CameraFactRow(const std::string& title, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , label_(new Label(title))
    , value_(new CameraPlainButton()) {
    label_->setFont(Brand::font(13, FontWeight::regular()));
    label_->setTextColor(Brand::textSecondary());
    label_->setHorizontalCompressionResistance(250);
    value_->setTitleFont(Brand::font(13, FontWeight::regular()));
    // Right alignment makes the button draw text and chevron as a group against the row's end, so
    // values of different lengths line up there.
    value_->setTitleAlignment(Qt::AlignRight);
    // The value keeps its width; the name gives way first.
    value_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(value_, &QAbstractButton::clicked, this, [this] { openChoices(); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    // Takes the spare width and so pushes the value to the far end.
    layout->addWidget(makeCameraFlexibleSpace(), 1);
    layout->addWidget(value_, 0, Qt::AlignVCenter);
}

void CameraFactRow::update(const std::optional<CameraSettingSnapshot>& snapshot) {
    if (!showCameraSetting(*this, snapshot_, snapshot, *value_)) {
        return;
    }
    const bool choices = !snapshot->ability.empty();
    if (choices) {
        value_->setImage(SymbolImage::named("chevron.up.chevron.down", 9, FontWeight::medium()),
                         Brand::textSecondary());
    } else {
        // The image outlasts an update, so a chevron from an earlier snapshot with choices has to
        // be removed.
        value_->setImage(std::nullopt);
    }
    describeValue(value_, title_, *snapshot);
}

QMenu* CameraFactRow::openChoices() {
    return openChoicesOf(this, snapshot_, value_);
}

// ---- readout ----

CameraReadout::CameraReadout(const std::string& title, QWidget* parent)
    : QWidget(parent)
    , caption_(new Label())
    , value_(new Label())
    , title_(title) {
    // The kern is 0.08 of the font size, as in makeCameraCaption(): 9.5 gives 0.76 and 10 gives
    // 0.8.
    caption_->setAttributedText({.text = upperCased(title),
                                 .font = Brand::monoFont(9.5, FontWeight::medium()),
                                 .color = Brand::textSecondary(),
                                 .kern = 0.76});
    value_->setFont(Brand::monoFont(15, FontWeight::regular()));
    value_->setTextColor(Brand::textPrimary());
    // A dash stands in until a value is set.
    value_->setText("\u2014");
    for (Label* label : {caption_, value_}) {
        // The two labels are hidden from assistive technology, and the readout itself carries the
        // title as its name.
        Accessibility::setElement(label, false);
    }
    setAccessibleName(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(caption_, 0, Qt::AlignLeft);
    layout->addWidget(value_, 0, Qt::AlignLeft);
}

// ---- choice menu ----

QMenu* showCameraChoiceMenu(const CameraValue& current, const CameraSettingSnapshot& snapshot,
                            QWidget* anchor, std::function<void(const std::string&)> choose) {
    // The menu belongs to the anchor and deletes itself after closing, so callers must not hold on
    // to the returned pointer beyond that.
    auto* menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::string currentText = matchText(current);
    QAction* positioning = nullptr;
    for (const std::string& text : cameraValueTexts(snapshot.ability)) {
        QAction* item = menu->addAction(QString::fromStdString(text));
        // The pick is read back from the data instead of the item's title, in which Qt treats an
        // ampersand as a shortcut mark.
        item->setData(QString::fromStdString(text));
        item->setCheckable(true);
        item->setChecked(text == currentText);
        // If two choices share the current text, both are ticked and the first sets the position.
        // If none matches, nothing is ticked and the menu opens plainly at the corner.
        if (item->isChecked() && !positioning) {
            positioning = item;
        }
    }
    // The handler lives with the menu and runs once, for the item picked.
    QObject::connect(menu, &QMenu::triggered, menu, [choose = std::move(choose)](QAction* item) {
        const QVariant data = item->data();
        // An empty handler is allowed; the pick then has no effect.
        if (data.typeId() == QMetaType::QString && choose) {
            choose(data.toString().toStdString());
        }
    });
    // Deletion has to wait for the event loop: Qt hides the menu before it emits triggered(), so
    // deleting it at once would lose the pick.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] { menu->deleteLater(); });
    const QPoint corner = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // popup() returns immediately, and the choice arrives later through the handler. Given an
    // action, Qt places the menu so that this item lies at the anchor's lower left corner.
    menu->popup(corner, positioning);
    if (positioning) {
        // Highlights the current choice, so that the arrow keys start from it.
        menu->setActiveAction(positioning);
    }
    return menu;
}

// ---- glyphs ----

bool drawCameraShutterGlyph(QPainter& painter, const QRectF& rect, const QColor& ink) {
    // Saving and restoring keeps the pen, brush and render hint from leaking into the caller's
    // further drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(Qt::NoBrush);
    // The inset of 1.5 is half the pen, so the ring fills the outer 3. The disc below starts 7 in,
    // leaving a gap of 4; a glyph 40 across gets a disc of 26.
    painter.drawEllipse(rect.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(rect.adjusted(7, 7, -7, -7));
    painter.restore();
    return true;
}

bool drawCameraRecordGlyph(QPainter& painter, bool recording, const QRectF& rect, const QColor& ring,
                           const QColor& red) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    const QPointF centre = rect.center();
    // A rounded square of 10 while recording, otherwise a disc 12 across. Both have fixed sizes
    // around the centre, whereas the ring follows `rect`.
    if (recording) {
        painter.drawRoundedRect(QRectF(centre.x() - 5, centre.y() - 5, 10, 10), 2, 2);
    } else {
        painter.drawEllipse(centre, 6, 6);
    }
    painter.restore();
    return true;
}

// ---- group ----

QWidget* makeCameraControlGroup(const std::string& title, const std::vector<QWidget*>& views) {
    auto* group = new QWidget();
    Label* label =
        makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::footnote), Brand::textSecondary());
    auto* flow = new CameraFlowView();
    // The flow shows what it is given; a view hidden until it has something to say stays hidden.
    std::vector<QWidget*> hidden;
    for (QWidget* view : views) {
        // isHidden() alone is also true for a new view that has not been shown yet. The attribute
        // is set once show or hide was called explicitly, so together they pick out the views
        // hidden on purpose, such as a setting's row without a snapshot.
        if (view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            hidden.push_back(view);
        }
    }
    flow->setItems(views);
    for (QWidget* view : hidden) {
        // Has to follow setItems(), which shows each item it adds. The flow gives hidden items no
        // place until they are shown again.
        view->hide();
    }
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(flow);
    return group;
}

} // namespace korvane

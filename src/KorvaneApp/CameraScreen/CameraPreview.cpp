/*
 * Decodes a camera picture, shows it in a view and stores preview bytes in a file. The view is in
 * one of three states, and each show method sets the spinner, the message and the image together
 * before it asks for a repaint. The children have no layout, so placeSubviews positions them after
 * a resize and when a picture or the message appears. Mouse clicks and accessibility presses take
 * separate paths, both held back by `canOpen`, and end in `onOpen`, where the owner takes over.
 */
#include "KorvaneApp/CameraScreen/CameraPreview.h"

#include "Imaging/ImageFile.h"
#include "KorvaneApp/Camera/CameraPreviewFiles.h"
#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PrivatePreviewFolder.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// `alpha` runs from 0, fully clear, to 1, opaque.
QColor white(double alpha) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A symbol drawn in its own fixed colour.
class TintedSymbol : public QWidget {
public:
    TintedSymbol(std::optional<Image> image, QColor tint)
        : image_(std::move(image))
        , tint_(tint) {
        // The widget is as large as its symbol. If the symbol cannot be found it still takes 26 by
        // 26, so the texts below keep their place, and nothing is painted.
        const QSizeF size = image_ ? image_->size() : QSizeF(26, 26);
        setFixedSize(size.toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        image_->paint(painter, QRectF(rect()), tint_);
    }

private:
    std::optional<Image> image_;
    QColor tint_;
};

// Returned without a parent, so the caller must adopt it; the symbol and both labels become its
// children through the layout and are deleted with it.
QWidget* makeUnavailableMessage() {
    auto* message = new QWidget();
    auto* layout = new QVBoxLayout(message);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new TintedSymbol(SymbolImage::named("photo.badge.exclamationmark", 26), white(0.7));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    Label* title = makeCameraTextLabel("Preview unavailable",
                                       Brand::textStyleFont(TextStyle::body, FontWeight::medium()),
                                       DynamicColor(QColor(Qt::white)));
    title->setAlignment(Label::Alignment::center);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    Label* detail = makeCameraTextLabel("The camera did not send a picture for this file.",
                                        Brand::textStyleFont(TextStyle::caption1), DynamicColor(white(0.7)));
    detail->setAlignment(Label::Alignment::center);
    layout->addWidget(detail, 0, Qt::AlignHCenter);
    return message;
}

} // namespace

std::optional<Bitmap> decodeCameraPicture(std::string_view bytes, int maxPixelSize) {
    // A camera's display picture, or its photo itself: none beyond the largest photo a camera takes.
    return ImageFile::orientedPicture(bytes, {.shownSize = maxPixelSize, .maxPixels = 8192ull * 8192}).bitmap;
}

CameraLargePictureView::CameraLargePictureView(QWidget* parent)
    : QWidget(parent)
    , spinner_(new SpinnerView(32, 7, 14, 2.4, 12))
    , unavailable_(makeUnavailableMessage())
    , movieBadge_(new CameraHUDBadge("Movie", QColor(0, 0, 0, 153))) {
    // The spinner is drawn for the dark picture, whatever the window's appearance.
    Appearance::set(spinner_, AppearanceName::dark);
    // Placed by hand: a layout of its own would set the view's height, which its owner sets.
    spinner_->setParent(this);
    unavailable_->setParent(this);
    movieBadge_->setParent(this);
    // Qt shows a child along with its parent unless it was hidden explicitly, so the message and
    // the spinner are hidden until a show method asks for them.
    unavailable_->hide();
    spinner_->hide();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width; hasHeightForWidth still answers no while
    // `heightShare` is 0.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Accessibility::setTraits(this, {.role = QAccessible::Button,
                                    .label = [] { return std::string("Preview photo"); },
                                    .press = [this] { return performPress(); }});
}

CameraLargePictureView::~CameraLargePictureView() = default;

void CameraLargePictureView::showLoading() {
    // The bitmap and the image made from it are dropped together, so that no image outlasts its
    // pixels. A repaint while loading therefore finds no picture.
    bitmap_.reset();
    image_ = QImage();
    unavailable_->hide();
    movieBadge_->hide();
    spinner_->show();
    // With reduced motion the spinner stays visible but does not turn.
    if (!AccessibilitySettings::reduceMotion()) {
        spinner_->start();
    }
    update();
}

void CameraLargePictureView::showPicture(Bitmap picture, bool movie) {
    spinner_->stop();
    spinner_->hide();
    unavailable_->hide();
    bitmap_ = std::make_shared<const Bitmap>(std::move(picture));
    // Made from the stored bitmap, not from the argument, whose life ends with this call. The two
    // members must be replaced as a pair.
    image_ = imageOfBitmap(*bitmap_);
    movieBadge_->setVisible(movie);
    placeSubviews();
    update();
}

void CameraLargePictureView::showUnavailable() {
    spinner_->stop();
    spinner_->hide();
    bitmap_.reset();
    image_ = QImage();
    unavailable_->show();
    placeSubviews();
    update();
}

QRectF CameraLargePictureView::pictureRect() const {
    if (image_.isNull()) {
        return {};
    }
    // Scales up as well as down and keeps the proportions: a 3000 by 2000 picture in a 600 by 600
    // view becomes 600 by 400, and centring puts its top at 100.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(QRectF(rect()).center());
    return target;
}

int CameraLargePictureView::heightForWidth(int width) const {
    // With a share of 0.5 and a minimum of 300, a width of 900 gives 450, while a width of 400
    // would give 200 and is raised to 300.
    return static_cast<int>(std::max(minimumPictureHeight, std::round(width * heightShare)));
}

QSize CameraLargePictureView::sizeHint() const {
    // A width of 0 makes no demand; the expanding policy takes what the owner's layout offers.
    return {0, static_cast<int>(minimumPictureHeight)};
}

bool CameraLargePictureView::performPress() {
    if (canOpen) {
        onOpen();
    }
    return canOpen;
}

void CameraLargePictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSubviews();
}

void CameraLargePictureView::placeSubviews() {
    const auto centred = [this](QWidget* view) {
        QSize size = view->sizeHint();
        // A view whose height depends on its width, as with wrapped text, is measured at its
        // hinted width, since its plain hint may not fit that width.
        if (view->hasHeightForWidth()) {
            size.setHeight(view->heightForWidth(size.width()));
        }
        // Cut to the view's own size, so that the offsets below never turn negative in a small
        // view. A child of 300 by 80 in 600 by 400 lands at 150, 160.
        size = size.boundedTo(this->size());
        view->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    };
    centred(spinner_);
    centred(unavailable_);
    const QSize badge = movieBadge_->sizeHint();
    // Sits 12 in from the right and bottom edges of the view, not of the fitted picture: a 60 by
    // 24 badge in 600 by 400 starts at 528, 364.
    movieBadge_->setGeometry(
        QRect(QPoint(width() - 12 - badge.width(), height() - 12 - badge.height()), badge));
}

void CameraLargePictureView::paintEvent(QPaintEvent*) {
    // Fitted anew at every size, so a resize shows the whole picture at once, unanimated.
    paintCameraPicture(this, 12, image_, pictureRect());
}

void CameraLargePictureView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a click that ends inside opens, not a drag that ends elsewhere.
    if (event->button() == Qt::LeftButton && canOpen && rect().contains(event->position().toPoint()) &&
        onOpen) {
        onOpen();
        return;
    }
    // Other buttons, releases outside and clicks while opening is not allowed get Qt's default,
    // which ignores the event so that a parent may handle it.
    QWidget::mouseReleaseEvent(event);
}

// The static object is built at the first call, not at program start, and just once even if two
// threads arrive together. Later calls reuse it and go straight to the write.
std::string writeCameraPreviewFile(std::string_view bytes) {
    // One for the whole run: the sweep of earlier runs' previews happens once.
    static CameraPreviewFiles files([] { return privatePreviewFolder("camera"); });
    return files.write(bytes);
}

} // namespace korvane

/*
 * Shows a running download as one line of text, a small meter and a Cancel button. The view holds
 * the model weakly, so it never keeps the model alive. Display goes one way, from the model's
 * transfer state through update() into the widgets, and Cancel goes the other way, through the
 * model to its card service.
 */
#include "KorvaneApp/CameraScreen/CameraTransferProgressView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>

namespace korvane {

CameraTransferProgressView::CameraTransferProgressView(std::shared_ptr<CameraModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , line_(makeCameraTextLabel("", Brand::textStyleFont(TextStyle::caption1), SystemColor::label()))
    , bar_(new CameraMeterView())
    , cancel_(new CameraButton("Cancel", std::nullopt, PillButton::Tone::secondary)) {
    line_->setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
    line_->setMaximumNumberOfLines(1);
    line_->setHorizontalCompressionResistance(250);
    bar_->setFixedSize(128, 5);
    cancel_->setControlSize(ControlSize::small);
    std::weak_ptr<CameraModel> weak = model;
    cancel_->onPress.subscribe(lifetime_, [weak] {
        if (auto model = weak.lock()) {
            // The operation captures the service rather than the model, so it holds no strong
            // reference to the model itself.
            model->perform([service = model->service()] { return service->cards().cancelDownload(); });
        }
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(line_, 1);
    layout->addWidget(bar_, 0, Qt::AlignVCenter);
    layout->addWidget(cancel_, 0, Qt::AlignVCenter);
    // The label is read from the line when asked for, so it needs no update of its own.
    Accessibility::setTraits(this,
                             {.role = QAccessible::ProgressBar, .label = [this] { return line_->text(); }});
    // Made last, once the widgets that update() touches are in place.
    lifetime_.own(std::make_unique<Observing>([this] { update(); }));
}

CameraTransferProgressView::~CameraTransferProgressView() = default;

void CameraTransferProgressView::update() {
    auto model = model_.lock();
    if (!model) {
        return;
    }
    const CameraTransferState& transfer = model->transfer();
    // Set before the early return, so that a download that ends hides the strip.
    setVisible(transfer.status == CameraTransferState::Status::running);
    if (transfer.status != CameraTransferState::Status::running) {
        return;
    }
    line_->setText(CameraPresentation::savingText(transfer));
    const std::optional<int> percent = CameraPresentation::currentFilePercent(transfer);
    // Without a known percentage the meter is hidden and only the text remains.
    bar_->setVisible(percent.has_value());
    if (percent) {
        bar_->fraction = *percent / 100.0;
        bar_->setAccessibleName(QString::number(*percent) + QStringLiteral("% of this file"));
        // Asks for the repaint that shows the new fraction; the qualified name picks QWidget's own
        // update().
        bar_->QWidget::update();
    }
}

} // namespace korvane

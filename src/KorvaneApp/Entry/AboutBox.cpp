/*
 * Builds the About window as one centred column of icon, texts, links and an OK button, and keeps
 * its icon sharp. The constructor makes the widgets, wires the clicks and lays out the column;
 * after that the window acts on events alone. Showing it or moving it to another screen paints the
 * icon again for the pixel density found there.
 */
#include "KorvaneApp/Entry/AboutBox.h"

#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int iconSize = 64;
// The texts' column: wide enough for the licence line on at most two lines.
constexpr int columnWidth = 300;

// The web site's address as a person reads it: its host.
std::string shownAddress(const std::string& address) {
    // Scheme and path are left out of the shown text. A bare name without a scheme parses as a
    // path with no host, so the whole text is shown instead of an empty link.
    const QUrl url(QString::fromStdString(address));
    const QString host = url.host();
    return host.isEmpty() ? address : host.toStdString();
}

} // namespace

std::string AboutBox::versionLine() {
    return "Version " + appVersion() + " (" + appBuildNumber() + ")";
}

std::string AboutBox::licenceLine() {
    return "The Geist and Geist Mono typefaces are used under the SIL Open Font License 1.1.";
}

// The address is used twice: the link's title reads it in the initializer list, and only then does
// the click handler in the body take it by move. Moving it earlier would leave the title empty.
AboutBox::AboutBox(std::string webSite, QWidget* parent)
    : QDialog(parent)
    , icon_(new QLabel(this))
    , name_(
          makeSingleLineLabel("Korvane", Brand::font(15, FontWeight::semibold()), SystemColor::label(), this))
    , version_(makeSingleLineLabel(versionLine(), Brand::font(11.5, FontWeight::regular()),
                                   SystemColor::secondaryLabel(), this))
    , licence_(new Label(licenceLine(), this))
    , webSite_(new LinkButton(shownAddress(webSite), this))
    , licenceLink_(new LinkButton("SIL Open Font License", this)) {
    setObjectName(QStringLiteral("KorvaneAbout"));
    setWindowTitle(QStringLiteral("About Korvane"));
    // CustomizeWindowHint switches off the default title bar hints, so the title and the close
    // button are what is asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(false);

    icon_->setFixedSize(iconSize, iconSize);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setAccessibleName(QStringLiteral("Korvane"));
    paintIcon();
    licence_->setFont(Brand::font(11, FontWeight::regular()));
    licence_->setTextColor(SystemColor::secondaryLabel());
    licence_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    licence_->setAlignment(Label::Alignment::center);
    licence_->setPreferredMaxLayoutWidth(columnWidth);
    // Wrapped text has no single natural width; fixing it lets the layout work out the label's
    // height.
    licence_->setFixedWidth(columnWidth);
    for (Label* label : {name_, version_}) {
        label->setAlignment(Label::Alignment::center);
    }

    QObject::connect(webSite_, &QAbstractButton::clicked, this,
                     [this, address = std::move(webSite)] { openLink(address, this); });
    QObject::connect(licenceLink_, &QAbstractButton::clicked, this,
                     [this] { openLink(fontLicenceURL, this); });
    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch(1);
    links->addWidget(webSite_);
    links->addWidget(licenceLink_);
    links->addStretch(1);

    // A plain button: the standard one takes a picture from the desktop's icon theme.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Return presses the default button, so the keyboard can dismiss the window.
    ok->setDefault(true);
    QObject::connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 18);
    column->setSpacing(0);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(version_, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(licence_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addLayout(links);
    column->addSpacing(20);
    column->addLayout(buttons);
    // Holds the dialog at its layout's size hint, so it follows its contents and cannot be resized
    // by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutBox::paintIcon() {
    // The size is in logical pixels and the ratio scales it: 64 at a ratio of 2 gives a picture
    // 128 pixels wide, still drawn as 64.
    icon_->setPixmap(Brand::applicationIcon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
}

bool AboutBox::event(QEvent* event) {
    // The ratio read in the constructor may not be that of the screen the window appears on, so
    // the icon is painted again here. The event still goes on to QDialog.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) {
        paintIcon();
    }
    return QDialog::event(event);
}

} // namespace korvane

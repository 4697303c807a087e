#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneUploadText/UploadEarlierPresentation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QTextEdit;

namespace korvane {

class Clock;
class ImageView;
class Label;
class PillButton;

// The rounded card of the uploads screen: fill, hairline stroke, radius and a soft shadow, each
// resolved for the light or dark appearance it is drawn in.
class UploadCardView : public SurfaceView {
public:
    explicit UploadCardView(QWidget* parent = nullptr);
    void setShadow(bool shadow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool shadow_ = false;
};

// The empty page's invitation to drop a card or a folder: a dashed outline inside the card, the
// folder on a tinted square, what it takes, a hint and the formats. Read as one element. The
// window's drop view takes the drop.
class UploadDropZoneView : public UploadCardView {
public:
    explicit UploadDropZoneView(QWidget* parent = nullptr);
    Label* title() const { return title_; }
    Label* hint() const { return hint_; }
    UploadCardView* tile() const { return tile_; }
    const std::vector<UploadCardView*>& chips() const { return chips_; }
    // The dashed outline, in the view's coordinates.
    QPainterPath outlinePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UploadCardView* tile_;
    Label* title_;
    Label* hint_;
    std::vector<UploadCardView*> chips_;
};

// Shown while added files are checked and none can be listed yet; read as one element.
class UploadCheckingCardView : public UploadCardView {
public:
    explicit UploadCheckingCardView(QWidget* parent = nullptr);
};

// The short notice over the bottom of the screen: shown for six seconds on the injected clock,
// announced once per notice.
class UploadNoticeView : public QWidget {
public:
    explicit UploadNoticeView(Clock& clock, QWidget* parent = nullptr);
    Event<> onDismiss;
    void show(const std::optional<UploadPage::Notice>& notice);
    Label* text() const { return text_; }
    QAbstractButton* dismissButton() const { return dismiss_; }
    static constexpr int maxWidth = 480;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Clock& clock_;
    UploadScreenRules::NoticeTimer rule_;
    Label* text_;
    QAbstractButton* dismiss_;
    Task<void> timer_;
    Lifetime lifetime_;
};

// The most recent earlier upload in one clickable row below the list of this upload.
class UploadEarlierStrip : public QWidget {
public:
    explicit UploadEarlierStrip(QWidget* parent = nullptr);
    Event<> onOpen;
    void show(const std::vector<UploadHistoryGroup>& groups);
    const std::optional<UploadPresenter::EarlierPresentation>& shown() const { return shown_; }
    QAbstractButton* row() const { return row_; }
    Label* rowSummary() const { return rowSummary_; }

private:
    std::optional<UploadPresenter::EarlierPresentation> shown_;
    QAbstractButton* row_;
    Label* rowTitle_;
    Label* rowSummary_;
    Label* outcome_;
    ImageView* outcomeIcon_;
};

// The details text of the page, word for word, to copy for support. Opened with `open()`.
class UploadDetailsSheet : public QDialog {
public:
    UploadDetailsSheet(std::string heading, std::string text, std::function<bool(std::string)> copy,
                       std::function<void()> onCopyFailed, QWidget* parent);
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* doneButton() const { return doneButton_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::function<bool(std::string)> copy_;
    std::function<void()> onCopyFailed_;
    QPushButton* copyButton_;
    QPushButton* doneButton_;
};

} // namespace korvane

#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/AssistantScreen/TobrinBlockView.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneAppCore/assistant/ChatPictureCard.h"

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QVariantAnimation;
class QVBoxLayout;

namespace korvane {

class HTTPClient;
class Label;
class Observing;
class RemoteImageView;
class SpinnerView;
class SurfaceView;
class TobrinActionPill;
class TobrinClickableView;
class TobrinCompareSwitch;
class TobrinFlowView;
class TobrinGlassButton;
class TobrinMenuItem;

// The picture of a card as a remote image view draws it: the address when it is a web picture
// (a tool's output may name a local file), the turn within 0 … 359 and the stored sides' aspect
// (unturned).
RemoteImageSource tobrinPictureSource(const ChatEntityPresentation::ImageSource& image);

// Saving a finished picture to a file of the user's choice.
struct TobrinPictureDownload {
    // The suggested file name: the card's stem, a full stop and the address's extension ("jpg"
    // without one).
    static std::string fileName(const ChatPictureCard::Result& result);
    // Only web pictures are saved: the address of a tool's output may name anything.
    static bool isFetchable(const std::string& url);
    // The most a picture's download writes: far above any picture a tool makes (tens of
    // megabytes at the most).
    static constexpr std::uint64_t maximumSize = 256ull * 1024 * 1024;
    // Fetches the picture into a hidden file beside the target and puts it in place once it
    // arrived whole; true on success. The file is held to the maximum and to the folder's free
    // space (an answer announced as longer fails before a byte is written); a failed, cut or
    // cancelled fetch leaves no file behind.
    static Async<bool> save(HTTPClient& client, std::string url, std::filesystem::path target);
};

// The card of a picture being made or edited: the stage the picture will take (an edit's photo
// blurred behind it), a moving line and what is happening.
class TobrinPicturePendingView : public QWidget {
public:
    explicit TobrinPicturePendingView(const ChatPictureCard::Pending& pending, QWidget* parent = nullptr);
    ~TobrinPicturePendingView() override;

    QWidget* stage() const { return stage_; }
    RemoteImageView* sourcePicture() const { return source_; }
    SurfaceView* bar() const { return bar_; }
    SpinnerView* spinner() const { return spinner_; }
    bool isPulsing() const { return pulsing_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pulse();

    QWidget* stage_;
    RemoteImageView* source_ = nullptr;
    SurfaceView* bar_;
    SpinnerView* spinner_;
    bool pulsing_ = false;
    std::unique_ptr<QVariantAnimation> animation_;
};

// The card of a picture that was not made, with "Try again" while the conversation can take it.
class TobrinPictureFailureView : public QWidget {
public:
    TobrinPictureFailureView(const ChatPictureCard::Failure& failure, std::string messageID, TobrinHost* host,
                             QWidget* parent = nullptr);
    ~TobrinPictureFailureView() override;

    TobrinActionPill* retry() const { return retry_; }
    SurfaceView* surface() const { return surface_; }
    void retryPressed();

private:
    std::string messageID_;
    TobrinHostRef host_;
    SurfaceView* surface_;
    TobrinActionPill* retry_ = nullptr;
    std::unique_ptr<Observing> observing_;
};

// The card of a finished picture: its stage (shaped by the picture), the compare switch of an
// edit, its title, model and actions, and the download notice.
class TobrinPictureResultView : public QWidget {
public:
    static constexpr int measureSize = 512;

    // The picture loads through the pipeline and saves through the client, the shared ones
    // unless given.
    TobrinPictureResultView(const ChatPictureCard::Result& result, TobrinHost* host,
                            QWidget* parent = nullptr, HTTPClient* client = nullptr,
                            RemoteImagePipeline* pipeline = nullptr);
    ~TobrinPictureResultView() override;

    const ChatPictureCard::Result& result() const { return result_; }
    ChatPictureCard::Showing showing() const { return showing_; }
    void setShowing(ChatPictureCard::Showing showing);
    // The picture's aspect: from its stored sides and turn, else as measured, else none.
    std::optional<double> aspect(const ChatEntityPresentation::ImageSource& image) const;
    // Measurements started so far (each picture of unknown size at most once).
    int measurements() const { return measurements_; }
    // Whether a measurement started has not ended yet (measured, refused or failed).
    bool measuring() const { return measuring_ > 0; }

    TobrinClickableView* stage() const { return stage_; }
    RemoteImageView* picture() const { return picture_; }
    TobrinCompareSwitch* compare() const { return compare_; }
    TobrinActionPill* keep() const { return keep_; }
    TobrinActionPill* downloadButton() const { return download_; }
    TobrinActionPill* shareButton() const { return share_; }
    TobrinActionPill* openButton() const { return open_; }
    TobrinGlassButton* fullScreenButton() const { return fullScreen_; }
    Label* notice() const { return notice_; }
    QFileDialog* saveDialog() const;
    bool isSaving() const;

    void keepPressed();
    void downloadPressed();
    // Copy Link and Open in Browser, for the edited picture.
    std::vector<TobrinMenuItem*> shareItems(QObject* parent);
    void sharePressed();
    void openPressed();
    // Shows the picture on show in the lightbox over the card's window, one there at most.
    void openFullScreen();
    std::vector<TobrinMenuItem*> stageMenuItems(QObject* parent);

private:
    void addCompareSwitch();
    QVBoxLayout* makeTitles();
    void makeActions();
    void observeAttachment();
    void apply();
    void updateStageShape();
    void fitActions();
    void measureIfNeeded(const ChatEntityPresentation::ImageSource& image);
    void saveChosen(const QString& path);
    void showNotice(bool failed);

    ChatPictureCard::Result result_;
    TobrinHostRef host_;
    HTTPClient* client_;
    RemoteImagePipeline* pipeline_;
    ChatPictureCard::Showing showing_ = ChatPictureCard::Showing::edited;
    std::map<std::string, double> measured_;
    int measurements_ = 0;
    int measuring_ = 0;
    TobrinClickableView* stage_;
    RemoteImageView* picture_;
    TobrinGlassButton* fullScreen_;
    TobrinCompareSwitch* compare_ = nullptr;
    TobrinActionPill* keep_ = nullptr;
    TobrinActionPill* download_;
    TobrinActionPill* share_;
    TobrinActionPill* open_ = nullptr;
    Label* notice_;
    TobrinFlowView* actions_ = nullptr;
    QPointer<QFileDialog> dialog_;
    std::optional<TaskHandle> saving_;
    std::unique_ptr<Observing> observing_;
    Lifetime lifetime_;
};

// A picture tool call of a reply: the pending, finished or failed card of its latest state.
class TobrinPictureBlockView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinPictureBlockView(TobrinHost* host, QWidget* parent = nullptr);
    ~TobrinPictureBlockView() override;

    void setBlock(const TobrinReplyBlock& block) override;
    // While its save panel is open or the picture is being saved.
    bool isBusy() const override;
    const std::optional<ChatPictureCard>& shown() const { return shown_; }
    QWidget* content() const { return content_; }

private:
    void render();

    TobrinHostRef host_;
    std::optional<AssistantToolPart> tool_;
    std::string messageID_;
    std::optional<ChatPictureCard> shown_;
    QWidget* content_ = nullptr;
    std::unique_ptr<Observing> observing_;
};

} // namespace korvane

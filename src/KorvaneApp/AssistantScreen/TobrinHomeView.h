#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/Assistant/TobrinHome.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneCore/assistant/PhotoEntity.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace korvane {

class Label;
class PageDocumentView;
class RemoteImageView;
class SurfaceView;
class TobrinStore;

// A suggested prompt on the home: its picture or symbol, title and subtitle.
class TobrinSuggestionCard : public TobrinClickableView {
public:
    TobrinSuggestionCard(TobrinSuggestion suggestion, std::function<void()> onClick,
                         QWidget* parent = nullptr);

    const TobrinSuggestion& suggestion() const { return suggestion_; }
    SurfaceView* surface() const { return surface_; }
    // The picture when the suggestion has one; none when it shows its symbol.
    RemoteImageView* picture() const { return picture_; }
    Label* title() const { return title_; }
    Label* subtitle() const { return subtitle_; }

private:
    TobrinSuggestion suggestion_;
    SurfaceView* surface_;
    RemoteImageView* picture_ = nullptr;
    Label* title_;
    Label* subtitle_;
};

// One of the home's recent photos: a click opens it, a press moved more than a few points drags
// its reference into the composer instead.
class TobrinPhotoTile : public TobrinClickableView {
public:
    explicit TobrinPhotoTile(PhotoEntity photo, QWidget* parent = nullptr);

    const PhotoEntity& photo() const { return photo_; }
    RemoteImageView* image() const { return image_; }
    // How the drag starts; the application's drag unless a test replaces it.
    std::function<void(const AssistantContextRefData&, QWidget*)> beginDrag;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PhotoEntity photo_;
    RemoteImageView* image_;
    std::optional<QPoint> downAt_; // where a press in progress began, in window coordinates
};

// What the chat pane shows before the first message of a chat: the greeting, the composer's place,
// four suggestions, the newest photos and the disclaimer, in a centred column that scrolls.
class TobrinHomeView : public QWidget {
public:
    TobrinHomeView(TobrinHostRef host, TobrinStore& store, QWidget* parent = nullptr);
    ~TobrinHomeView() override;

    // Empty holders the chat pane fills with its composer and the home's notices.
    QWidget* composerSlot() const { return composerSlot_; }
    QWidget* noticeSlot() const { return noticeSlot_; }
    // A photo tile was clicked.
    Event<const PhotoEntity&> onOpenPhoto;

    // Sends the suggestion's prompt (with its reference) as the first message, when the session
    // can take one.
    void choose(const TobrinSuggestion& suggestion);

    QScrollArea* scroll() const { return scroll_; }
    QWidget* column() const { return column_; }
    TobrinColumn* suggestionsColumn() const { return suggestions_; }
    QWidget* uploadedHeader() const { return uploadedHeader_; }
    QWidget* uploaded() const { return uploaded_; }
    Label* title() const { return title_; }
    std::vector<TobrinSuggestionCard*> suggestionCards() const;
    std::vector<TobrinPhotoTile*> photoTiles() const;
    const std::vector<TobrinSuggestion>& shownSuggestions() const { return shownSuggestions_; }
    const std::vector<PhotoEntity>& shownPhotos() const { return shownPhotos_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addUploadedHeading();
    void setUpScroll();
    QWidget* makeGreeting();
    void layOutColumn(QWidget* header, QWidget* disclaimer);
    void layOutPage();
    void refresh();
    void buildSuggestions();
    void buildPhotos();
    // Sizes the column for the visible width and spaces its visible members.
    void place();

    TobrinHostRef host_;
    TobrinStore& store_;
    QScrollArea* scroll_;
    PageDocumentView* document_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    // The column's members in order, each with the room it keeps after itself.
    std::vector<std::pair<QWidget*, QSpacerItem*>> members_;
    std::vector<int> roomAfter_;
    QWidget* composerSlot_;
    QWidget* noticeSlot_;
    TobrinColumn* suggestions_;
    QWidget* uploadedHeader_;
    QWidget* uploaded_;
    QHBoxLayout* uploadedRow_;
    Label* title_ = nullptr;
    std::vector<TobrinSuggestion> shownSuggestions_;
    std::vector<PhotoEntity> shownPhotos_;
    std::optional<Observing> observing_;
};

} // namespace korvane

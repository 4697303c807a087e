#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Profile/ProfilePickerModels.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/RecyclingGrid.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace korvane {

class Label;
class PillButton;
class RemoteImageView;

// One library photo to choose: its picture, square, over its file name. A click released inside
// it, Space, Return or keypad Enter when it has the keyboard, or the accessibility press tell
// `onPress`. GUI thread only.
class PickerPhotoButton : public SurfaceView {
public:
    explicit PickerPhotoButton(QWidget* parent = nullptr);

    Event<> onPress;

    void configure(const PhotoSummary& photo);
    // The photo configured last.
    std::int64_t photoId() const { return photoId_; }
    RemoteImageView* image() const { return image_; }
    Label* name() const { return name_; }
    const std::string& accessibilityText() const { return accessibility_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RemoteImageView* image_;
    Label* name_;
    std::string accessibility_;
    std::int64_t photoId_ = 0;
};

// The chooser step of the picker: Upload from computer, the library's search and its photos in
// three columns on the one recycling grid, growing up to 320 points and then scrolling, with
// Load more as the only way to page. A photo chosen is prepared by the picker model; meanwhile
// the photos are dimmed and take no clicks. GUI thread only.
class PickerChooserView : public QWidget, private RecyclingGrid::Model {
public:
    explicit PickerChooserView(std::shared_ptr<ProfileImagePickerModel> model, QWidget* parent = nullptr);

    Event<> onUploadFromComputer;

    void render();

    const std::shared_ptr<ProfileImagePickerModel>& model() const { return model_; }
    PillButton* uploadButton() const { return uploadButton_; }
    QLineEdit* searchField() const { return search_; }
    Label* errorLabel() const { return errorLabel_; }
    Label* preparingLabel() const { return preparing_; }
    Label* loadingLabel() const { return loading_; }
    QWidget* failure() const { return failure_; }
    PillButton* retryButton() const { return retry_; }
    RecyclingGrid* grid() const { return grid_; }
    Label* emptyLabel() const { return emptyLabel_; }
    PillButton* loadMoreButton() const { return loadMore_; }
    const std::vector<PhotoSummary>& photos() const { return photos_; }
    // The tile of a photo in view, or none.
    PickerPhotoButton* tileAt(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int itemCount() const override { return int(photos_.size()); }
    QString keyOfItem(int item) const override;
    RecyclingGrid::Layout layoutForWidth(int viewportWidth) const override;
    QWidget* makeCell() override;
    void configureCell(QWidget* cell, int item) override;
    QString accessibleText(int item) const override;
    void dim(PickerPhotoButton* tile, bool preparing) const;

    std::shared_ptr<ProfileImagePickerModel> model_;
    PillButton* uploadButton_;
    QLineEdit* search_;
    Label* errorLabel_;
    Label* preparing_;
    Label* loading_;
    QWidget* failure_;
    PillButton* retry_;
    RecyclingGrid* grid_;
    Label* emptyLabel_;
    PillButton* loadMore_;
    std::vector<PhotoSummary> photos_;
    std::string shownError_;
    bool dimmed_ = false;
    Lifetime lifetime_;
};

} // namespace korvane

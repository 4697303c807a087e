#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Profile/ProfileImaging.h"
#include "KorvaneApp/Profile/ProfileModels.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The image chosen for a new avatar or banner: a file of this computer, read and decoded by the
// crop editor, or a cloud photo already fetched and turned upright. Each source made has an
// identity of its own, so the same file chosen twice is two sources.
class ProfilePickerSource {
public:
    enum class Kind { file, image };

    static ProfilePickerSource ofFile(std::string path);
    static ProfilePickerSource ofImage(Bitmap image);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::shared_ptr<const Bitmap>& image() const { return image_; }
    std::uint64_t identity() const { return identity_; }

    bool operator==(const ProfilePickerSource& other) const { return identity_ == other.identity_; }

private:
    ProfilePickerSource(Kind kind, std::string path, std::shared_ptr<const Bitmap> image);

    Kind kind_;
    std::string path_;
    std::shared_ptr<const Bitmap> image_;
    std::uint64_t identity_;
};

// The first step of changing the avatar or the banner: choosing a cloud photo (fetched and
// decoded through `prepareSource`) or a file, and the upload of the finished crop. Only the newest
// choice lands, and nothing lands once the picker is closed. GUI thread only.
class ProfileImagePickerModel : public std::enable_shared_from_this<ProfileImagePickerModel> {
public:
    using PrepareSource = std::function<Async<Bitmap>(std::int64_t photoID)>;
    using Upload = std::function<Async<void>(std::string jpeg)>;

    static std::shared_ptr<ProfileImagePickerModel> make(ProfileImageKind kind, std::string accountID,
                                                         std::shared_ptr<ProfileLibraryModel> library,
                                                         PrepareSource prepareSource, Upload upload);

    ProfileImageKind kind() const { return kind_; }
    const std::string& accountID() const { return accountID_; }
    const std::shared_ptr<ProfileLibraryModel>& library() const { return library_; }

    const std::optional<ProfilePickerSource>& source() const { return source_.get(); }
    // Every write tells the observers.
    void setSource(std::optional<ProfilePickerSource> source) { source_.set(std::move(source)); }
    bool preparing() const { return preparing_.get(); }
    bool busy() const { return busy_.get(); }
    const std::string& error() const { return error_.get(); }
    bool closed() const { return closed_.get(); }
    void setClosed(bool closed) { closed_.set(closed); }
    std::int64_t request() const { return request_; }
    // Makes every choice and upload still in flight land nowhere.
    void supersede() { ++request_; }

    // Fetches and decodes the cloud photo as the source.
    Task<void> choosePhoto(std::int64_t id);
    // Takes the file as the source when its type (a type identifier) and size pass the file check.
    void chooseFile(std::string path, std::optional<std::string> contentType,
                    std::optional<std::uint64_t> fileSize);
    // Uploads the crop; true when it finished for the current choice of an open picker. False at
    // once while another upload runs or after closing.
    Async<bool> uploadCrop(std::string jpeg);

private:
    ProfileImagePickerModel(ProfileImageKind kind, std::string accountID,
                            std::shared_ptr<ProfileLibraryModel> library, PrepareSource prepareSource,
                            Upload upload);

    ProfileImageKind kind_;
    std::string accountID_;
    std::shared_ptr<ProfileLibraryModel> library_;
    Observable<std::optional<ProfilePickerSource>, Tell::always> source_;
    Observable<bool> preparing_{false};
    Observable<bool> busy_{false};
    Observable<std::string> error_;
    Observable<bool> closed_{false};
    std::int64_t request_ = 0;
    PrepareSource prepareSource_;
    Upload upload_;
    Lifetime lifetime_;
};

// The second step: the upright working picture, the crop on it, the user's quarter turns and the
// export of the crop to JPEG, handed to `save`. Decoding, turning and export run on the worker
// pool; only the newest preparation lands, and one save runs at a time. GUI thread only.
class CropEditorModel : public std::enable_shared_from_this<CropEditorModel> {
public:
    using Save = std::function<Async<void>(std::string jpeg)>;
    using Working = std::shared_ptr<const ProfileImaging::Working>;

    static std::shared_ptr<CropEditorModel> make(ProfileImageKind kind, ProfilePickerSource source,
                                                 Save save);

    ProfileImageKind kind() const { return kind_; }
    const ProfilePickerSource& source() const { return source_; }
    const CropPosition& position() const { return position_.get(); }
    int rotation() const { return rotation_.get(); }
    // Every write tells the observers.
    const Working& working() const { return working_.get(); }
    bool preparing() const { return preparing_.get(); }
    bool exporting() const { return exporting_.get(); }
    const std::string& error() const { return error_.get(); }
    bool busy() const { return busy_.get(); }
    // Set by the editor's owner while the picker uploads: the editor is locked meanwhile.
    void setBusy(bool busy) { busy_.set(busy); }

    // Busy, preparing or exporting: every operation but `prepare` does nothing meanwhile.
    bool isWorking() const;

    // Makes the working pictures for the current rotation.
    Task<void> prepare();
    // Rounded to hundredths, then kept within 1 to 5 for the zoom and 0 to 1 for the others.
    void setValue(double value, CropAxis axis);
    // Moves the crop so the picture follows a drag of (dx, dy) points (y grows downward) begun at
    // `start` on a display of the crop `canvasWidth` points wide.
    void drag(CropPosition start, double dx, double dy, double canvasWidth);
    // A quarter turn clockwise, the crop centred again.
    std::optional<Task<void>> rotate();
    // No turn and the crop centred; prepares again only when there was a turn.
    std::optional<Task<void>> reset();
    // Exports the crop and hands it to `save`; none while working, without a picture or while a
    // save runs.
    std::optional<Task<void>> saveCrop();

private:
    CropEditorModel(ProfileImageKind kind, ProfilePickerSource source, Save save);

    ProfileImageKind kind_;
    Observable<CropPosition> position_;
    Observable<int> rotation_{0};
    Observable<Working, Tell::always> working_;
    Observable<bool> preparing_{true};
    Observable<bool> exporting_{false};
    Observable<std::string> error_;
    Observable<bool> busy_{false};
    ProfilePickerSource source_;
    // The rotation the working picture is turned by.
    int workingRotation_ = 0;
    std::int64_t generation_ = 0;
    bool running_ = false;
    Save save_;
    Lifetime lifetime_;
};

} // namespace korvane

/*
 * Carries a profile picture from choice to upload. `ProfileImagePickerModel` turns a library photo
 * or a file into a `ProfilePickerSource`, and `CropEditorModel` prepares that source, tracks the
 * crop window and exports it. Decoding, turning and export run on the worker pool, and the waiting
 * coroutines then update the observable state. The counters `request_` and `generation_` mark the
 * latest choice or preparation, so that a late answer is dropped. A picture must have been
 * prepared before dragging or saving has any effect.
 */
#include "KorvaneApp/Profile/ProfilePickerModels.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"

#include <atomic>
#include <cmath>

namespace korvane {

namespace {

// Numbers start at 1 and are not repeated while the program runs, so choosing the same path twice
// gives two distinct sources.
std::uint64_t nextIdentity() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// For example 1.237 becomes 1.24.
double roundedToHundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

} // namespace

// A source carries either a path or an image: `ofFile` leaves the image null and `ofImage` leaves
// the path empty, and `kind_` tells which one to read.
ProfilePickerSource::ProfilePickerSource(Kind kind, std::string path, std::shared_ptr<const Bitmap> image)
    : kind_(kind)
    , path_(std::move(path))
    , image_(std::move(image))
    , identity_(nextIdentity()) {}

ProfilePickerSource ProfilePickerSource::ofFile(std::string path) {
    return ProfilePickerSource(Kind::file, std::move(path), nullptr);
}

ProfilePickerSource ProfilePickerSource::ofImage(Bitmap image) {
    return ProfilePickerSource(Kind::image, {}, std::make_shared<const Bitmap>(std::move(image)));
}

std::shared_ptr<ProfileImagePickerModel>
ProfileImagePickerModel::make(ProfileImageKind kind, std::string accountID,
                              std::shared_ptr<ProfileLibraryModel> library, PrepareSource prepareSource,
                              Upload upload) {
    return std::shared_ptr<ProfileImagePickerModel>(new ProfileImagePickerModel(
        kind, std::move(accountID), std::move(library), std::move(prepareSource), std::move(upload)));
}

ProfileImagePickerModel::ProfileImagePickerModel(ProfileImageKind kind, std::string accountID,
                                                 std::shared_ptr<ProfileLibraryModel> library,
                                                 PrepareSource prepareSource, Upload upload)
    : kind_(kind)
    , accountID_(std::move(accountID))
    , library_(std::move(library))
    , prepareSource_(std::move(prepareSource))
    , upload_(std::move(upload)) {}

Task<void> ProfileImagePickerModel::choosePhoto(std::int64_t id) {
    // Outdates any earlier choice. Its task is not cancelled here; it finds the number changed
    // when it resumes and stops.
    const std::int64_t request = ++request_;
    preparing_.set(true);
    error_.set("");
    PrepareSource prepare = prepareSource_;
    return lifetime_.spawn([this, prepare, id, request]() -> Async<void> {
        std::optional<Bitmap> image;
        std::exception_ptr failure;
        try {
            image = co_await prepare(id);
        } catch (...) {
            // Told below; called off, the choice ends there without touching the model.
            failure = std::current_exception();
        }
        // Cancellation is tested first because the model may be gone by then, and `request_` must
        // not be read through a dead `this`. After a newer choice, `preparing_` and `error_`
        // belong to that choice.
        if (isCancelled() || request_ != request) {
            co_return;
        }
        // A picture that arrives after closing is dropped without an error, as there is no failure
        // to tell.
        if (image && !closed_.get()) {
            source_.set(ProfilePickerSource::ofImage(std::move(*image)));
        } else if (failure) {
            error_.set(describeError(failure, "Unable to prepare photo"));
        }
        preparing_.set(false);
    });
}

void ProfileImagePickerModel::chooseFile(std::string path, std::optional<std::string> contentType,
                                         std::optional<std::uint64_t> fileSize) {
    try {
        // An unknown size passes this check; `ProfileImaging::decodeFile` checks the type and size
        // again from the file itself.
        ProfileImaging::validateFile(contentType, fileSize);
    } catch (...) {
        error_.set(describeError(std::current_exception(), "Choose a JPEG, PNG, or WebP image"));
        // A refused file leaves `request_` alone, so the current source stays and a photo in
        // preparation still arrives.
        return;
    }
    // Overtakes a photo in preparation. That task will now return without clearing `preparing_`,
    // so it has to be cleared here.
    ++request_;
    preparing_.set(false);
    error_.set("");
    source_.set(ProfilePickerSource::ofFile(std::move(path)));
}

// True only when the upload finished and the picker is still open on the same choice. False does
// not mean that nothing was sent: if `request_` was 3 at the start and a new file made it 4, the
// crop was uploaded and the answer is still false. A failed upload is thrown to the caller.
Async<bool> ProfileImagePickerModel::uploadCrop(std::string jpeg) {
    if (busy_.get() || closed_.get()) {
        co_return false;
    }
    // Keeps the model alive across the upload, since the lines after it write its members.
    auto self = shared_from_this();
    busy_.set(true);
    const std::int64_t request = request_;
    try {
        co_await upload_(std::move(jpeg));
    } catch (...) {
        // Cleared on this path too, or every later call would be turned away as busy.
        busy_.set(false);
        throw;
    }
    busy_.set(false);
    co_return !closed_.get() && request_ == request;
}

std::shared_ptr<CropEditorModel> CropEditorModel::make(ProfileImageKind kind, ProfilePickerSource source,
                                                       Save save) {
    return std::shared_ptr<CropEditorModel>(new CropEditorModel(kind, std::move(source), std::move(save)));
}

CropEditorModel::CropEditorModel(ProfileImageKind kind, ProfilePickerSource source, Save save)
    : kind_(kind)
    , source_(std::move(source))
    , save_(std::move(save)) {}

// The one gate for the editor: moving, turning, resetting and saving all do nothing while it is
// true.
bool CropEditorModel::isWorking() const {
    return busy_.get() || preparing_.get() || exporting_.get();
}

// Reads `rotation_` as the target, so `rotate` and `reset` set it, and raise `preparing_`, before
// they call this. It does not check `isWorking` itself.
Task<void> CropEditorModel::prepare() {
    const std::int64_t generation = ++generation_;
    const int rotation = rotation_.get();
    // A turn is made from the picture in the editor: quarter turns lose nothing, and the editor
    // keeps one whole picture, not a second one as it came.
    const Working current = working_.get();
    // `workingRotation_` is the turn already in the pixels of `working_`, and the task adds only
    // the difference. Before the first preparation there is none, so it counts from 0.
    const int from = current ? workingRotation_ : 0;
    std::shared_ptr<const Bitmap> image;
    if (!current && source_.kind() == ProfilePickerSource::Kind::image) {
        image = source_.image();
    }
    const std::string path = source_.path();
    return lifetime_.spawn([this, generation, rotation, from, current, image, path]() -> Async<void> {
        Working prepared;
        std::exception_ptr failure;
        try {
            prepared = co_await WorkerPool::shared().run([current, image, path, rotation, from] {
                // The editor's own picture comes first, then an image in memory, then the file.
                // Going from 270 back to 0 asks for -270, which `upright` takes as 90 clockwise.
                Bitmap full = current ? ProfileImaging::upright(current->full, rotation - from)
                              : image ? ProfileImaging::upright(*image, rotation)
                                      : ProfileImaging::upright(ProfileImaging::decodeFile(path), rotation);
                Bitmap shown = ProfileImaging::preview(full, 2048);
                return std::make_shared<const ProfileImaging::Working>(
                    ProfileImaging::Working{std::move(full), std::move(shown)});
            });
        } catch (...) {
            // Told below; called off, the preparation ends there without touching the model.
            failure = std::current_exception();
        }
        // As in `choosePhoto`, cancellation comes first, before any member is read.
        if (isCancelled() || generation_ != generation) {
            co_return;
        }
        if (prepared) {
            // Changes together with `working_`. After a failed turn from 0 to 90 both stay as they
            // were, so the next turn to 180 correctly starts from 0.
            workingRotation_ = rotation;
            working_.set(prepared);
            error_.set("");
        } else {
            error_.set("Error: " + describeError(failure, "This image could not be decoded"));
        }
        // Also after a failure; otherwise `isWorking` would keep the editor locked.
        preparing_.set(false);
    });
}

void CropEditorModel::setValue(double value, CropAxis axis) {
    if (isWorking()) {
        return;
    }
    const double rounded = roundedToHundredths(value);
    CropPosition position = position_.get();
    switch (axis) {
    case CropAxis::zoom:
        position.zoom = std::clamp(rounded, 1.0, 5.0);
        break;
    case CropAxis::horizontal:
        position.x = std::clamp(rounded, 0.0, 1.0);
        break;
    case CropAxis::vertical:
        position.y = std::clamp(rounded, 0.0, 1.0);
        break;
    }
    position_.set(position);
}

// `dx` and `dy` are counted from where the drag began, with `start` the position then, so repeated
// calls do not add up. Take an avatar from a 4000 × 3000 picture at zoom 1 on a canvas 300 wide:
// the crop is 3000 wide, one point is 10 pixels, and 1000 pixels are free sideways. Dragging 20
// points right moves x from 0.5 to 0.3, because the picture follows the hand and the window goes
// the other way.
void CropEditorModel::drag(CropPosition start, double dx, double dy, double canvasWidth) {
    const Working& working = working_.get();
    if (!working || isWorking()) {
        return;
    }
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(canvasWidth > 0)) {
        position_.set(start);
        return;
    }
    const double width = working->full.width;
    const double height = working->full.height;
    // Only the crop's size is used, and that does not depend on x and y, so zeros will do.
    const CropGeometry crop = ProfileImaging::cropGeometry(kind_, width, height, 0, 0, start.zoom);
    const double pixelsPerPoint = crop.width / canvasWidth;
    CropPosition moved = start;
    moved.x = std::clamp(start.x - dx * pixelsPerPoint / std::max(width - crop.width, 1.0), 0.0, 1.0);
    // With no free space the divisor would be 0, so it is at least 1. The value of y then has no
    // effect, since the free height it multiplies is 0.
    moved.y = std::clamp(start.y - dy * pixelsPerPoint / std::max(height - crop.height, 1.0), 0.0, 1.0);
    position_.set(moved);
}

std::optional<Task<void>> CropEditorModel::rotate() {
    if (isWorking()) {
        return std::nullopt;
    }
    // Raised before the task exists, so a second click cannot slip in before the work begins.
    preparing_.set(true);
    rotation_.set((rotation_.get() + 90) % 360);
    position_.set(CropPosition{});
    return prepare();
}

// A task comes back only when a turn has to be undone. None means either that the editor was
// working or that the reset was complete at once.
std::optional<Task<void>> CropEditorModel::reset() {
    if (isWorking()) {
        return std::nullopt;
    }
    const bool turned = rotation_.get() != 0;
    if (turned) {
        preparing_.set(true);
        rotation_.set(0);
    }
    position_.set(CropPosition{});
    if (turned) {
        return prepare();
    }
    return std::nullopt;
}

std::optional<Task<void>> CropEditorModel::saveCrop() {
    const Working working = working_.get();
    if (!working || isWorking() || running_) {
        return std::nullopt;
    }
    running_ = true;
    exporting_.set(true);
    error_.set("");
    // The crop is fixed at this moment; the task works on copies of the position and a shared hold
    // on the picture.
    const CropPosition position = position_.get();
    const ProfileImageKind kind = kind_;
    std::weak_ptr<CropEditorModel> weak = weak_from_this();
    Save save = save_;
    // Spawned on the GUI executor and not through `lifetime_`, so closing the editor does not
    // cancel a save that has begun.
    return spawn(GuiThread::executor(), [weak, working, position, kind, save]() -> Async<void> {
        std::exception_ptr failure;
        try {
            std::string jpeg = co_await WorkerPool::shared().run([working, position, kind] {
                return ProfileImaging::exportJPEG(working->full, kind, position.x, position.y, position.zoom);
            });
            // With the editor gone during export, the crop is not handed to `save`.
            if (weak.expired()) {
                co_return;
            }
            co_await save(std::move(jpeg));
        } catch (...) {
            failure = std::current_exception();
        }
        // Locked only after the save, so a long upload does not keep a closed editor alive.
        // Without an editor there is nobody left to tell the outcome.
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        // Both flags fall on success and failure alike, since either one left standing would block
        // the next save.
        self->running_ = false;
        self->exporting_.set(false);
        if (failure) {
            self->error_.set(describeError(failure, "Unable to save the crop"));
        }
    });
}

} // namespace korvane

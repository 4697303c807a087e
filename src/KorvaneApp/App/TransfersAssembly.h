#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Uploads/TransfersModel.h"

#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

class PhotoUploadManager;
class UnconfirmedPhotosStore;
class UploadHub;
class UploadLabelsStore;
class VideoQueue;
class VideoQueueStore;

// Where one run's upload stack takes its time and its threads from: the continuous clock, the
// system's wall clock and the shared thread pool in the application; a manual clock and the test
// loop in tests. The clock and the executor must outlive the stack.
struct TransfersEnvironment {
    Clock* clock = nullptr;
    Executor* executor = nullptr;
    std::function<std::chrono::system_clock::time_point()> now;
    // The model's open panels; none in a stack without a desktop.
    TransfersModel::MakePanels makePanels;
};

// One run's upload stack: the photo half, the video half, the hub over both, the stores of the
// run's environment, and the model the screens observe, which owns all of it.
struct AssembledTransfers {
    std::shared_ptr<TransfersModel> model;
    std::shared_ptr<PhotoUploadManager> photos;
    std::shared_ptr<VideoQueue> videos;
    std::shared_ptr<UploadHub> hub;
    std::shared_ptr<UploadLabelsStore> labels;
    std::shared_ptr<UnconfirmedPhotosStore> unconfirmed;
    std::shared_ptr<VideoQueueStore> videoStore;
};

// Builds the stack from the run's services, with this computer's files: uploads.json and
// sftp-credential.json shared by every environment; the label, unconfirmed-photo and video-queue
// files of the run's environment; the photo queue and the ledger in the home folder. Starts
// nothing and waits for no service. GUI thread.
AssembledTransfers makeTransfersModel(const SessionRuntime::TransfersInputs& inputs,
                                      TransfersEnvironment environment = {});

// The model as the run drives it.
std::shared_ptr<RuntimeTransfers> runtimeTransfers(std::shared_ptr<TransfersModel> model);

// What a run builds its upload stack with unless it is handed another way.
SessionRuntime::MakeTransfers makeRuntimeTransfers(TransfersEnvironment environment = {});

} // namespace korvane

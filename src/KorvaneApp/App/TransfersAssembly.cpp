#include "KorvaneApp/App/TransfersAssembly.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/Uploads/ExifCaptureTimeExtractor.h"
#include "KorvaneApp/Uploads/FailureRelay.h"
#include "KorvaneApp/Uploads/HubAccountBox.h"
#include "KorvaneApp/Uploads/LegacySFTPCredentialFile.h"
#include "KorvaneApp/Uploads/PostUploadNotification.h"
#include "KorvaneApp/Uploads/SFTPCredentialProvisioner.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/Uploads/UploadPreferencesFileSource.h"
#include "KorvaneApp/Uploads/UploadServiceQueries.h"
#include "KorvaneApp/Uploads/VideoTransferAdapter.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneDesktop/UploadPreferencesFile.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneMigration/safestorage/ChromiumSafeStorage.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/history/UploadStoreFailureLog.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneTransfer/video/DesktopVideoPreflight.h"
#include "KorvaneTransfer/video/DesktopVideoTransfer.h"
#include "KorvaneTransfer/video/VideoQueue.h"
#include "KorvaneTransfer/video/VideoQueueStore.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Networking/OnlineStatus.h"

#include <filesystem>
#include <utility>

namespace korvane {

namespace {

constexpr Clock::Duration storeDebounce = std::chrono::milliseconds(250);

// The stores' write-failure callback; it keeps the logger it writes to.
JSONFileWriter::ErrorHandler storeFailureLog(std::shared_ptr<KorvaneLogger> logger, std::string file) {
    auto log = uploadStoreFailureLog(*logger, std::move(file));
    return [logger = std::move(logger), log = std::move(log)](std::exception_ptr error) {
        log(std::move(error));
    };
}

// The provisioner with the former application's credential file opened by its key in the secret
// store. The key is asked for only when that file is there, so that a computer without it never
// sees a secret-store prompt; a key that cannot be had leaves the file unread and in place.
Async<UploadCredential> provisionedCredential(SFTPCredentialProvisioner provisioner, UploadAccount account) {
    std::error_code ignored;
    if (std::filesystem::exists(provisioner.legacy.path, ignored)) {
        std::optional<ChromiumSafeStorage> key;
        try {
            key = co_await ChromiumSafeStorage::load("Korvane");
        } catch (...) {
            if (isCancelled()) {
                throw;
            }
        }
        provisioner.legacy.decrypt = [key](const std::string& bytes) -> std::optional<std::string> {
            if (!key) {
                return std::nullopt;
            }
            return key->decrypt(bytes);
        };
    }
    co_return co_await provisioner.ensureCredential(std::move(account));
}

// A new credential in place of the one the upload host refused; the provisioner is the call's own
// copy, alive for as long as the call runs.
Async<UploadCredential> renewedCredential(SFTPCredentialProvisioner provisioner, UploadAccount account,
                                          UploadCredential refused) {
    co_return co_await provisioner.renewCredential(std::move(account), std::move(refused.password));
}

// The sign-in service's account as the photo half reads it: on the GUI thread, then back.
std::function<Async<std::optional<UploadAccount>>()> photoAccount(std::shared_ptr<SignInService> auth) {
    return [auth = std::move(auth)]() -> Async<std::optional<UploadAccount>> {
        co_return co_await onExecutor(GuiThread::executor(), [auth]() -> Async<std::optional<UploadAccount>> {
            const std::optional<SignedInUser>& user = auth->user();
            if (!user) {
                co_return std::nullopt;
            }
            co_return UploadAccount{user->id, user->slug};
        });
    };
}

// The same for the video half, with the session's generation.
VideoQueueDependencies::Account videoAccount(std::shared_ptr<SignInService> auth) {
    return [auth = std::move(auth)]() -> Async<std::optional<VideoAccount>> {
        co_return co_await onExecutor(GuiThread::executor(), [auth]() -> Async<std::optional<VideoAccount>> {
            const std::optional<SignedInUser>& user = auth->user();
            if (!user) {
                co_return std::nullopt;
            }
            co_return VideoAccount{user->id, auth->generation()};
        });
    };
}

// The transfer model as the run sees it.
class ModelTransfers final : public RuntimeTransfers {
public:
    explicit ModelTransfers(std::shared_ptr<TransfersModel> model)
        : model_(std::move(model)) {}

    Async<void> start() override { return model_->start(); }
    void setAccount(const std::optional<SignedInUser>& user) override { model_->setAccount(user); }
    Async<void> restoreForAccount() override { return model_->restore(); }
    Async<void> applyAccountChange() override { return model_->applyAccount(); }
    Async<void> accountRefreshed(const SignedInUser& user) override { return model_->accountRefreshed(user); }
    Async<void> resumeRestored() override { return model_->resumeRestored(); }
    // The hub's sign-out step, after which the model publishes the hub's state.
    Async<void> prepareSignOut() override { return model_->signedOut(); }
    Async<void> shutdown() override { return model_->shutdown(); }
    void subscribeToErrors(Lifetime& lifetime, ErrorHook hook) override {
        model_->onError.subscribe(lifetime, std::move(hook));
    }
    void setCurrentCard(CurrentCard hook) override { model_->currentCard = std::move(hook); }
    std::shared_ptr<UploadsSource> uploads() const override { return model_; }
    std::shared_ptr<const UploadRevisions> revisions() const override { return model_; }

private:
    std::shared_ptr<TransfersModel> model_;
};

// What the upload stack is built on: the run's inputs, the environment's clock and executor (or
// the application's), and this computer's folders.
struct TransfersGround {
    const SessionRuntime::TransfersInputs& inputs;
    const TransfersEnvironment& environment;
    Clock& clock;
    Executor& executor;
    const DesktopDataPaths data;
    const KorvaneHomePaths home;

    const RuntimeConfiguration& configuration() const { return inputs.configuration; }
    const std::string& environmentName() const { return inputs.configuration.environmentName; }
};

// uploads.json, shared by every environment, as the first state shows it.
std::shared_ptr<UploadPreferencesFileSource> openUploadPreferences(const TransfersGround& ground) {
    auto preferencesFile =
        std::make_shared<UploadPreferencesFile>(ground.data.uploadsFile(), ground.executor);
    return std::make_shared<UploadPreferencesFileSource>(
        preferencesFile, ground.inputs.logger,
        UploadPreferences(UploadPreferencesFile::load(ground.data.uploadsFile())));
}

// The labels and the unconfirmed photos of the run's environment, read.
void openUploadHistory(const TransfersGround& ground, AssembledTransfers& stack) {
    const std::shared_ptr<KorvaneLogger>& logger = ground.inputs.logger;
    stack.labels = std::make_shared<UploadLabelsStore>(
        ground.data.uploadLabelsFile(ground.environmentName()), storeDebounce,
        storeFailureLog(logger, "upload-labels"), ground.clock, ground.executor);
    stack.labels->load();
    stack.unconfirmed = std::make_shared<UnconfirmedPhotosStore>(
        ground.data.uploadUnconfirmedFile(ground.environmentName()), storeDebounce,
        storeFailureLog(logger, "upload-unconfirmed"), ground.clock, ground.executor);
    stack.unconfirmed->load();
}

// What the photo half asks of the world: the account and its upload credential, the service's
// checks before and after a transfer, the transport, and the ledger of what was uploaded.
PhotoUploadDependencies photoDependencies(const TransfersGround& ground,
                                          std::shared_ptr<UnconfirmedPhotosStore> unconfirmed) {
    const RuntimeConfiguration& configuration = ground.configuration();
    SFTPCredentialProvisioner provisioner{
        .configStore = ground.inputs.configStore,
        .environmentName = configuration.environmentName,
        .endpoint = configuration.sftpEndpoint,
        .network = ground.inputs.network,
        .legacy = LegacySFTPCredentialFile{.path = ground.data.sftpCredentialFile(), .decrypt = {}},
        .deviceName = deviceName,
    };

    auto ledger = std::make_shared<UploadLedger>(ground.home.uploadLedgerPath(), *ground.inputs.logger);
    auto account = photoAccount(ground.inputs.auth);
    std::shared_ptr<NetworkService> network = ground.inputs.network;
    PhotoUploadDependencies dependencies(
        account,
        signedInCredential(
            account,
            [provisioner](UploadAccount signedIn) {
                return provisionedCredential(provisioner, std::move(signedIn));
            },
            uploadWording()),
        [network](UploadAccount, std::vector<UploadPreflightCandidate> candidates,
                  PhotoUploadDependencies::Progress progress) {
            return UploadServiceQueries::preflightPhotoUploads(std::move(candidates), std::move(progress),
                                                               network);
        },
        std::make_shared<ExifCaptureTimeExtractor>(), sftpTransportFactory(), clockSleep(ground.clock),
        [network](UploadAccount, std::vector<UploadConfirmCandidate> candidates) {
            return UploadServiceQueries::lookupExistingUploads(std::move(candidates), network);
        },
        UploadLedgerBinding{ledger, [apiHost = configuration.apiHost] { return apiHost; }},
        std::move(unconfirmed), uploadWording());
    dependencies.renewCredential = signedInRenewal(
        account,
        [provisioner](UploadAccount signedIn, UploadCredential refused) {
            return renewedCredential(provisioner, std::move(signedIn), std::move(refused));
        },
        uploadWording());
    return dependencies;
}

std::shared_ptr<PhotoUploadManager> makePhotoHalf(const TransfersGround& ground,
                                                  const UploadPreferencesFileSource& preferences,
                                                  std::shared_ptr<UnconfirmedPhotosStore> unconfirmed) {
    PhotoUploadDependencies dependencies = photoDependencies(ground, std::move(unconfirmed));
    // uploads.json only ever yields 1 to 16, but a source holding less must not stall the photo
    // half: it then uploads one file at a time.
    const int concurrency = std::max(preferences.get().concurrency, 1);
    std::optional<int> identityConcurrency;
    if (ground.configuration().metadata.concurrency) {
        identityConcurrency = static_cast<int>(*ground.configuration().metadata.concurrency);
    }
    return PhotoUploadManager::make(
        UploadStateStore(ground.home.uploadStatePath()), std::move(dependencies),
        PhotoUploadManager::Options::make(concurrency, 4, identityConcurrency, 16), ground.inputs.logger,
        PhotoUploadManager::Environment{
            .clock = &ground.clock, .wallClock = ground.environment.now, .executor = &ground.executor});
}

// What the video half asks of the world: the account with its generation, the file's probe, the
// transfer, and the service's checks of what is already there and of the room left.
VideoQueueDependencies videoDependencies(const TransfersGround& ground) {
    const std::shared_ptr<SignInService>& auth = ground.inputs.auth;
    const std::shared_ptr<KorvaneLogger>& logger = ground.inputs.logger;
    std::shared_ptr<NetworkService> network = ground.inputs.network;
    const DesktopVideoTransfer videoTransfer = DesktopVideoTransfer::make(
        VideoTransferAdapter::tools(), VideoTransferAdapter::api(auth), uploadWording());
    return VideoQueueDependencies(
        videoAccount(auth), VideoTransferAdapter::probeFile,
        [videoTransfer](std::string path, VideoTransferHooks hooks) {
            return runDesktopVideoTransfer(videoTransfer, std::move(path), std::move(hooks));
        },
        [network, logger](std::vector<VideoUploadIdentity> identities,
                          VideoQueueDependencies::Progress progress, std::function<void()> unavailable) {
            return DesktopVideoPreflight::existingUploads(
                std::move(identities),
                [network](std::vector<VideoUploadIdentity> chunk) {
                    return UploadServiceQueries::fetchExistingVideoUploads(std::move(chunk), network);
                },
                logger, std::move(progress), std::move(unavailable));
        },
        [network]() {
            return DesktopVideoPreflight::storage(
                [network]() -> Async<std::optional<std::pair<OrderedJSON, OrderedJSON>>> {
                    co_return co_await UploadServiceQueries::fetchUploadPreflight(network);
                });
        },
        uploadWording());
}

// The video queue over its store in the run's environment.
void makeVideoHalf(const TransfersGround& ground, AssembledTransfers& stack) {
    VideoQueueDependencies dependencies = videoDependencies(ground);
    stack.videoStore =
        VideoQueueStore::make(ground.data, ground.environmentName(), ground.clock, ground.executor);
    VideoQueueOptions options;
    options.base = &ground.executor;
    if (ground.environment.now) {
        options.now = ground.environment.now;
    }
    stack.videos =
        VideoQueue::make(stack.videoStore, std::move(dependencies), *ground.inputs.logger, options);
}

// The hub over both halves, reading the model's account box and telling its failures to `relay`.
std::shared_ptr<UploadHub> makeHub(const TransfersGround& ground, const AssembledTransfers& stack,
                                   std::shared_ptr<UploadPreferencesFileSource> preferences,
                                   std::shared_ptr<HubAccountBox> account,
                                   std::shared_ptr<FailureRelay> relay) {
    auto online = std::make_shared<OnlineStatus>();
    TransferHubOptions options;
    TransfersModel::fillHubOptions(options, std::move(account), std::move(relay),
                                   [online] { return online->isOnline(); });
    options.preferences = std::move(preferences);
    options.labels = stack.labels;
    options.platform = UploadPlatform::linux;
    options.clock = &ground.clock;
    if (ground.environment.now) {
        options.now = ground.environment.now;
    }
    return UploadHub::make(stack.photos, stack.videos, options, ground.executor);
}

} // namespace

AssembledTransfers makeTransfersModel(const SessionRuntime::TransfersInputs& inputs,
                                      TransfersEnvironment environment) {
    GuiThread::assertIsolated("makeTransfersModel");
    const TransfersGround ground{
        .inputs = inputs,
        .environment = environment,
        .clock = environment.clock ? *environment.clock : ContinuousClock::shared(),
        .executor = environment.executor ? *environment.executor : ThreadPool::shared(),
        .data = DesktopDataPaths(DesktopDataPaths::defaultDirectory()),
        .home = KorvaneHomePaths(),
    };
    AssembledTransfers stack;
    auto preferences = openUploadPreferences(ground);
    openUploadHistory(ground, stack);
    stack.photos = makePhotoHalf(ground, *preferences, stack.unconfirmed);
    makeVideoHalf(ground, stack);
    auto hubAccount = std::make_shared<HubAccountBox>();
    auto relay = std::make_shared<FailureRelay>();
    stack.hub = makeHub(ground, stack, preferences, hubAccount, relay);

    TransfersModel::Engine engine;
    engine.hub = stack.hub;
    engine.closeVideos = [videos = stack.videos]() { return videos->shutdown(); };
    engine.closePhotos = [photos = stack.photos]() { return photos->close("quit"); };
    engine.labels = stack.labels;
    engine.unconfirmed = stack.unconfirmed;
    engine.preferences = preferences;
    engine.account = hubAccount;
    engine.logger = inputs.logger;
    engine.makePanels = environment.makePanels;
    stack.model = TransfersModel::make(std::move(engine));
    relay->setHandler(TransfersModel::failureHandler(stack.model));
    stack.model->onNotify.subscribe(stack.model->lifetime(), postUploadNotification);
    return stack;
}

std::shared_ptr<RuntimeTransfers> runtimeTransfers(std::shared_ptr<TransfersModel> model) {
    return std::make_shared<ModelTransfers>(std::move(model));
}

SessionRuntime::MakeTransfers makeRuntimeTransfers(TransfersEnvironment environment) {
    return [environment](const SessionRuntime::TransfersInputs& inputs) {
        return runtimeTransfers(makeTransfersModel(inputs, environment).model);
    };
}

} // namespace korvane

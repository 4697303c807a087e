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

} // namespace

AssembledTransfers makeTransfersModel(const SessionRuntime::TransfersInputs& inputs,
                                      TransfersEnvironment environment) {
    GuiThread::assertIsolated("makeTransfersModel");
    Clock& clock = environment.clock ? *environment.clock : ContinuousClock::shared();
    Executor& executor = environment.executor ? *environment.executor : ThreadPool::shared();
    const RuntimeConfiguration& configuration = inputs.configuration;
    const std::shared_ptr<KorvaneLogger>& logger = inputs.logger;
    const std::string& environmentName = configuration.environmentName;

    const DesktopDataPaths data(DesktopDataPaths::defaultDirectory());
    const KorvaneHomePaths home;

    auto preferencesFile = std::make_shared<UploadPreferencesFile>(data.uploadsFile(), executor);
    auto preferences = std::make_shared<UploadPreferencesFileSource>(
        preferencesFile, logger, UploadPreferences(UploadPreferencesFile::load(data.uploadsFile())));

    auto labels =
        std::make_shared<UploadLabelsStore>(data.uploadLabelsFile(environmentName), storeDebounce,
                                            storeFailureLog(logger, "upload-labels"), clock, executor);
    labels->load();
    auto unconfirmed = std::make_shared<UnconfirmedPhotosStore>(
        data.uploadUnconfirmedFile(environmentName), storeDebounce,
        storeFailureLog(logger, "upload-unconfirmed"), clock, executor);
    unconfirmed->load();

    SFTPCredentialProvisioner provisioner{
        .configStore = inputs.configStore,
        .environmentName = environmentName,
        .endpoint = configuration.sftpEndpoint,
        .network = inputs.network,
        .legacy = LegacySFTPCredentialFile{.path = data.sftpCredentialFile(), .decrypt = {}},
        .deviceName = deviceName,
    };

    auto ledger = std::make_shared<UploadLedger>(home.uploadLedgerPath(), *logger);
    auto account = photoAccount(inputs.auth);
    std::shared_ptr<NetworkService> network = inputs.network;
    PhotoUploadDependencies photoDependencies(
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
        std::make_shared<ExifCaptureTimeExtractor>(), sftpTransportFactory(), clockSleep(clock),
        [network](UploadAccount, std::vector<UploadConfirmCandidate> candidates) {
            return UploadServiceQueries::lookupExistingUploads(std::move(candidates), network);
        },
        UploadLedgerBinding{ledger, [apiHost = configuration.apiHost] { return apiHost; }}, unconfirmed,
        uploadWording());
    photoDependencies.renewCredential = signedInRenewal(
        account,
        [provisioner](UploadAccount signedIn, UploadCredential refused) {
            return renewedCredential(provisioner, std::move(signedIn), std::move(refused));
        },
        uploadWording());

    // uploads.json only ever yields 1 to 16, but a source holding less must not stall the photo
    // half: it then uploads one file at a time.
    const int concurrency = std::max(preferences->get().concurrency, 1);
    std::optional<int> identityConcurrency;
    if (configuration.metadata.concurrency) {
        identityConcurrency = static_cast<int>(*configuration.metadata.concurrency);
    }
    auto photos = PhotoUploadManager::make(
        UploadStateStore(home.uploadStatePath()), std::move(photoDependencies),
        PhotoUploadManager::Options::make(concurrency, 4, identityConcurrency, 16), logger,
        PhotoUploadManager::Environment{
            .clock = &clock, .wallClock = environment.now, .executor = &executor});

    const DesktopVideoTransfer videoTransfer = DesktopVideoTransfer::make(
        VideoTransferAdapter::tools(), VideoTransferAdapter::api(inputs.auth), uploadWording());
    VideoQueueDependencies videoDependencies(
        videoAccount(inputs.auth), VideoTransferAdapter::probeFile,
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
    auto videoStore = VideoQueueStore::make(data, environmentName, clock, executor);
    VideoQueueOptions videoOptions;
    videoOptions.base = &executor;
    if (environment.now) {
        videoOptions.now = environment.now;
    }
    auto videos = VideoQueue::make(videoStore, std::move(videoDependencies), *logger, videoOptions);

    auto hubAccount = std::make_shared<HubAccountBox>();
    auto online = std::make_shared<OnlineStatus>();
    auto relay = std::make_shared<FailureRelay>();
    TransferHubOptions hubOptions;
    TransfersModel::fillHubOptions(hubOptions, hubAccount, relay, [online] { return online->isOnline(); });
    hubOptions.preferences = preferences;
    hubOptions.labels = labels;
    hubOptions.platform = UploadPlatform::linux;
    hubOptions.clock = &clock;
    if (environment.now) {
        hubOptions.now = environment.now;
    }
    auto hub = UploadHub::make(photos, videos, hubOptions, executor);

    TransfersModel::Engine engine;
    engine.hub = hub;
    engine.closeVideos = [videos]() { return videos->shutdown(); };
    engine.closePhotos = [photos]() { return photos->close("quit"); };
    engine.labels = labels;
    engine.unconfirmed = unconfirmed;
    engine.preferences = preferences;
    engine.account = hubAccount;
    engine.logger = logger;
    engine.makePanels = environment.makePanels;
    auto model = TransfersModel::make(std::move(engine));
    relay->setHandler(TransfersModel::failureHandler(model));
    model->onNotify.subscribe(model->lifetime(), postUploadNotification);
    return {model, photos, videos, hub, labels, unconfirmed, videoStore};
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

#include "KorvaneApp/Camera/CameraModel.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/Camera/CameraLiveViewOverlay.h"

#include <utility>

namespace korvane {

CameraEventObservation::~CameraEventObservation() {
    if (!cancelHandler_) {
        return;
    }
    if (GuiThread::isCurrent()) {
        cancelHandler_();
    } else if (GuiThread::isInstalled()) {
        GuiThread::executor().post([cancel = std::move(cancelHandler_)] { cancel(); });
    }
}

namespace {

// Carries `channel`'s values to the model on the GUI thread until the channel ends. Holds the
// model weakly: a value for a model that is gone is dropped, and the listener keeps reading.
template <class T, class Apply>
Task<void> listen(Channel<T> channel, std::weak_ptr<CameraModel> weak, Apply apply) {
    return spawn(GuiThread::executor(), [channel, weak, apply]() -> Async<void> {
        while (auto value = co_await channel.next()) {
            if (auto model = weak.lock()) {
                apply(*model, std::move(*value));
            }
        }
    });
}

// Hands what the service tells on towards the GUI thread and returns at once: the service never
// waits for the GUI thread. The newest state, overlay facts and transfer win; every event is kept.
class CameraModelOutput final : public CameraServiceOutput {
public:
    explicit CameraModelOutput(std::shared_ptr<CameraFrameDecoder> frames)
        : frames_(std::move(frames)) {}

    Channel<CameraState> states{ChannelBuffering::newest};
    Channel<CameraEventNotice> events{ChannelBuffering::unbounded};
    Channel<std::optional<CameraLiveViewInfo>> infos{ChannelBuffering::newest};
    Channel<CameraTransferState> transfers{ChannelBuffering::newest};

    void state(const CameraState& state) override { states.send(state); }
    void event(const CameraEventNotice& notice) override { events.send(notice); }
    void frame(std::string bytes) override { frames_->submit(std::move(bytes)); }
    void liveViewInfo(const std::optional<CameraLiveViewInfo>& info) override { infos.send(info); }
    void transfer(const CameraTransferState& transfer) override { transfers.send(transfer); }

private:
    std::shared_ptr<CameraFrameDecoder> frames_;
};

} // namespace

std::shared_ptr<CameraModel> CameraModel::make(CameraConnectionsStore store, const KorvaneLogger& logger,
                                               CameraService::Dependencies dependencies, Options options) {
    GuiThread::assertIsolated("CameraModel");
    std::shared_ptr<CameraModel> model(new CameraModel());
    Executor& main = GuiThread::executor();
    model->liveViewRequests_.emplace(main);

    model->frames_ = options.decoder ? std::move(options.decoder) : CameraFrameDecoder::make(main);
    auto output = std::make_shared<CameraModelOutput>(model->frames_);
    model->service_ = CameraService::make(std::move(store), logger, std::move(dependencies), output,
                                          options.serviceBase ? *options.serviceBase : ThreadPool::shared());

    std::weak_ptr<CameraModel> weak = model;
    model->listeners_.push_back(listen(
        output->states, weak, [](CameraModel& m, CameraState state) { m.state_.set(std::move(state)); }));
    model->listeners_.push_back(listen(output->events, weak, [](CameraModel& m, CameraEventNotice notice) {
        // Handlers added or removed meanwhile count from the next notice on.
        std::vector<EventHandler> handlers;
        handlers.reserve(m.eventHandlers_.size());
        for (const auto& [key, handler] : m.eventHandlers_) {
            handlers.push_back(handler);
        }
        for (const auto& handler : handlers) {
            handler(notice);
        }
    }));
    model->listeners_.push_back(
        listen(output->infos, weak, [](CameraModel& m, std::optional<CameraLiveViewInfo> info) {
            m.liveViewInfo_.set(std::move(info));
        }));
    model->listeners_.push_back(
        listen(output->transfers, weak,
               [](CameraModel& m, CameraTransferState transfer) { m.transfer_.set(std::move(transfer)); }));

    model->frames_->setDeliver([weak](CameraLiveFrame frame) {
        if (auto model = weak.lock()) {
            model->keepFrame(std::move(frame));
        }
    });

    // The saved cameras are in the state before any connection is tried.
    model->lifetime_.spawn(
        [service = model->service_]() -> Async<void> { (void)co_await service->catalog().loadSaved(); });
    return model;
}

CameraModel::~CameraModel() = default;

std::shared_ptr<CameraEventObservation> CameraModel::observeEvents(EventHandler handler) {
    const std::uint64_t key = nextHandler_++;
    eventHandlers_.emplace(key, std::move(handler));
    std::weak_ptr<CameraModel> weak = weak_from_this();
    return std::make_shared<CameraEventObservation>([weak, key] {
        if (auto model = weak.lock()) {
            model->eventHandlers_.erase(key);
        }
    });
}

void CameraModel::keepFrame(CameraLiveFrame frame) {
    // A frame still on its way when live view stopped is not shown over the emptied picture, nor
    // one of the stopped stream that comes after live view was asked for again.
    if (liveViewRequested_ && framesOpen_ && !shutDown_) {
        newestFrame_->keep(std::move(frame));
    }
}

void CameraModel::setLiveView(bool on, CameraLiveViewSize size, bool detail, ErrorHandler onError) {
    const bool wasRequested = liveViewRequested_;
    liveViewRequested_ = on;
    if (!on) {
        framesOpen_ = false;
        newestFrame_->clear();
    }
    if (!on && !wasRequested) {
        return; // nothing runs that would need stopping
    }
    liveViewChain_ =
        liveViewRequests_->enqueue([weak = weak_from_this(), service = service_, on, wasRequested, size,
                                    detail, onError = std::move(onError)]() -> Async<void> {
            if (!on) {
                co_await service->session().stopLiveView();
                co_return;
            }
            if (wasRequested) {
                co_await service->session().stopLiveView();
            }
            // The last stream has stopped: what comes from now on is this one's. What the
            // decoder still holds (a frame waiting, one being decoded) came before, from the
            // stopped stream, and may be done only now: it goes.
            if (auto model = weak.lock()) {
                model->frames_->discard();
                model->framesOpen_ = true;
            }
            std::exception_ptr failure;
            try {
                co_await service->session().startLiveView(
                    {.size = size, .cameraDisplay = "on", .detail = detail});
            } catch (const CancellationError&) {
                throw; // the model is being shut down: nobody is left to tell
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && onError) {
                onError(failure);
            }
        });
}

Async<void> CameraModel::shutdown() {
    GuiThread::assertIsolated("CameraModel");
    if (liveViewChain_) {
        liveViewChain_->cancel();
    }
    auto self = shared_from_this();
    co_await service_->shutdown();
    for (auto& listener : listeners_) {
        listener.cancel();
    }
    listeners_.clear();
    eventHandlers_.clear();
    shutDown_ = true;
}

} // namespace korvane

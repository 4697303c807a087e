/*
 * Watches another process through its resident memory and through how long one of its windows
 * takes to answer a ping sent over the X display. The constructor opens a display connection of
 * its own, takes a baseline and starts a thread that collects answers, samples memory and sends
 * the next ping. Readers and `restart` work on the same figures as that thread, under one mutex.
 * When the setup fails, `failure` holds the reason, no thread runs and the figures stay at zero,
 * so callers need to check it first.
 */
#include "testing/ProgramVitals.h"

#include "testing/PeakMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <xcb/xcb.h>

namespace korvane::testing {

namespace {

// Creates the atom if the server does not know it yet (the 0 argument), so XCB_ATOM_NONE here
// means that the request itself failed.
xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

} // namespace

struct ProgramVitals::State {
    using Clock = std::chrono::steady_clock;

    int pid = 0;
    std::chrono::milliseconds period{500};
    xcb_window_t window = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection{nullptr, xcb_disconnect};
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;
    std::string failure;

    // Guards the measured figures below, up to `sentAt`. The fields above are set before the
    // thread starts and not changed after, so they are read without it.
    mutable std::mutex mutex;
    std::optional<PeakMemoryWatch> watch;
    std::uint64_t idle = 0;
    std::uint64_t sampledPeak = 0;
    std::chrono::milliseconds longest{0};
    std::uint64_t answered = 0;
    // Not reset by `restart`, so that a ping still on its way then matches its answer.
    std::uint32_t serial = 0;
    std::optional<Clock::time_point> sentAt; // of the ping not yet answered

    std::atomic<bool> stopping{false};
    std::thread thread;

    void send() {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial; // the timestamp's place: the answer carries it back
        event.data.data32[2] = window;
        // No mask: the message goes to the window's own client alone.
        xcb_send_event(connection.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        // xcb buffers requests; without the flush the ping could stay here while its wait is
        // already being counted.
        xcb_flush(connection.get());
    }

    void run() {
        auto nextTick = Clock::now();
        while (!stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get())) {
                // The top bit marks events made by a client with SendEvent, as the answers are, so
                // it is masked off before comparing.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    const std::lock_guard lock(mutex);
                    if (message->type == protocols && message->data.data32[0] == ping &&
                        message->data.data32[1] == serial && sentAt) {
                        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        Clock::now() - *sentAt));
                        sentAt.reset();
                        ++answered;
                    }
                }
                std::free(event);
            }
            if (Clock::now() >= nextTick) {
                // Steps from the planned time, not from now, so delays do not add up: with a
                // period of 500 ms, a tick due at 1000 that runs at 1004 is still followed by one
                // at 1500.
                nextTick += period;
                // Read before taking the lock, so that readers do not wait for it.
                const std::uint64_t resident = residentBytes(pid);
                const std::lock_guard lock(mutex);
                sampledPeak = std::max(sampledPeak, resident);
                // One ping is out at a time. With a period of 500 ms, a ping sent at 0 and
                // answered at 1300 gives a wait of 1300; the ticks at 500 and 1000 just sample
                // memory, and the next ping leaves at 1500.
                if (!sentAt) {
                    ++serial;
                    sentAt = Clock::now();
                    send();
                }
            }
            // Answers are noticed at this pace, so a measured wait can run some 5 ms over the real
            // one.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

ProgramVitals::ProgramVitals(std::string display, const std::string& window, int pid,
                             std::chrono::milliseconds period)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.pid = pid;
    state.period = period;
    // Read as hexadecimal, with or without "0x": "0x1a" gives 26. Text that is no number makes
    // `stoul` throw.
    state.window = static_cast<xcb_window_t>(std::stoul(window, nullptr, 16));
    state.connection.reset(xcb_connect(display.c_str(), nullptr));
    // `xcb_connect` reports failure through this check, not through a null pointer.
    if (xcb_connection_has_error(state.connection.get())) {
        state.failure = "no connection to the display " + display;
        return;
    }
    state.protocols = internedAtom(state.connection.get(), "WM_PROTOCOLS");
    state.ping = internedAtom(state.connection.get(), "_NET_WM_PING");
    // The program answers on the root window, to those that watch its structure (Qt 6) or its
    // children's (other toolkits); a window manager's redirect is not taken: the display has none,
    // and the program's windows must still map by themselves.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(state.connection.get())).data;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const std::unique_ptr<xcb_generic_error_t, void (*)(void*)> refused(
        xcb_request_check(state.connection.get(),
                          xcb_change_window_attributes_checked(state.connection.get(), screen->root,
                                                               XCB_CW_EVENT_MASK, &mask)),
        std::free);
    if (refused || state.protocols == XCB_ATOM_NONE || state.ping == XCB_ATOM_NONE) {
        state.failure = "the root window's changes cannot be watched";
        return;
    }
    // Sets the baseline before the thread exists, so its first sample is compared with a real
    // starting figure.
    restart();
    state.thread = std::thread([&state] { state.run(); });
}

ProgramVitals::~ProgramVitals() {
    state_->stopping = true;
    // Not joinable when the constructor gave up early. Otherwise the join must come before
    // `state_` is freed, as the thread works on it by reference.
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

const std::string& ProgramVitals::failure() const {
    return state_->failure;
}

void ProgramVitals::restart() {
    State& state = *state_;
    const std::lock_guard lock(state.mutex);
    state.watch.emplace(state.pid);
    // A start figure of zero counts as none, and the resident size read now stands in for it.
    state.idle = state.watch->startBytes() != 0 ? state.watch->startBytes() : residentBytes(state.pid);
    state.sampledPeak = state.idle;
    state.longest = std::chrono::milliseconds(0);
    state.answered = 0;
    // A ping on its way counts from now: its wait before belongs to what came before.
    if (state.sentAt) {
        state.sentAt = State::Clock::now();
    }
}

std::uint64_t ProgramVitals::idleBytes() const {
    const std::lock_guard lock(state_->mutex);
    return state_->idle;
}

std::uint64_t ProgramVitals::peakBytes() const {
    const std::lock_guard lock(state_->mutex);
    // Samples can miss a spike between two ticks, so the larger of the two figures is taken: a
    // start of 100 MB grown by 40 gives 140, even if the highest sample was 130. Without a start
    // figure the samples alone decide.
    const std::uint64_t kernels = state_->watch && state_->watch->startBytes() != 0
                                      ? state_->watch->startBytes() + state_->watch->grownBytes()
                                      : 0;
    return std::max(kernels, state_->sampledPeak);
}

std::chrono::milliseconds ProgramVitals::longestWait() const {
    const std::lock_guard lock(state_->mutex);
    std::chrono::milliseconds longest = state_->longest;
    // Counts the ping still unanswered, so a program that hangs shows up before it recovers: with
    // 80 ms as the longest so far and a ping out for 900, the result is 900.
    if (state_->sentAt) {
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        State::Clock::now() - *state_->sentAt));
    }
    return longest;
}

std::uint64_t ProgramVitals::answeredPings() const {
    const std::lock_guard lock(state_->mutex);
    return state_->answered;
}

} // namespace korvane::testing

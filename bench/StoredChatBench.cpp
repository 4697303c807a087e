// Opening a long stored chat in the assistant's chat pane: a chat of 2,000 messages (user's and
// replies in turn, every part kind the transcript shows, 3,000 pictures: the library's photos of
// the local service, which stores the chat), opened as the sidebar opens it, in the real chat pane
// of a window offscreen, signed in through the shared credentials file. For the opening, for
// leaving it for another screen (the pane hidden, as the window's screen host does) and coming
// back, and for leaving it for a new chat, it times how long until the transcript is shown at its
// bottom with the pictures in view drawn, the longest the main thread went without its events (a
// 10 ms tick watched from a thread of its own), the resident growth and the pictures asked of the
// service. Beside it the reference: Qt's QListView of the same rows' texts, word wrapped, each row
// its own height, set, scrolled to its bottom and painted in the same size. Also the decoding of
// the stored messages (off the main thread in the program), beside a plain Boost.JSON parse of the
// same text, the floor any reading of it pays.
//
//     StoredChatBench [messages] [runs]      (2000 messages, 3 runs)
#include "BenchFigures.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "ConcurrencyQt/QtMainExecutor.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinChatView.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "testing/LocalService/LocalService.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/ListViewReference.h"
#include "testing/qt/MainThreadWatchdog.h"
#include "testing/qt/TextListReference.h"
#include "testing/qt/WidgetsOfType.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::LocalService;

namespace {

const QSize paneSize(1100, 860);

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double shownMs = 0;
    double longestBlockMs = 0;
    double grownMB = 0;
    std::size_t pictures = 0;
    std::size_t rowViews = 0;
};

void print(const char* what, const std::vector<Figures>& runs) {
    const auto values = [&](auto field) {
        std::vector<double> out;
        for (const Figures& f : runs) {
            out.push_back(double(field(f)));
        }
        return out;
    };
    const auto median = [&](auto field) { return bench::medianOf(values(field)); };
    const auto most = [&](auto field) { return bench::maximumOf(values(field)); };
    std::printf("%-30s shown %7.1f ms  longest block %6.1f ms (worst %6.1f)  grown %6.1f MB (most %6.1f)  "
                "pictures %4.0f  row views %4.0f\n",
                what, median([](const Figures& f) { return f.shownMs; }),
                median([](const Figures& f) { return f.longestBlockMs; }),
                most([](const Figures& f) { return f.longestBlockMs; }),
                median([](const Figures& f) { return f.grownMB; }),
                most([](const Figures& f) { return f.grownMB; }),
                most([](const Figures& f) { return f.pictures; }),
                median([](const Figures& f) { return f.rowViews; }));
}

// The texts of the rows, as the reference list shows them.
QStringList rowTexts(const std::vector<TobrinTranscriptRow>& rows) {
    QStringList texts;
    for (const TobrinTranscriptRow& row : rows) {
        if (const auto* user = std::get_if<TobrinTranscriptRow::User>(&row.value)) {
            texts.push_back(QString::fromStdString(user->message.text()));
        } else if (const auto* reply = std::get_if<TobrinTranscriptRow::Reply>(&row.value)) {
            texts.push_back(QString::fromStdString(reply->message.text()));
        }
    }
    return texts;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::size_t(std::max(2, std::atoi(argv[1]))) : 2000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (auto reason = LocalService::unavailableReason()) {
        fail(*reason);
    }
    const auto app = korvane::testing::makeWidgetApplication(argc, argv);
    // The main executor on the Qt event loop, as in the program.
    QtMainExecutor executor;
    ScopedMainExecutor main(executor);
    Brand::registerFonts();
    // The event loop runs (and with it the main executor's work) until `done`.
    const auto waitUntil = [](const std::function<bool()>& done, std::chrono::milliseconds limit = 120s) {
        if (done()) {
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        QEventLoop events;
        QTimer poll;
        poll.setInterval(2);
        bool reached = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) {
                reached = true;
                events.quit();
            } else if (std::chrono::steady_clock::now() > deadline) {
                events.quit();
            }
        });
        poll.start();
        events.exec();
        return reached;
    };
    const auto run = [&](Async<void> work) {
        const Task<void> task =
            spawn(GuiThread::executor(),
                  [work = std::move(work)]() mutable -> Async<void> { co_await std::move(work); });
        if (!waitUntil([&] { return task.isFinished(); }, 60s)) {
            fail("the bench's own work never ended");
        }
    };

    korvane::testing::TemporaryDirectory folder;
    // A picture of its own for every picture of the chat.
    LocalService service({.folder = folder.path() + "/service",
                          .seedPhotos = count / 2 * 3,
                          .assistantPauseScale = 0.01,
                          .aiFeaturesEnabled = true});
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string chatID = service.seedLongAssistantChat("Coast notes", now, count);
    std::string stored;
    for (const auto& chat : service.assistantChats()) {
        if (chat.id == chatID) {
            stored = chat.messages;
        }
    }

    // The decoding the program does off the main thread, beside the floor of any reading.
    {
        std::vector<double> ours, floor;
        std::size_t readBack = 0;
        for (int run = 0; run < 5; ++run) {
            auto start = std::chrono::steady_clock::now();
            readBack += AssistantUIMessage::decodeList(stored).size();
            ours.push_back(millis(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            readBack += boost::json::parse(stored).as_array().size();
            floor.push_back(millis(std::chrono::steady_clock::now() - start));
        }
        std::printf("stored chat: %zu messages, %.2f MB of JSON, %d runs, %dx%d, load %s\n", count,
                    double(stored.size()) / 1e6, runs, paneSize.width(), paneSize.height(),
                    bench::loadAverages().c_str());
        std::printf("%-30s median %7.1f ms (off the main thread; read %zu)\n", "decodeList",
                    bench::medianOf(ours), readBack);
        std::printf("%-30s median %7.1f ms\n", "Boost.JSON parse", bench::medianOf(floor));
    }

    // Signed in as the program is, through the credentials file it shares with the command-line
    // tool.
    const std::string credentials = folder.path() + "/credentials.json";
    const auto [access, refresh] = service.issueSignIn();
    run(CredentialsStore(credentials, "default").save({access, refresh}));
    KorvaneClientConfiguration configuration;
    configuration.source = "desktop";
    configuration.version = "1.0.0";
    configuration.endpoints = KorvaneEndpoints(service.apiURL(), service.webURL());
    configuration.session = SharedCredentialsSession::make(CredentialsStore(credentials, "default"));
    KorvaneClient::configure(configuration);
    PreferenceStore defaults("stored-chat-bench", folder.path());
    auto network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    auto store = TobrinStore::make({
        .network = network,
        .chats = std::make_shared<SidebarChatsModel>(),
        .signedIn = true,
        .handoff = [] { return std::optional<TobrinHandoff>(); },
        .clearHandoff = [] {},
        .makeConversation =
            [&defaults](const std::shared_ptr<NetworkService>& network) {
                return TobrinConversation::make(
                    network, &defaults, []() -> Async<ChatLocationSharing::LocateResult> {
                        co_return ChatLocationSharing::LocateResult::unavailable();
                    });
            },
    });
    if (!waitUntil([&] { return store->home().hasLoaded(); })) {
        fail("the assistant's home never loaded");
    }

    std::vector<Figures> opened, left, returned, newChat, reference;
    for (int run = 0; run < runs; ++run) {
        TobrinChatView chat(store, {});
        QWidget* view = chat.view();
        view->resize(paneSize);
        view->show();
        waitUntil([&] { return chat.showingHome() == true; });
        waitUntil([] { return RemoteImagePipeline::shared().runningLoads() == 0; }, 30s);
        TobrinTranscriptColumn& transcript = *chat.transcript();

        // Shown: every message a row, the spinner gone, the transcript at its bottom and the
        // pictures in view drawn.
        const auto shown = [&] {
            const QRect visible = transcript.visibleRect();
            if (chat.showingHome() != false || chat.loading()->isVisible() ||
                transcript.rowCount() != count || visible.isEmpty() ||
                visible.bottom() + 1 < transcript.contentHeight()) {
                return false;
            }
            for (RemoteImageView* picture : korvane::testing::viewsOf<RemoteImageView>(&transcript)) {
                const QRect at(picture->mapTo(&transcript, QPoint(0, 0)), picture->size());
                if (picture->isVisibleTo(view) && visible.intersects(at) && !picture->hasImage()) {
                    return false;
                }
            }
            return true;
        };
        const auto measure = [&](const std::function<void()>& act, const std::function<bool()>& done) {
            Figures figures;
            const std::size_t picturesBefore = service.thumbnailsAsked();
            korvane::testing::PeakMemoryWatch memory;
            korvane::testing::MainThreadWatchdog watchdog;
            const auto start = std::chrono::steady_clock::now();
            act();
            if (!waitUntil(done)) {
                fail("the chat pane never got there");
            }
            (void)view->grab();
            figures.shownMs = millis(std::chrono::steady_clock::now() - start);
            figures.longestBlockMs = double(watchdog.longestBlock().count());
            figures.grownMB = double(memory.grownBytes()) / (1024 * 1024);
            // Pictures asked for by what is shown: they may still be arriving.
            waitUntil([] { return RemoteImagePipeline::shared().runningLoads() == 0; }, 30s);
            figures.pictures = service.thumbnailsAsked() - picturesBefore;
            figures.rowViews = transcript.liveRowViews().size();
            return figures;
        };

        opened.push_back(measure([&] { store->openChat(chatID); }, shown));
        if (const char* picture = std::getenv("KORVANE_BENCH_PICTURE"); picture && run == 0) {
            view->grab().save(QString::fromUtf8(picture));
        }
        left.push_back(measure([&] { view->hide(); }, [&] { return !view->isVisible(); }));
        returned.push_back(measure([&] { view->show(); }, shown));
        newChat.push_back(measure([&] { store->openChat(std::nullopt); },
                                  [&] { return chat.showingHome() == true && transcript.rowCount() == 0; }));
        view->hide();
    }

    // The reference, over the rows the chat's messages make.
    {
        const QStringList texts =
            rowTexts(TobrinTranscriptRow::rows(AssistantUIMessage::decodeList(stored), std::nullopt, false));
        unsigned checksum = 0;
        for (int run = 0; run < runs; ++run) {
            korvane::testing::TextListReference list(paneSize.width(), paneSize.height());
            QCoreApplication::processEvents();
            Figures figures;
            korvane::testing::PeakMemoryWatch memory;
            korvane::testing::MainThreadWatchdog watchdog;
            const auto start = std::chrono::steady_clock::now();
            checksum += list.show(texts) & 0xff;
            QCoreApplication::processEvents();
            figures.shownMs = millis(std::chrono::steady_clock::now() - start);
            figures.longestBlockMs = double(watchdog.longestBlock().count());
            figures.grownMB = double(memory.grownBytes()) / (1024 * 1024);
            figures.rowViews = std::size_t(texts.size());
            reference.push_back(figures);
        }
        std::printf("(reference checksum %u)\n", checksum);
    }

    print("open the chat", opened);
    print("leave it for another screen", left);
    print("come back to it", returned);
    print("leave it for a new chat", newChat);
    print("QListView of the rows' texts", reference);
    std::printf("goal: no block over 100 ms opening, leaving or coming back; growth at most 150 MB\n");

    waitUntil([] { return RemoteImagePipeline::shared().runningLoads() == 0; }, 30s);
    run(store->close());
    run(store->waitForTasks());
    store.reset();
    network.reset();
    KorvaneClient::configure({});
    return 0;
}

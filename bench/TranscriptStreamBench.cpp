// A chat of 200 stored messages while a 20 KB reply streams into it at the turn emitter's pace
// (one snapshot per 66 ms interval, about 100 bytes of new text each): for every snapshot the
// transcript's rows are made again and handed to the transcript's column, which hands each row
// view it keeps (those near the bottom) its row (the stored ones unchanged, the streaming reply
// grown); the column measured and laid out, scrolled to its bottom and painted, as the chat pane
// does; beside a bare QTextEdit::setPlainText of the same transcript's text per snapshot,
// scrolled and painted the same way, in the same run. Prints the least and the median time per
// snapshot of each over the runs, and their ratio; the goal is one 16 ms frame.
//
//     TranscriptStreamBench [runs] [stored messages]      (3 runs, 200 messages)
#include "BenchFigures.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "testing/qt/ListViewReference.h"
#include "testing/qt/PlainTextReference.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace korvane;
using korvane::bench::Spread;
using korvane::bench::spreadOf;

namespace {

constexpr std::size_t replyBytes = 20 * 1024;
// What arrives in one emitter interval of 66 ms at a fast model's pace.
constexpr std::size_t bytesPerSnapshot = 100;
constexpr int width = 860;
constexpr int height = 900;

AssistantUIMessage message(std::string id, AssistantUIMessage::Role role, std::string text, bool streaming) {
    AssistantUIMessage out;
    out.id = std::move(id);
    out.role = role;
    out.parts.push_back(AssistantTextPart{std::move(text), streaming});
    return out;
}

// A question and a markdown answer, over and over.
std::vector<AssistantUIMessage> storedChat(int storedMessages) {
    std::vector<AssistantUIMessage> out;
    for (int i = 0; i < storedMessages; i += 2) {
        out.push_back(
            message("user-" + std::to_string(i), AssistantUIMessage::Role::user,
                    "Where should I stand for the sunrise on day " + std::to_string(i / 2 + 1) + "?", false));
        out.push_back(message("reply-" + std::to_string(i), AssistantUIMessage::Role::assistant,
                              "## Day " + std::to_string(i / 2 + 1) +
                                  "\n\nWalk up to the **east ridge** about *forty minutes* early and read "
                                  "[the spot's page](https://korvane.test/spots/" +
                                  std::to_string(i) +
                                  ") for the path of the sun.\n\n- A wide lens\n- A tripod\n- `ISO 100`\n",
                              false));
    }
    return out;
}

// The reply that streams: sections of prose and lists until it reaches 20 KB.
std::string streamedReply() {
    std::string text;
    for (int section = 1; text.size() < replyBytes; ++section) {
        text += "### Light on the ridge, part " + std::to_string(section) +
                "\n\nThe **golden hour** starts about *forty minutes* before sunrise; meter for the `sky` "
                "first and keep the old plan as a fallback.\n\n- Arrive early\n- Bracket three stops\n\n";
    }
    return text.substr(0, replyBytes);
}

std::string plainText(const std::vector<AssistantUIMessage>& messages, const AssistantUIMessage& live) {
    std::string text;
    for (const AssistantUIMessage& m : messages) {
        text += m.text() + "\n\n";
    }
    return text + live.text();
}

void paint(QWidget& viewport, QImage& canvas, double& checksum) {
    QPainter painter(&canvas);
    viewport.render(&painter);
    painter.end();
    checksum += canvas.pixel(width / 2, height / 2) & 0xff;
}

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The transcript as the chat pane keeps it: the rows in the transcript's column, which keeps views
// only for those near the part in view, in a view that scrolls.
class Transcript {
public:
    Transcript()
        : column_(new TobrinTranscriptColumn(28, make))
        , scroll_(column_) {
        scroll_.resize(width, height);
        scroll_.show();
    }

    void apply(const std::vector<TobrinTranscriptRow>& rows) {
        column_->setRows(rows);
        // What the chat pane does for new rows: the document laid out at its new height (the event
        // loop's pending layouts, the scroll view's own), at its bottom, and the rows near it
        // measured, again while their heights change.
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            scroll_.scrollToOrigin(std::max(0.0, scroll_.documentHeight() - scroll_.clipHeight()));
            column_->setVisibleRect(
                QRect(0, int(scroll_.origin()), column_->width(), int(scroll_.clipHeight())));
            if (!column_->realise().changed) {
                break;
            }
        }
    }

    QWidget& viewport() { return *scroll_.viewport(); }
    // How far the transcript scrolls: it grows with the reply once the layout has run.
    double scrollRange() const { return scroll_.documentHeight() - scroll_.clipHeight(); }
    std::size_t rowViews() const { return column_->liveRowViews().size(); }

private:
    static QWidget* make(const TobrinTranscriptRow& row) {
        if (std::holds_alternative<TobrinTranscriptRow::User>(row.value)) {
            return new TobrinUserMessageView(TobrinHostRef());
        }
        if (std::holds_alternative<TobrinTranscriptRow::Reply>(row.value)) {
            return new TobrinReplyView(TobrinHostRef());
        }
        return new TobrinAwaitingView();
    }

    TobrinTranscriptColumn* column_;
    PageScrollView scroll_;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int storedMessages = argc > 2 ? std::max(2, std::atoi(argv[2])) : 200;
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);
    Brand::registerFonts();
    const std::vector<AssistantUIMessage> stored = storedChat(storedMessages);
    const std::string reply = streamedReply();
    std::vector<AssistantUIMessage> snapshots;
    for (std::size_t length = bytesPerSnapshot; length < reply.size() + bytesPerSnapshot;
         length += bytesPerSnapshot) {
        snapshots.push_back(message("reply-live", AssistantUIMessage::Role::assistant,
                                    reply.substr(0, std::min(length, reply.size())), true));
    }

    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    double checksum = 0;
    std::vector<double> ours, applied, bare;
    for (int run = 0; run < runs; ++run) {
        {
            Transcript transcript;
            transcript.apply(TobrinTranscriptRow::rows(stored, std::nullopt, false));
            QCoreApplication::processEvents();
            for (const AssistantUIMessage& live : snapshots) {
                const auto start = std::chrono::steady_clock::now();
                transcript.apply(TobrinTranscriptRow::rows(stored, live, false));
                const auto laidOut = std::chrono::steady_clock::now();
                paint(transcript.viewport(), canvas, checksum);
                ours.push_back(millis(std::chrono::steady_clock::now() - start));
                applied.push_back(millis(laidOut - start));
                QCoreApplication::processEvents();
            }
            if (run == 0) {
                std::printf("transcript scroll range %.0f pt at the end, %zu row views\n",
                            transcript.scrollRange(), transcript.rowViews());
                if (const char* picture = std::getenv("KORVANE_BENCH_PICTURE")) {
                    canvas.save(QString::fromUtf8(picture));
                }
            }
        }
        {
            testing::PlainTextReference edit(width, height);
            QCoreApplication::processEvents();
            for (const AssistantUIMessage& live : snapshots) {
                const QString text = QString::fromStdString(plainText(stored, live));
                const auto start = std::chrono::steady_clock::now();
                checksum += edit.show(text) & 0xff;
                bare.push_back(millis(std::chrono::steady_clock::now() - start));
                QCoreApplication::processEvents();
            }
        }
    }
    const Spread o = spreadOf(ours);
    const Spread a = spreadOf(applied);
    const Spread b = spreadOf(bare);
    std::printf("%d stored messages, a %zu-byte reply in %zu snapshots of %zu bytes, %dx%d, %d runs "
                "(checksum %.0f)\n",
                storedMessages, reply.size(), snapshots.size(), bytesPerSnapshot, width, height, runs,
                checksum);
    std::printf("transcript rows update + paint   least %7.2f ms  median %7.2f ms per snapshot\n", o.least,
                o.median);
    std::printf("  of which rows update + layout  least %7.2f ms  median %7.2f ms\n", a.least, a.median);
    std::printf("QTextEdit::setPlainText + paint  least %7.2f ms  median %7.2f ms per snapshot\n", b.least,
                b.median);
    std::printf("ratio transcript / setPlainText  least %.2f  median %.2f (goal: median within 16 ms)\n",
                o.least / b.least, o.median / b.median);
    return 0;
}

// A streamed 20 KB assistant reply (headings, paragraphs with emphasis, code and links, lists,
// quotes, fenced code) rendered at each of its 400 growing snapshots into one QTextDocument and
// laid out at the transcript's width, as the transcript renders a reply again while it grows;
// beside Qt's own QTextDocument::setMarkdown of the same snapshots into a document of its own,
// laid out the same way (the reference only: reply text never reaches setMarkdown in the
// application). Prints the time per snapshot of each, least and median over the runs, and the
// ratios.
//
// Arguments: [runs] [snapshots] (5 runs of 400 snapshots by default).

#include "BenchFigures.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/TobrinMarkdown.h"
#include "testing/qt/ListViewReference.h"

#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace korvane;
using korvane::bench::Spread;
using korvane::bench::spreadOf;

namespace {

int snapshots = 400;
int runs = 5;
constexpr int replyBytes = 20 * 1024;
constexpr double width = 760;

// The same reply every run: sections of prose, lists, a quote and code until it reaches 20 KB.
QString reply() {
    QString text;
    for (int section = 1; text.size() < replyBytes; ++section) {
        text += QStringLiteral("## Section %1: light on the ridge\n\n").arg(section);
        text += QStringLiteral(
                    "The **golden hour** starts about *forty minutes* before sunrise; meter for the "
                    "`sky` first and read [the spot's page](https://korvane.test/spots/%1) for the path "
                    "of the sun. Keep ~~the old plan~~ as a fallback.\n")
                    .arg(section);
        text +=
            QStringLiteral("- A wide lens for the ridge\n- A tripod with a remote release\n"
                           "    - spare batteries, it is cold\n1. Arrive early\n2. Bracket three stops\n\n");
        text += QStringLiteral("> The light turns *gold* for about `12 minutes`.\n\n");
        text +=
            QStringLiteral("```\nexposure = base * 2 ** stops\nshutter = 1 / %1\n```\n\n").arg(section * 10);
    }
    return text.left(replyBytes);
}

double perSnapshotMicros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / snapshots;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        runs = std::max(1, std::atoi(argv[1]));
    }
    if (argc > 2) {
        snapshots = std::max(1, std::atoi(argv[2]));
    }
    const auto app = testing::makeWidgetApplication(argc, argv);
    Brand::registerFonts();
    const QString text = reply();
    std::vector<QString> growing;
    for (int i = 1; i <= snapshots; ++i) {
        growing.push_back(text.left(text.size() * i / snapshots));
    }
    const TobrinMarkdown::Style style{Brand::font(14, FontWeight::regular()), Brand::assistantText(),
                                      Brand::assistantTextSecondary(), Brand::assistantFill(), 1.55};

    std::vector<double> ours, qt;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
        {
            QTextDocument document;
            document.setTextWidth(width);
            const auto start = std::chrono::steady_clock::now();
            for (const QString& snapshot : growing) {
                TobrinMarkdown::write(TobrinMarkdown::render(snapshot, style), document,
                                      AppearanceName::light);
                checksum += document.size().height();
            }
            ours.push_back(perSnapshotMicros(std::chrono::steady_clock::now() - start));
        }
        {
            QTextDocument document;
            document.setTextWidth(width);
            const auto start = std::chrono::steady_clock::now();
            for (const QString& snapshot : growing) {
                document.setMarkdown(snapshot);
                checksum += document.size().height();
            }
            qt.push_back(perSnapshotMicros(std::chrono::steady_clock::now() - start));
        }
    }
    const Spread m = spreadOf(ours);
    const Spread q = spreadOf(qt);
    std::printf("%lld-character reply, %d growing snapshots laid out at %.0f pt, %d runs (checksum %.0f)\n",
                static_cast<long long>(text.size()), snapshots, width, runs, checksum);
    std::printf("TobrinMarkdown render + write      least %8.1f us  median %8.1f us per snapshot\n", m.least,
                m.median);
    std::printf("QTextDocument::setMarkdown         least %8.1f us  median %8.1f us per snapshot\n", q.least,
                q.median);
    std::printf("ratio TobrinMarkdown / setMarkdown least %.2f  median %.2f\n", m.least / q.least,
                m.median / q.median);
    return 0;
}

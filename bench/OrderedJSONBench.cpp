// Parsing and writing a large state-file-like document with OrderedJSON, side by side with
// nlohmann::json (its insertion-ordered variant, the closest to our objects) and simdjson
// (DOM parse, and its minifying serializer of the parsed DOM).

#include "KorvaneHome/json/OrderedJSON.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <random>
#include <simdjson.h>
#include <string>

using korvane::OrderedJSON;

namespace {

// About 20 MB of what an upload ledger looks like: records with identifiers, paths, digests,
// sizes, fractions, timestamps, notes with escapes and non-ASCII text, small nested objects,
// plus a map keyed by integer-like identifiers.
const std::string& document() {
    // Built on the first call and kept for the life of the process, so the benchmarks that read it
    // share one text. Callers fetch it before their timed loop, which keeps the building out of
    // the figures.
    static const std::string text = [] {
        // The fixed seed makes the draws repeat from run to run; a different seed changes the text
        // that gets measured.
        std::mt19937_64 random(7);
        auto hex = [&](int length) {
            static const char digits[] = "0123456789abcdef";
            std::string out;
            for (int i = 0; i < length; ++i) {
                out += digits[random() % 16];
            }
            return out;
        };
        // Most of these make a writer escape something (line feed, quotes, tab, backslash, a
        // control character) or carry non-ASCII text through; the first is the plain case.
        const char* const notes[] = {"first upload",
                                     "line one\nline two",
                                     "said \"keep\" twice",
                                     "tab\tseparated\tnote",
                                     "caf\u00e9 \u00e0 Z\u00fcrich \U0001F600",
                                     "path C:\\\\photos\\\\raw",
                                     "\u6771\u4eac 2023",
                                     "control \u0001 kept"};
        const char* const states[] = {"queued", "uploading", "done", "failed"};
        OrderedJSON::Array uploads;
        OrderedJSON::Object byNumber;
        // An estimate, not a measurement: each record counts as 560 bytes, so the loop ends after
        // 35,715 records (35,714 × 560 = 19,999,840 is still below the limit). Change the 560 when
        // the fields of a record change much.
        std::size_t approximate = 0;
        for (int i = 0; approximate < 20'000'000; ++i) {
            // The remainders keep the fields well formed: month 1 to 9 after a literal 0, day 10
            // to 19. Record 13 gets the path .../2018/IMG_13.JPG and the time
            // 2024-05-13T12:33:00.123Z. The progress runs from 0 to 1, both included.
            OrderedJSON::Object record{
                {"id", hex(8) + "-" + hex(4) + "-" + hex(4) + "-" + hex(4) + "-" + hex(12)},
                {"path", "/home/someone/Pictures/" + std::to_string(2015 + i % 10) + "/IMG_" +
                             std::to_string(i) + (i % 5 == 0 ? ".MOV" : ".JPG")},
                {"sha256", hex(64)},
                {"size", static_cast<double>(random() % 80'000'000)},
                {"progress", static_cast<double>(random() % 10000) / 9999.0},
                {"state", states[i % 4]},
                {"createdAt", "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T12:3" +
                                  std::to_string(i % 10) + ":00.123Z"},
                {"note", notes[i % 8]},
                {"metadata",
                 OrderedJSON::Object{{"width", 6000},
                                     {"height", 4000},
                                     {"latitude", 52.52 + static_cast<double>(random() % 1000) / 1e5},
                                     {"longitude", -13.4 - static_cast<double>(random() % 1000) / 1e5},
                                     {"camera", "X-T5"}}},
                {"parts", OrderedJSON::Array{1, 2, 3, static_cast<double>(i)}},
                {"retried", i % 7 == 0},
                {"error", nullptr},
            };
            if (i % 10 == 0) {
                // Must come before the record is moved into the array below, since it still reads
                // the identifier. Every tenth record gives 3,572 entries, with distinct keys
                // because i never repeats.
                byNumber.entries.push_back({std::to_string(i), record.stringOrEmpty("id")});
            }
            approximate += 560;
            uploads.push_back(std::move(record));
        }
        OrderedJSON root = OrderedJSON::Object{
            {"version", 2}, {"uploads", std::move(uploads)}, {"byNumber", std::move(byNumber)}};
        // The text comes from OrderedJSON's own writer, so the other libraries parse its spacing
        // and its number forms too.
        return OrderedJSON::fileData(root);
    }();
    return text;
}

void OrderedJSONParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // The value is made and destroyed inside the loop, so the time covers freeing the tree as
        // well as building it.
        OrderedJSON value = OrderedJSON::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Parsing happens once, ahead of the loop; only the writing is timed.
void OrderedJSONWrite(benchmark::State& state) {
    OrderedJSON value = OrderedJSON::parse(document());
    const int indent = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = OrderedJSON::text(value, indent);
        // Counted from the output, because its length depends on the indent. Bytes per second
        // therefore compare poorly between indents; the times are the better measure.
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The writer sizes its output by the last document the thread wrote. Writing a small one
// in between shows the cost when that guess is wrong and the output grows from small.
void OrderedJSONWriteAfterSmall(benchmark::State& state) {
    OrderedJSON value = OrderedJSON::parse(document());
    const OrderedJSON small = OrderedJSON::Object{{"version", 2}};
    const int indent = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Has to stay inside the loop: the large write that follows would otherwise leave a good
        // size guess for the next iteration. Its own time is included, but is tiny beside the
        // large document's.
        benchmark::DoNotOptimize(OrderedJSON::text(small, indent));
        std::string out = OrderedJSON::text(value, indent);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void NlohmannParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NlohmannWrite(benchmark::State& state) {
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(document());
    const int indent = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // In nlohmann, an indent of 0 still breaks lines and only a negative one writes compactly,
        // so 0 becomes -1 here.
        std::string out = value.dump(indent > 0 ? indent : -1);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void SimdjsonParse(benchmark::State& state) {
    // simdjson reads past the end of its input, so it needs this padded copy, made before timing
    // starts.
    simdjson::padded_string text(document());
    // One parser serves all iterations and reuses its buffers, whereas the other two parse
    // benchmarks build a new tree each time.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the document");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void SimdjsonWrite(benchmark::State& state) {
    simdjson::padded_string text(document());
    simdjson::dom::parser parser;
    // Refers to memory the parser owns: the parser must outlive it and must not parse again while
    // it is in use.
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        state.SkipWithError("simdjson refused the document");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = simdjson::minify(root);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

} // namespace

BENCHMARK(OrderedJSONParse)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonParse)->Unit(benchmark::kMillisecond);
// Each Arg registers a separate run, reported as indent:0 and indent:2, and reaches the function
// as state.range(0).
BENCHMARK(OrderedJSONWrite)->Arg(0)->Arg(2)->ArgName("indent")->Unit(benchmark::kMillisecond);
BENCHMARK(OrderedJSONWriteAfterSmall)->Arg(0)->Arg(2)->ArgName("indent")->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannWrite)->Arg(0)->Arg(2)->ArgName("indent")->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

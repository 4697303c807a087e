// Opening a long stored chat: the messages text of a chat of 2,000 messages (about 5 MB, every
// part type, tool calls whose outputs carry entities, maps and article saves) read into messages
// with AssistantUIMessage::decodeList and written back, side by side with a plain Boost.JSON parse
// and serialise of the same text, which is the floor any reading of the text pays. Prints the
// least and the median time of both over several runs, and their ratio.
//
// Arguments: [messages] [runs]; 2000 messages and 15 runs by default.
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/JSONValue.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;

namespace {

std::string photo(long id) {
    std::string n = std::to_string(id);
    return R"({"kind":"photo","id":)" + n + R"(,"name":"IMG_)" + n +
           R"(.JPG","thumbnail":{"url":"https://files.korvane.example/t/)" + n +
           R"(.jpg","width":320,"height":240,"blurhash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj"},"original":{"url":"https://files.korvane.example/o/)" +
           n +
           R"(.jpg","width":4032,"height":3024},"capturedAt":1700000000.5,"place":"Biarritz","latitude":43.48,"longitude":-1.55})";
}

std::string words(long seed, int count) {
    static const char* vocabulary[] = {"the",
                                       "coast",
                                       "light",
                                       "at",
                                       "dusk",
                                       "**dunes**",
                                       "and",
                                       "a",
                                       "quiet",
                                       "harbour",
                                       "[map](https://k.example/m)",
                                       "with",
                                       "`salt`",
                                       "wind"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += i % 17 == 0 ? "\\n" : " ";
        out += vocabulary[(seed + i * 7) % 14];
    }
    return out;
}

std::string userMessage(long i) {
    std::string n = std::to_string(i);
    return R"({"id":"u)" + n +
           R"(","role":"user","parts":[{"type":"file","mediaType":"image/jpeg","url":"https://files.korvane.example/a/)" +
           n + R"(.jpg","filename":"beach.jpg"},{"type":"data-contextRef","data":{"kind":"photo","id":)" + n +
           R"(,"label":"Dune","thumbnail":{"url":"https://files.korvane.example/t/)" + n +
           R"(.jpg"}}},{"type":"text","text":")" + words(i, 60) +
           R"("}],"metadata":{"createdAt":1798365600500}})";
}

std::string assistantMessage(long i) {
    std::string n = std::to_string(i);
    std::string entities = photo(i * 10 + 1) + "," + photo(i * 10 + 2) + "," + photo(i * 10 + 3);
    return R"({"id":"a)" + n +
           R"(","role":"assistant","metadata":{"chatId":"chat-1","model":"korvane-large","creditsRemaining":120.0,"createdAt":1798365600500,"mode":"edit"},"parts":[)"
           R"({"type":"step-start"},{"type":"reasoning","text":")" +
           words(i + 3, 90) + R"("},{"type":"tool-searchImages","toolCallId":"c)" + n +
           R"(","state":"output-available","input":{"query":"coast"},"output":{"success":true,"entities":[)" +
           entities + R"(]}},{"type":"tool-showMap","toolCallId":"m)" + n +
           R"(","state":"output-available","input":{},"output":{"success":true,"map":{"photos":[)" +
           photo(i * 10 + 4) + R"(]}}},{"type":"tool-saveAlbumArticle","toolCallId":"s)" + n +
           R"(","state":"output-available","input":{"title":"Sea days","content":")" + words(i + 5, 50) +
           R"("},"output":{"success":true,"albumId":3,"albumName":"Coast","articleId":8,"revision":2,"created":false}},)"
           R"({"type":"dynamic-tool","toolName":"mcp__maps__route","toolCallId":"d)" +
           n +
           R"(","state":"output-error","input":{"to":"Bayonne"},"errorText":"No route"},)"
           R"({"type":"data-plan","id":"p)" +
           n +
           R"(","data":{"steps":["look","pick"]}},{"type":"source-url","sourceId":"s1","url":"https://k.example/guide"},)"
           R"({"type":"text","text":")" +
           words(i + 11, 120) + R"("}]})";
}

std::string chat(long messages) {
    std::string text = "[";
    for (long i = 0; i < messages; ++i) {
        if (i)
            text += ",";
        text += i % 2 == 0 ? userMessage(i) : assistantMessage(i);
    }
    return text + "]";
}

struct Figures {
    double least;
    double median;
};

template <class Run> Figures measure(int runs, Run run) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 2000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    std::string text = chat(count);

    std::size_t readBack = 0;
    auto messages = AssistantUIMessage::decodeList(text);
    if (messages.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "read %zu of %ld messages\n", messages.size(), count);
        return 1;
    }

    Figures ours = measure(runs, [&] {
        auto read = AssistantUIMessage::decodeList(text);
        JSONValue::Array written;
        written.reserve(read.size());
        for (const auto& m : read)
            written.push_back(m.json());
        readBack += JSONValue(std::move(written)).jsonString().size();
    });
    Figures floor = measure(runs, [&] {
        boost::json::value parsed = boost::json::parse(text);
        readBack += boost::json::serialize(parsed).size();
    });

    double load[3] = {0, 0, 0};
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(file);
    }
    std::printf("stored chat: %ld messages, %.2f MB of JSON, %d runs, load %.1f %.1f %.1f\n", count,
                double(text.size()) / 1e6, runs, load[0], load[1], load[2]);
    std::printf("%-44s least %8.1f ms  median %8.1f ms\n", "decodeList + re-encode", ours.least * 1e3,
                ours.median * 1e3);
    std::printf("%-44s least %8.1f ms  median %8.1f ms\n", "Boost.JSON parse + serialize", floor.least * 1e3,
                floor.median * 1e3);
    std::printf("ratio (ours / Boost.JSON): least %.1fx  median %.1fx\n", ours.least / floor.least,
                ours.median / floor.median);
    return readBack > 0 ? 0 : 1;
}

#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"

#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/streams/CCAPIChunkParser.h"

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

namespace {

struct StreamRequest {
    std::string path;
    std::vector<CCAPIQueryItem> query;
    std::optional<std::string> accept;
    std::optional<std::chrono::milliseconds> timeout;
};

// The read loop every reader shares, run by the stream's own task on the client's strand. `cut`
// holds the stream's parser and cuts one network chunk with it: it sends the elements the chunk
// completed and returns false when the stream must end there (it has then sent the error it
// ends with).
template <class Item, class Cut>
Async<void> readStream(std::shared_ptr<CCAPIClient> client, StreamRequest request, Channel<Item> channel,
                       Cut cut) {
    try {
        CCAPIStreamedAnswer answer = co_await client->performStreaming(
            CCAPIHTTPMethod::get, std::move(request.path), std::move(request.query),
            std::move(request.accept), std::nullopt, request.timeout);
        const std::string failed = co_await CCAPIClient::errorBody(answer);
        ensureCCAPISuccess(answer.head.status, failed);
        Executor& strand = client->executor();
        bool going = true;
        while (going) {
            std::optional<std::string> chunk = co_await answer.body->nextChunk();
            if (!chunk) {
                break;
            }
            going = cut(*chunk, channel);
            answer.body->recycle(std::move(*chunk));
            // A chunk that has already arrived is taken without leaving the strand: a camera
            // sending faster than the parser cuts would otherwise keep the client's other
            // requests, and a relay of this stream, from their turn.
            co_await switchTo(strand);
        }
        // Leaving the scope lets go of the answer: a body not read to its end is abandoned and
        // its connection closed.
    } catch (...) {
        // Every failure, cancellation included, ends the stream for its consumer, who rethrows it.
        channel.send(Item(std::current_exception()));
    }
    channel.finish();
}

template <class T, class Cut>
ThrowingStream<T> openStream(std::shared_ptr<CCAPIClient> client, StreamRequest request, Cut cut,
                             typename ThrowingStream<T>::Supersedes supersedes = nullptr) {
    Channel<typename ThrowingStream<T>::Item> channel = ThrowingStream<T>::channel(std::move(supersedes));
    Executor& strand = client->executor();
    auto reader = spawn(strand, [client = std::move(client), request = std::move(request), channel,
                                 cut = std::move(cut)]() mutable {
        return readStream(std::move(client), std::move(request), channel, std::move(cut));
    });
    // Runs once, when the stream terminates for whatever reason (the consumer left, or the
    // reader finished it); after a normal end it has nothing left to stop.
    channel.onTermination([reader] { reader.cancel(); });
    return ThrowingStream<T>(std::move(channel));
}

// The cut of parsers that never end a stream: every element each chunk completes is sent.
template <class Parser> auto everyElement() {
    return [parser = Parser()](const std::string& chunk, const auto& channel) mutable {
        for (auto& element : parser.feed(std::string_view(chunk))) {
            channel.send(std::move(element));
        }
        return true;
    };
}

} // namespace

ThrowingStream<std::vector<std::string>>
streamChunkedList(std::shared_ptr<CCAPIClient> client, std::string path, std::vector<CCAPIQueryItem> query) {
    using Item = ThrowingStream<std::vector<std::string>>::Item;
    auto cut = [parser = CCAPIChunkParser()](const std::string& chunk, const Channel<Item>& channel) mutable {
        for (auto& outcome : parser.feed(std::string_view(chunk))) {
            if (auto* failure = std::get_if<CCAPIError>(&outcome)) {
                channel.send(Item(std::make_exception_ptr(std::move(*failure))));
                return false;
            }
            auto& object = std::get<CCAPIChunkParser::Object>(outcome);
            if (auto* message = std::get_if<CCAPIChunkParser::Message>(&object)) {
                channel.send(
                    Item(std::make_exception_ptr(CCAPIError::serverError(std::move(message->text)))));
                return false;
            }
            channel.send(Item(std::move(std::get<CCAPIChunkParser::Items>(object).items)));
        }
        return true;
    };
    return openStream<std::vector<std::string>>(
        std::move(client), {std::move(path), std::move(query), "application/octet-stream", std::nullopt},
        std::move(cut));
}

ThrowingStream<CCAPIMultipartParser::Body>
streamMultipart(std::shared_ptr<CCAPIClient> client, std::string path, std::vector<CCAPIQueryItem> query,
                ThrowingStream<CCAPIMultipartParser::Body>::Supersedes supersedes) {
    return openStream<CCAPIMultipartParser::Body>(
        std::move(client), {std::move(path), std::move(query), "multipart/x-mixed-replace", std::nullopt},
        everyElement<CCAPIMultipartParser>(), std::move(supersedes));
}

ThrowingStream<CCAPIBinaryUnitParser::Unit>
streamBinaryUnits(std::shared_ptr<CCAPIClient> client, std::string path, std::vector<CCAPIQueryItem> query,
                  std::optional<std::chrono::milliseconds> timeout,
                  ThrowingStream<CCAPIBinaryUnitParser::Unit>::Supersedes supersedes) {
    return openStream<CCAPIBinaryUnitParser::Unit>(
        std::move(client), {std::move(path), std::move(query), "application/octet-stream", timeout},
        everyElement<CCAPIBinaryUnitParser>(), std::move(supersedes));
}

ThrowingStream<CCAPIJPEGFrameParser::Image>
streamJPEGFrames(std::shared_ptr<CCAPIClient> client, std::string path, std::vector<CCAPIQueryItem> query,
                 ThrowingStream<CCAPIJPEGFrameParser::Image>::Supersedes supersedes) {
    return openStream<CCAPIJPEGFrameParser::Image>(
        std::move(client), {std::move(path), std::move(query), std::nullopt, std::nullopt},
        everyElement<CCAPIJPEGFrameParser>(), std::move(supersedes));
}

} // namespace korvane

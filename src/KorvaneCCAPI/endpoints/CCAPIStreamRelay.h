#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "Concurrency/Task.h"

#include <exception>
#include <optional>
#include <utility>

namespace korvane {

// A stream made of another: a task on `executor` takes each element of `source` in order and
// passes on what `map` makes of it (none: the element is skipped), every one waiting for the
// consumer unless a later one supersedes it. The end of the source ends the stream, its failure
// fails it; a consumer that leaves cancels the task, which lets go of the source and so of its
// request.
template <class Out, class In, class Map>
ThrowingStream<Out> relayStream(Executor& executor, ThrowingStream<In> source, Map map,
                                typename ThrowingStream<Out>::Supersedes supersedes = nullptr) {
    using Item = typename ThrowingStream<Out>::Item;
    Channel<Item> channel = ThrowingStream<Out>::channel(std::move(supersedes));
    auto relay = spawn(executor, [source = std::move(source), channel, map = std::move(map)]() mutable {
        return [](ThrowingStream<In> from, Channel<Item> to, Map each) -> Async<void> {
            try {
                while (std::optional<In> element = co_await from.next()) {
                    if (std::optional<Out> made = each(std::move(*element))) {
                        to.send(Item(std::move(*made)));
                    }
                }
            } catch (...) {
                // The source's failure, cancellation included, is the relayed stream's: passed on.
                to.send(Item(std::current_exception()));
            }
            to.finish();
        }(std::move(source), channel, std::move(map));
    });
    channel.onTermination([relay] { relay.cancel(); });
    return ThrowingStream<Out>(std::move(channel));
}

} // namespace korvane

#pragma once

namespace korvane {

// The single-answer policies callers choose from.
enum class GraphQLCachePolicy { cacheFirst, networkFirst, networkOnly };

// How one request uses the cache and the network.
struct GraphQLFetchBehaviour {
    enum class CacheRead { never, beforeNetwork, onNetworkFailure };
    enum class Network { never, always, onCacheMiss };

    CacheRead cacheRead = CacheRead::never;
    Network network = Network::always;

    static constexpr GraphQLFetchBehaviour of(GraphQLCachePolicy policy) {
        switch (policy) {
        case GraphQLCachePolicy::cacheFirst:
            return {CacheRead::beforeNetwork, Network::onCacheMiss};
        case GraphQLCachePolicy::networkFirst:
            return {CacheRead::onNetworkFailure, Network::always};
        case GraphQLCachePolicy::networkOnly:
            break;
        }
        return {CacheRead::never, Network::always};
    }
    // The answer from the cache first, then the server's.
    static constexpr GraphQLFetchBehaviour cacheAndNetwork() {
        return {CacheRead::beforeNetwork, Network::always};
    }

    constexpr bool isCacheAndNetwork() const {
        return cacheRead == CacheRead::beforeNetwork && network == Network::always;
    }
    constexpr bool operator==(const GraphQLFetchBehaviour&) const = default;
};

} // namespace korvane

#pragma once

#include "KorvaneApp/Runtime/RuntimeHooks.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <optional>
#include <string>

namespace korvane {

// Ties the pipeline's caches to one run's account: the account signed in now and every change the
// run tells its account observers of, in the run's server environment. A run over another
// environment, or another account, therefore starts from empty caches.
template <class User>
void followAccountForRemoteImages(BasicRuntimeHooks<User>& hooks, std::string environment,
                                  const std::optional<User>& current,
                                  RemoteImagePipeline& pipeline = RemoteImagePipeline::shared()) {
    auto ownerOf = [environment](const std::optional<User>& user) {
        return RemoteImagePipeline::Owner{user ? std::optional<std::string>(user->id) : std::nullopt,
                                          environment};
    };
    pipeline.followOwner(ownerOf(current));
    hooks.observeAccount([ownerOf, pipeline = &pipeline](const std::optional<User>& user) {
        pipeline->followOwner(ownerOf(user));
    });
}

} // namespace korvane

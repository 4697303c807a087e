/*
 * Answers the chat models' reads and changes by sending GraphQL operations and copying the
 * generated response objects into the assistant's own value types. Each method hands a closure to
 * the GUI executor, and the work, including the mapping, happens in there. Queries go through
 * `ask`, while the two mutations call `perform` on the service directly. The closures hold a bare
 * `this`, so the data source has to stay alive until an operation has ended. No state is kept
 * between calls apart from the service pointer.
 */
#include "KorvaneClients/assistant/NetworkServiceChatDataSource.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/assistant/AssistantEffort.h"
#include "KorvaneGraphQL/operations/mutations/DeleteAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/mutations/RenameAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/queries/AssistantAiSkillsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatListQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantCreditsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantImageModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantPhotoCardQuery.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace korvane {

namespace API = KorvaneAPI;

namespace {

// Every read goes to the service, and an answer that carries data is used even when the service
// also reported errors: the chat screens would rather show what came than nothing.
template <class Query> Async<typename Query::Data> ask(NetworkService& service, Query query) {
    // `networkOnly` fits the reads here because a chat, a balance or a list may have changed since
    // it was last asked for. The final `true` is what lets partial data through.
    co_return co_await service.fetch(std::move(query), GraphQLCachePolicy::networkOnly, true);
}

} // namespace

// An unknown id is not a failure: it returns with `chat` empty, whereas a request that fails
// throws. Callers can therefore tell a missing chat from a broken connection.
Async<ChatDataSource::StoredChat> NetworkServiceChatDataSource::chat(std::string id) {
    // The id is moved into the closure because the body may run after this function has returned,
    // when its parameter is gone.
    return onExecutor(GuiThread::executor(), [this, id = std::move(id)]() -> Async<StoredChat> {
        auto data = co_await ask(*service_, API::AssistantChatQuery(id));
        StoredChat out;
        if (auto chat = data.me().assistantChat()) {
            out.chat = AssistantChatDetail(chat->id(), chat->title(), chat->model(), chat->messages(),
                                           chat->updatedAt());
        }
        // The chat's query does not ask for the balance; callers read it with `credits`.
        co_return out;
    });
}

// Page and page size go to the service as given, without a range check here.
Async<ChatDataSource::ChatPage> NetworkServiceChatDataSource::chats(std::int32_t page,
                                                                    std::int32_t pageSize) {
    return onExecutor(GuiThread::executor(), [this, page, pageSize]() -> Async<ChatPage> {
        auto data = co_await ask(
            *service_, API::AssistantChatListQuery(API::InputPagination{.page = page, .pageSize = pageSize}));
        auto list = data.me().assistantChats();
        ChatPage out;
        for (const auto& edge : list.edges()) {
            out.chats.emplace_back(edge.id(), edge.title(), edge.updatedAt());
        }
        // Taken from the service's page info, not worked out from the number of edges, so a full
        // last page does not promise another one.
        out.hasNextPage = list.pageInfo().hasNextPage();
        co_return out;
    });
}

Async<void> NetworkServiceChatDataSource::deleteChat(std::string id) {
    return onExecutor(GuiThread::executor(), [this, id = std::move(id)]() -> Async<void> {
        auto data = co_await service_->perform(API::DeleteAssistantChatMutation(id));
        // An answer that does not confirm the deletion is raised as an error, so a normal return
        // means that the service reported the chat as deleted.
        if (!data.deleteAssistantChat()) {
            throw NetworkError::noData();
        }
    });
}

Async<AssistantChatSummary> NetworkServiceChatDataSource::renameChat(std::string id, std::string title) {
    return onExecutor(GuiThread::executor(),
                      [this, id = std::move(id), title = std::move(title)]() -> Async<AssistantChatSummary> {
                          auto data = co_await service_->perform(API::RenameAssistantChatMutation(id, title));
                          // The summary is built from the chat in the answer, not from the title
                          // passed in, so the caller sees the title and the update time as the
                          // service reports them.
                          auto chat = data.renameAssistantChat();
                          co_return AssistantChatSummary(chat.id(), chat.title(), chat.updatedAt());
                      });
}

Async<std::vector<AssistantModelOption>> NetworkServiceChatDataSource::models() {
    return onExecutor(GuiThread::executor(), [this]() -> Async<std::vector<AssistantModelOption>> {
        auto data = co_await ask(*service_, API::AssistantModelsQuery());
        std::vector<AssistantModelOption> out;
        for (const auto& model : data.assistantModels()) {
            // The values are given by position and the efforts start out empty, to be filled
            // below. A change to the order of the option's fields has to be followed here.
            AssistantModelOption option{model.id(), model.label(), model.isDefault(), {}, model.provider()};
            // A level this client has no word for is left out; the model stays usable without it.
            for (const auto& effort : model.efforts()) {
                // With three levels of which one is unknown, the option ends up with two. If the
                // unknown one was the default, none of the remaining efforts is marked as default,
                // so readers cannot count on finding one.
                if (auto level = assistantEffort(effort.level())) {
                    option.efforts.push_back({*level, effort.isDefault()});
                }
            }
            out.push_back(std::move(option));
        }
        co_return out;
    });
}

// Disabled skills are dropped before sorting, and the entry's `enabled` and `sort` values are used
// up here: the options returned carry only the order, not the numbers behind it.
Async<std::vector<AssistantSkillOption>> NetworkServiceChatDataSource::skills() {
    return onExecutor(GuiThread::executor(), [this]() -> Async<std::vector<AssistantSkillOption>> {
        auto data = co_await ask(*service_, API::AssistantAiSkillsQuery());
        auto entries = data.myAiSkills();
        std::erase_if(entries, [](const auto& entry) { return !entry.enabled(); });
        // Stable, so entries with equal sort values keep the service's order: A with 2, B with 1
        // and C with 2 come out as B, A, C.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.sort() < b.sort(); });
        std::vector<AssistantSkillOption> out;
        for (const auto& entry : entries) {
            auto skill = entry.skill();
            out.push_back({skill.id(), skill.slug(), skill.name(), skill.description()});
        }
        co_return out;
    });
}

// Supplies the balance that `chat` leaves empty in its `StoredChat`.
Async<std::int64_t> NetworkServiceChatDataSource::credits() {
    return onExecutor(GuiThread::executor(), [this]() -> Async<std::int64_t> {
        auto data = co_await ask(*service_, API::AssistantCreditsQuery());
        co_return data.me().creditBalance();
    });
}

Async<std::vector<AssistantImageModelOption>> NetworkServiceChatDataSource::imageModels() {
    return onExecutor(GuiThread::executor(), [this]() -> Async<std::vector<AssistantImageModelOption>> {
        auto data = co_await ask(*service_, API::AssistantImageModelsQuery());
        std::vector<AssistantImageModelOption> out;
        for (const auto& model : data.assistantImageModels()) {
            // Here the default flag comes last, after the provider, unlike the model options
            // above, where it precedes the efforts and the provider. The values are matched by
            // position, so the two lists must not be copied from one another.
            out.push_back({model.id(), model.label(), model.provider(), model.isDefault()});
        }
        co_return out;
    });
}

// None stands for two cases that the caller cannot tell apart: an id outside the 32-bit range and
// an id for which the service returns no image. A failed request throws instead.
Async<std::optional<PhotoCardDetails>> NetworkServiceChatDataSource::photoCard(std::int64_t id) {
    return onExecutor(GuiThread::executor(), [this, id]() -> Async<std::optional<PhotoCardDetails>> {
        // The service's argument is a 32-bit integer: no photo has an id beyond it.
        if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
            // Without this check the cast below could change the id: 4294967297 would become 1 and
            // fetch the facts of a different photo. 2147483647 is the largest id that still gets
            // through.
            co_return std::nullopt;
        }
        auto data = co_await ask(*service_, API::AssistantPhotoCardQuery(static_cast<std::int32_t>(id)));
        auto image = data.image();
        if (!image) {
            co_return std::nullopt;
        }
        // Filled field by field, so the order of the card's members does not matter. A member
        // added to the card keeps its initial value until it is assigned here too.
        PhotoCardDetails card;
        card.id = image->id();
        card.filename = image->filename();
        card.fileExtension = image->extension();
        card.displayName = image->displayName();
        card.aiTitle = image->aiTitle();
        card.url = image->url();
        card.fullsizeUrl = image->fullsizeUrl();
        card.thumbnailUrl = image->thumbnailUrl();
        card.width = image->width();
        card.height = image->height();
        card.blurhash = image->blurhash();
        card.rotation = image->rotation();
        card.originalRotation = image->originalRotation();
        // The edits keep the order of the answer, and a photo without edits leaves the list empty.
        // Unlike the card itself, each edit is filled by position.
        for (const auto& edit : image->editedImages()) {
            card.edits.push_back({edit.url(), edit.thumbnailUrl(), edit.width(), edit.height(),
                                  edit.blurhash(), edit.createdAt()});
        }
        card.capturedAt = image->capturedAt();
        card.city = image->city();
        card.country = image->country();
        card.cameraMake = image->cameraMake();
        card.cameraModel = image->cameraModel();
        card.lensModel = image->lensModel();
        card.focalLength = image->focalLength();
        card.aperture = image->aperture();
        card.exposureTime = image->exposureTime();
        card.iso = image->iso();
        card.rate = image->rate();
        card.sizeBytes = image->sizeBytes();
        co_return card;
    });
}

} // namespace korvane

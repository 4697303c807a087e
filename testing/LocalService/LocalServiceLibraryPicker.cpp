// The lists the assistant's library picker pages: the library's photos as ImagesQuery asks for
// them, and the articles written from the account's journeys.
#include "testing/LocalService/LocalServiceStore.h"

#include <algorithm>

namespace korvane::testing::localservice {

namespace {

// Looks through the journeys in order and hands back a pointer into the store itself, so the
// result holds only while store.journeys is left unchanged. An id no journey has gives nullptr,
// which articles uses as its test for a missing journey.
const StoredJourney* findJourney(const MediaStore& store, std::int64_t id) {
    for (const StoredJourney& journey : store.journeys) {
        if (journey.id == id) {
            return &journey;
        }
    }
    return nullptr;
}

// The journey an article was written from, with the pictures that make its cover.
OrderedJSON articleJourney(const GraphQLCall& call, const StoredJourney& journey) {
    OrderedJSON::Array previews;
    for (std::int64_t id : journey.imageIds) {
        // An id whose photo is not in the store is skipped and does not use up one of the four
        // places. With image ids 1 to 6 and photo 2 missing, the previews are 1, 3, 4 and 5.
        if (const StoredPhoto* photo = findPhoto(call.store, id); photo && previews.size() < 4) {
            previews.push_back(photoNode(call, *photo));
        }
    }
    const StoredPhoto* cover = journey.coverImageId ? findPhoto(call.store, *journey.coverImageId) : nullptr;
    return OrderedJSON::Object{{"__typename", "Journey"},
                               {"id", journey.id},
                               {"name", journey.name},
                               {"isSecret", journey.isSecret},
                               {"coverImage", cover ? photoNode(call, *cover) : OrderedJSON()},
                               {"previewImages", std::move(previews)}};
}

ScriptedResponse articles(const GraphQLCall& call) {
    const Page page = pageOf(call.variables);
    if (page.error) {
        return operationError(*page.error);
    }
    // A keyword that is absent or is not a string means no filtering, so the whole list is paged.
    const OrderedJSON* keyword = call.variables ? call.variables->member("keyword") : nullptr;
    std::vector<const StoredArticle*> listed;
    for (const StoredArticle& article : call.store.articles) {
        // An article whose journey is gone is left out here, before paging. The edge built below
        // dereferences findJourney without a check and depends on this condition.
        if (findJourney(call.store, article.journeyId) &&
            (!keyword || !keyword->stringValue() || containsFolded(article.title, *keyword->stringValue()))) {
            listed.push_back(&article);
        }
    }
    // The newest changed first.
    std::stable_sort(listed.begin(), listed.end(), [](const StoredArticle* a, const StoredArticle* b) {
        // Equal times fall back to the higher id, which keeps the order the same from one page
        // request to the next. Articles (time 100, id 4), (100, 7) and (90, 9) come out as 7, 4,
        // 9.
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->id > b->id;
    });
    // The slice is cut from the filtered and sorted list, so its page info describes the articles
    // that match the keyword, not all that are stored.
    const PageSlice part = slice(page, listed.size());
    OrderedJSON::Array edges;
    for (std::size_t i = part.begin; i < part.end; ++i) {
        const StoredArticle& article = *listed[i];
        OrderedJSON::Array languages;
        for (const std::string& language : article.availableLanguages) {
            languages.push_back(language);
        }
        edges.push_back(OrderedJSON::Object{
            {"__typename", "Article"},
            {"id", article.id},
            {"title", article.title},
            {"status", article.status},
            {"defaultLanguage", article.defaultLanguage},
            {"availableLanguages", std::move(languages)},
            {"updatedAt", article.updatedAt},
            {"journey", articleJourney(call, *findJourney(call.store, article.journeyId))}});
    }
    OrderedJSON me =
        OrderedJSON::Object{{"__typename", "User"},
                            {"id", call.accountID},
                            {"articles", connection("ArticleConnection", std::move(edges), part.info)}};
    return selectedData(OrderedJSON::Object{{"me", std::move(me)}}, call.document);
}

} // namespace

// Returns none for an operation it does not handle, which lets graphQL go on to the next area.
std::optional<ScriptedResponse> pickerOperation(GraphQLCall& call, const std::string& slug) {
    if (call.operation == "ImagesQuery") {
        measureMedia(call.store);
        const Page page = pageOf(call.variables);
        if (page.error) {
            return operationError(*page.error);
        }
        const OrderedJSON* filter = call.variables ? call.variables->member("filter") : nullptr;
        const OrderedJSON* order = call.variables ? call.variables->member("orderBy") : nullptr;
        const bool newestUploadFirst =
            order && order->stringValue() && *order->stringValue() == "CREATED_AT_DESC";
        OrderedJSON images =
            imagesConnection(call, filter && !filter->isNull() ? filter : nullptr, page, newestUploadFirst);
        // Every photo of the account is its own.
        const OrderedJSON owner = OrderedJSON::Object{{"__typename", "PublicUserProfile"},
                                                      {"id", call.accountID},
                                                      {"name", "Ann"},
                                                      {"slug", slug},
                                                      {"avatar", ""}};
        // The owner is added to the finished connection in place, before selectedData receives it.
        // The entries of "edges" are themselves the photo objects, with no node wrapped inside, so
        // the field is set directly on each.
        if (OrderedJSON* edges = images.objectValue() ? images.objectValue()->value("edges") : nullptr) {
            if (auto* list = edges->arrayValue()) {
                for (OrderedJSON& edge : *list) {
                    if (auto* node = edge.objectValue()) {
                        node->setValue("owner", owner);
                    }
                }
            }
        }
        return selectedData(OrderedJSON::Object{{"images", std::move(images)}}, call.document);
    }
    if (call.operation == "LibraryArticlesQuery") {
        return articles(call);
    }
    return std::nullopt;
}

// Both ids of a seed come from the caller's counter, which is left at the next free value.
// Starting from 10, the journeys get 10, 12 and 14, their articles 11, 13 and 15, and nextID ends
// at 16.
void seedPickerLibrary(MediaStore& store, std::int64_t& nextID) {
    struct Seed {
        const char* journey;
        bool secret;
        const char* article;
        const char* status;
        const char* defaultLanguage;
        std::vector<std::string> languages;
    };
    const Seed seeds[] = {
        {"Lisbon Light", false, "Tram 28 at dawn", "published", "en", {"en", "und", ""}},
        {"Bergen Rain", false, "Fjord days", "draft", "und", {"en", "de"}},
        {"Private Garden", true, "Behind the hedge", "published", "en", {"en"}},
    };
    // The clock moves one step for each journey and one for each article, so no two articles share
    // a time. They get 1767225601, 1767225603 and 1767225605, and articles therefore lists the
    // seeds in reverse, "Behind the hedge" first.
    std::int64_t when = 1767225600;
    for (const Seed& seed : seeds) {
        StoredJourney journey;
        journey.id = nextID++;
        journey.name = seed.journey;
        journey.isSecret = seed.secret;
        journey.createdAt = journey.updatedAt = when++;
        store.journeys.push_back(journey);
        store.articles.push_back({.id = nextID++,
                                  .title = seed.article,
                                  .status = seed.status,
                                  .defaultLanguage = seed.defaultLanguage,
                                  .availableLanguages = seed.languages,
                                  .journeyId = journey.id,
                                  .updatedAt = when++});
    }
}

} // namespace korvane::testing::localservice

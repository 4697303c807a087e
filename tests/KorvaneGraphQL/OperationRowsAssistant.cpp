// Rows of the operation table: the assistant's stored chats, its choices and memory, and the
// library entities handed to it as context.

#include "KorvaneGraphQL/operations/mutations/DeleteAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/mutations/RenameAssistantChatMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdateMemoryPreferencesMutation.h"
#include "KorvaneGraphQL/operations/queries/AssistantAiSkillsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatListQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantChatQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantCreditsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantImageModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantModelsQuery.h"
#include "KorvaneGraphQL/operations/queries/AssistantPhotoCardQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinJourneyQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinPhotoQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinSpotQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopTobrinVideoQuery.h"
#include "KorvaneGraphQL/operations/queries/UserMemoryQuery.h"
#include "OperationTable.h"

namespace korvane::KorvaneAPI::testing_table {

// Adds one row per operation, with the values of each row in a fixed order and without labels. To
// add or change an operation, keep four things in step: the field selection in the document, the
// filled response, the sparse response, and the list of paths that can be null. In this table each
// null in a sparse response has its path in that list, while the list also names inner fields
// whose parent is null or empty there.
std::vector<OperationRow> assistantRows() {
    std::vector<OperationRow> rows;

    // The two sends differ only in the page number, which shows that it is passed through. The
    // filled response is consistent with itself: 21 chats at 20 per page make 2 pages. The sparse
    // one asks past the end, page 3 of 2, so edges is empty, hasNextPage is false and
    // hasPreviousPage is true. An empty page is a list without items and not a null, so no path is
    // listed.
    rows.push_back({
        "AssistantChatListQuery",
        "AssistantChatList",
        OperationKind::query,
        "query AssistantChatList($pagination: InputPagination!) { me { __typename id "
        "assistantChats(pagination: "
        "$pagination) { __typename edges { __typename id title updatedAt } pageInfo { __typename page "
        "pageSize "
        "totalCount totalPages hasNextPage hasPreviousPage } } } }",
        {
            {[] { return send(AssistantChatListQuery(page(1, 20))); },
             R"({"pagination":{"page":1,"pageSize":20}})"},
            {[] { return send(AssistantChatListQuery(page(2, 20))); },
             R"({"pagination":{"page":2,"pageSize":20}})"},
        },
        R"({"me":{"__typename":"User","id":7,"assistantChats":{"__typename":"AssistantChatConnection","edges":[
            {"__typename":"AssistantChat","id":"chat_1","title":"Where to shoot","updatedAt":1700000000.25}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":20,"totalCount":21,"totalPages":2,"hasNextPage":true,
                        "hasPreviousPage":false}}}})",
        R"({"me":{"__typename":"User","id":7,"assistantChats":{"__typename":"AssistantChatConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":3,"pageSize":20,"totalCount":21,"totalPages":2,
                        "hasNextPage":false,"hasPreviousPage":true}}}})",
        {},
        &AssistantChatListQuery::Data::selectionSetType,
    });

    // Chat ids are strings, so the variable is quoted. messages is declared as text that holds
    // JSON: after the response is parsed, its value is the string [{"role":"user"}], which has to
    // be parsed again to reach the messages. A chat that cannot be returned is a null
    // assistantChat inside a me that is still present, hence the single nullable path.
    rows.push_back({
        "AssistantChatQuery",
        "AssistantChat",
        OperationKind::query,
        "query AssistantChat($id: String!) { me { __typename id assistantChat(id: $id) { __typename id title "
        "model "
        "lastPath messages createdAt updatedAt } } }",
        {{[] { return send(AssistantChatQuery("chat_1")); }, R"({"id":"chat_1"})"}},
        R"({"me":{"__typename":"User","id":7,"assistantChat":{"__typename":"AssistantChat","id":"chat_1",
            "title":"Where to shoot","model":"tobrin-large","lastPath":"/spots","messages":"[{\"role\":\"user\"}]",
            "createdAt":1699999999,"updatedAt":1700000000.25}}})",
        R"({"me":{"__typename":"User","id":7,"assistantChat":null}})",
        {"me.assistantChat"},
        &AssistantChatQuery::Data::selectionSetType,
    });

    // The title contains curly quotes. They are not the ASCII quote that ends a JSON string, so
    // they are expected unescaped, both in the variables and in the response. The two variables
    // are written in alphabetical order, id before title, which here is also the order of the
    // constructor arguments. The filled updatedAt has a fraction and the sparse one is a plain 0,
    // so the field must accept both.
    rows.push_back({
        "RenameAssistantChatMutation",
        "RenameAssistantChat",
        OperationKind::mutation,
        "mutation RenameAssistantChat($id: String!, $title: String!) { renameAssistantChat(id: $id, title: "
        "$title) { "
        "__typename id title updatedAt } }",
        {{[] { return send(RenameAssistantChatMutation("chat_1", "Iceland “plans”")); },
          R"({"id":"chat_1","title":"Iceland “plans”"})"}},
        R"({"renameAssistantChat":{"__typename":"AssistantChat","id":"chat_1","title":"Iceland “plans”",
            "updatedAt":1700000001.5}})",
        R"({"renameAssistantChat":{"__typename":"AssistantChat","id":"chat_1","title":"","updatedAt":0}})",
        {},
        &RenameAssistantChatMutation::Data::selectionSetType,
    });

    // The answer is a bare Boolean, so there is no selection set and no __typename to expect. The
    // id is a String here and is sent as "chat_1" with quotes, unlike the integer id in
    // DesktopDeleteSftpCredentialMutation of the account rows.
    rows.push_back({
        "DeleteAssistantChatMutation",
        "DeleteAssistantChat",
        OperationKind::mutation,
        "mutation DeleteAssistantChat($id: String!) { deleteAssistantChat(id: $id) }",
        {{[] { return send(DeleteAssistantChatMutation("chat_1")); }, R"({"id":"chat_1"})"}},
        R"({"deleteAssistantChat":true})",
        R"({"deleteAssistantChat":false})",
        {},
        &DeleteAssistantChatMutation::Data::selectionSetType,
    });

    // isDefault appears at two levels, once on the model and once on each of its efforts, and the
    // two are read separately: the sample has a default model whose second effort, extreme, is not
    // the default. Efforts are a list inside a list, so the filled response needs a model with at
    // least one effort to exercise the inner type. An empty model list is the sparse case.
    rows.push_back({
        "AssistantModelsQuery",
        "AssistantModels",
        OperationKind::query,
        "query AssistantModels { assistantModels { __typename id label provider isDefault efforts { "
        "__typename level "
        "isDefault } } }",
        {{[] { return send(AssistantModelsQuery()); }, std::nullopt}},
        R"({"assistantModels":[{"__typename":"AssistantModel","id":"m1","label":"Large","provider":"p","isDefault":true,
            "efforts":[{"__typename":"AssistantEffort","level":"medium","isDefault":true},
                       {"__typename":"AssistantEffort","level":"extreme","isDefault":false}]}]})",
        R"({"assistantModels":[]})",
        {},
        &AssistantModelsQuery::Data::selectionSetType,
    });

    // Reads one number from the account. The balance is 0 in the sparse response and not null, so
    // an empty balance is an ordinary value and nothing is listed as nullable.
    rows.push_back({
        "AssistantCreditsQuery",
        "AssistantCredits",
        OperationKind::query,
        "query AssistantCredits { me { __typename id creditBalance } }",
        {{[] { return send(AssistantCreditsQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":7,"creditBalance":120}})",
        R"({"me":{"__typename":"User","id":7,"creditBalance":0}})",
        {},
        &AssistantCreditsQuery::Data::selectionSetType,
    });

    // Selects the same fields as AssistantModelsQuery except for efforts, which image models do
    // not ask for here. The only entry in the sample has isDefault false, so a list without a
    // default is a valid answer that a reader must cope with.
    rows.push_back({
        "AssistantImageModelsQuery",
        "AssistantImageModels",
        OperationKind::query,
        "query AssistantImageModels { assistantImageModels { __typename id label provider isDefault } }",
        {{[] { return send(AssistantImageModelsQuery()); }, std::nullopt}},
        R"({"assistantImageModels":[{"__typename":"AssistantImageModel","id":"i1","label":"Pictures","provider":"p",
            "isDefault":false}]})",
        R"({"assistantImageModels":[]})",
        {},
        &AssistantImageModelsQuery::Data::selectionSetType,
    });

    // Two objects are joined in each entry: enabled and sort belong to the user's own record,
    // while id, slug, name and description sit on the nested skill. The nested skill is not listed
    // as nullable, so each entry has one. The closing braces of the document are spread over two
    // fragments that join into one string.
    rows.push_back({
        "AssistantAiSkillsQuery",
        "AssistantAiSkills",
        OperationKind::query,
        "query AssistantAiSkills { myAiSkills { __typename enabled sort skill { __typename id slug name "
        "description } "
        "} }",
        {{[] { return send(AssistantAiSkillsQuery()); }, std::nullopt}},
        R"({"myAiSkills":[{"__typename":"UserAiSkill","enabled":true,"sort":2,
            "skill":{"__typename":"AiSkill","id":5,"slug":"culling","name":"Culling","description":"Picks keepers"}}]})",
        R"({"myAiSkills":[]})",
        {},
        &AssistantAiSkillsQuery::Data::selectionSetType,
    });

    // Three branches hang from me and can be missing in different ways. preferences and memory are
    // objects and become null, while memoryItems is a list and becomes empty. The paths
    // me.memory.generatedAt and me.memoryItems.chatId are null in neither response; they are
    // listed because the field can be null inside a memory or an item that exists. In the filled
    // response the item's source is chat and its chatId names the chat.
    rows.push_back({
        "UserMemoryQuery",
        "UserMemory",
        OperationKind::query,
        "query UserMemory { me { __typename id preferences { __typename id aiFeaturesEnabled "
        "assistantMemoryEnabled "
        "assistantMemoryFromChats } memory { __typename id content generatedAt sourceImageCount "
        "sourceChatMessageCount } memoryItems { __typename id content source chatId createdAt } } }",
        {{[] { return send(UserMemoryQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":7,
            "preferences":{"__typename":"UserPreferences","id":70,"aiFeaturesEnabled":true,"assistantMemoryEnabled":false,
                           "assistantMemoryFromChats":true},
            "memory":{"__typename":"UserMemory","id":71,"content":"Shoots landscapes","generatedAt":1700000000,
                      "sourceImageCount":300,"sourceChatMessageCount":12},
            "memoryItems":[{"__typename":"UserMemoryItem","id":72,"content":"Prefers dawn","source":"chat",
                            "chatId":"chat_1","createdAt":1700000001}]}})",
        R"({"me":{"__typename":"User","id":7,"preferences":null,"memory":null,"memoryItems":[]}})",
        {"me.preferences", "me.memory", "me.memory.generatedAt", "me.memoryItems.chatId"},
        &UserMemoryQuery::Data::selectionSetType,
    });

    // Sends the same input type and calls the same root field as UpdatePreferencesMutation in the
    // account rows, but selects only the two memory flags in return. The responses hold opposite
    // values, false and true against true and false, so two flags read from each other's field
    // would be noticed.
    rows.push_back({
        "UpdateMemoryPreferencesMutation",
        "UpdateMemoryPreferences",
        OperationKind::mutation,
        "mutation UpdateMemoryPreferences($input: UpdateUserPreferencesInput!) { "
        "updateUserPreferences(input: $input) "
        "{ __typename id assistantMemoryEnabled assistantMemoryFromChats } }",
        {
            {[] {
                 // Switching a preference off has to send an explicit false. If false were treated
                 // as absent, the input would be empty and the request would carry no change.
                 return send(UpdateMemoryPreferencesMutation(
                     UpdateUserPreferencesInput{.assistantMemoryEnabled = false}));
             },
             R"({"input":{"assistantMemoryEnabled":false}})"},
            {[] {
                 // The other flag on its own: assistantMemoryEnabled is absent here, so the
                 // request does not mention it.
                 return send(UpdateMemoryPreferencesMutation(
                     UpdateUserPreferencesInput{.assistantMemoryFromChats = true}));
             },
             R"({"input":{"assistantMemoryFromChats":true}})"},
        },
        R"({"updateUserPreferences":{"__typename":"UserPreferences","id":70,"assistantMemoryEnabled":false,
            "assistantMemoryFromChats":true}})",
        R"({"updateUserPreferences":{"__typename":"UserPreferences","id":70,"assistantMemoryEnabled":true,
            "assistantMemoryFromChats":false}})",
        {},
        &UpdateMemoryPreferencesMutation::Data::selectionSetType,
    });

    // The widest selection in this table. Most of the photo's metadata is listed as nullable, but
    // displayName, both rotations and sizeBytes are not, so they are present whenever the image
    // is. sizeBytes is 7500000000 and needs more than 32 bits. exposureTime is text, "1/500",
    // whereas focalLength, aperture, iso and rate are numbers, and rate can have a fraction, 4.5.
    // For edited images only thumbnailUrl and blurhash are listed; their width and height are not,
    // although those of the image itself are.
    rows.push_back({
        "AssistantPhotoCardQuery",
        "AssistantPhotoCard",
        OperationKind::query,
        "query AssistantPhotoCard($id: Int!) { image(id: $id) { __typename id filename extension displayName "
        "aiTitle "
        "url fullsizeUrl thumbnailUrl width height blurhash rotation originalRotation editedImages { "
        "__typename url "
        "thumbnailUrl width height blurhash createdAt } capturedAt city country cameraMake cameraModel "
        "lensModel "
        "focalLength aperture exposureTime iso rate sizeBytes } }",
        {{[] { return send(AssistantPhotoCardQuery(88)); }, R"({"id":88})"}},
        R"({"image":{"__typename":"Image","id":88,"filename":"f.jpg","extension":"jpg","displayName":"Black beach",
            "aiTitle":"Basalt","url":"u","fullsizeUrl":"fu","thumbnailUrl":"t","width":6000,"height":4000,"blurhash":"b",
            "rotation":90,"originalRotation":0,
            "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                             "blurhash":"eb","createdAt":1700000000.5}],
            "capturedAt":1690000000.5,"city":"Vik","country":"Iceland","cameraMake":"Nikon","cameraModel":"Z8",
            "lensModel":"24-70","focalLength":35,"aperture":4,"exposureTime":"1/500","iso":64,"rate":4.5,
            "sizeBytes":7500000000}})",
        R"({"image":null})",
        {"image",
         "image.aiTitle",
         "image.fullsizeUrl",
         "image.thumbnailUrl",
         "image.width",
         "image.height",
         "image.blurhash",
         "image.editedImages.thumbnailUrl",
         "image.editedImages.blurhash",
         "image.capturedAt",
         "image.city",
         "image.country",
         "image.cameraMake",
         "image.cameraModel",
         "image.lensModel",
         "image.focalLength",
         "image.aperture",
         "image.exposureTime",
         "image.iso",
         "image.rate"},
        &AssistantPhotoCardQuery::Data::selectionSetType,
    });

    // Selects thumbnailWidth and thumbnailHeight beside the full size; the sample keeps them in
    // proportion, 300 by 200 against 6000 by 4000. All four can be null, so a caller that derives
    // an aspect ratio needs a path for missing sizes. The edited images ask for blurhash before
    // width and height, the reverse of AssistantPhotoCardQuery, so the document text cannot be
    // copied from one row to the other.
    rows.push_back({
        "DesktopTobrinPhotoQuery",
        "DesktopTobrinPhoto",
        OperationKind::query,
        "query DesktopTobrinPhoto($id: Int!) { image(id: $id) { __typename id displayName aiTitle url "
        "thumbnailUrl "
        "thumbnailWidth thumbnailHeight width height blurhash rotation originalRotation editedImages { "
        "__typename url "
        "thumbnailUrl blurhash width height createdAt } } }",
        {{[] { return send(DesktopTobrinPhotoQuery(88)); }, R"({"id":88})"}},
        R"({"image":{"__typename":"Image","id":88,"displayName":"Black beach","aiTitle":"Basalt","url":"u",
            "thumbnailUrl":"t","thumbnailWidth":300,"thumbnailHeight":200,"width":6000,"height":4000,"blurhash":"b",
            "rotation":0,"originalRotation":270,
            "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","blurhash":"eb","width":10,
                             "height":20,"createdAt":1700000000}]}})",
        R"({"image":null})",
        {"image", "image.aiTitle", "image.thumbnailUrl", "image.thumbnailWidth", "image.thumbnailHeight",
         "image.width", "image.height", "image.blurhash", "image.editedImages.thumbnailUrl",
         "image.editedImages.blurhash"},
        &DesktopTobrinPhotoQuery::Data::selectionSetType,
    });

    // Null can occur at three depths: the journey itself, its coverImage, and fields of a cover
    // that exists. The sparse response shows only the outermost, and the list names the rest.
    // rotation is left out of the list, so a cover that is present has one even when its width and
    // height are null.
    rows.push_back({
        "DesktopTobrinJourneyQuery",
        "DesktopTobrinJourney",
        OperationKind::query,
        "query DesktopTobrinJourney($id: Int!) { journey(id: $id) { __typename id name isOwner isSecret "
        "coverImage { "
        "__typename thumbnailUrl url blurhash width height rotation } } }",
        {{[] { return send(DesktopTobrinJourneyQuery(11)); }, R"({"id":11})"}},
        R"({"journey":{"__typename":"Journey","id":11,"name":"Ring road","isOwner":true,"isSecret":false,
            "coverImage":{"__typename":"Image","thumbnailUrl":"t","url":"u","blurhash":"b","width":4,"height":3,
                          "rotation":90}}})",
        R"({"journey":null})",
        {"journey", "journey.coverImage", "journey.coverImage.thumbnailUrl", "journey.coverImage.blurhash",
         "journey.coverImage.width", "journey.coverImage.height"},
        &DesktopTobrinJourneyQuery::Data::selectionSetType,
    });

    // Only what a still preview needs is selected: title, thumbnail, blurhash and size, with no
    // address for the video itself. The title is not listed as nullable, so a video that is
    // returned has one, while its thumbnail, blurhash and both dimensions can each be null.
    rows.push_back({
        "DesktopTobrinVideoQuery",
        "DesktopTobrinVideo",
        OperationKind::query,
        "query DesktopTobrinVideo($id: Int!) { video(id: $id) { __typename id title thumbnailUrl blurhash "
        "width "
        "height } }",
        {{[] { return send(DesktopTobrinVideoQuery(40)); }, R"({"id":40})"}},
        R"({"video":{"__typename":"Video","id":40,"title":"Falls","thumbnailUrl":"t","blurhash":"b","width":1920,
            "height":1080}})",
        R"({"video":null})",
        {"video", "video.thumbnailUrl", "video.blurhash", "video.width", "video.height"},
        &DesktopTobrinVideoQuery::Data::selectionSetType,
    });

    // The spot is identified by a String, sent as "sp_vik" in quotes, unlike the Int ids of the
    // photo, journey and video rows. The spot as a whole is the only thing that can be null; once
    // present, it has both its id and its name.
    rows.push_back({
        "DesktopTobrinSpotQuery",
        "DesktopTobrinSpot",
        OperationKind::query,
        "query DesktopTobrinSpot($id: String!) { spot(id: $id) { __typename id name } }",
        {{[] { return send(DesktopTobrinSpotQuery("sp_vik")); }, R"({"id":"sp_vik"})"}},
        R"({"spot":{"__typename":"Spot","id":"sp_vik","name":"Reynisfjara"}})",
        R"({"spot":null})",
        {"spot"},
        &DesktopTobrinSpotQuery::Data::selectionSetType,
    });

    // The vector is returned by value with the rows in the order added above, so the caller can
    // join it with other rows or change it without affecting a later call.
    return rows;
}

} // namespace korvane::KorvaneAPI::testing_table

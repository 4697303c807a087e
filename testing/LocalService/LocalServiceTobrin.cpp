// The assistant's look-ups of what another screen handed to it: a photo, a journey, a video or a
// spot, each by its id, answered from what the service holds (null for an id it does not know).

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/LocalService/LocalServiceSpots.h"
#include "testing/LocalService/LocalServiceStore.h"

namespace korvane::testing::localservice {

std::optional<ScriptedResponse> tobrinOperation(GraphQLCall& call) {
    const std::string& operation = call.operation;
    if (operation == "DesktopTobrinPhoto") {
        measureMedia(call.store);
        const auto id = integerVariable(call.variables, "id");
        const StoredPhoto* photo = id ? findPhoto(call.store, *id) : nullptr;
        return selectedData(OrderedJSON::Object{{"image", photo ? photoNode(call, *photo) : OrderedJSON()}},
                            call.document);
    }
    if (operation == "DesktopTobrinJourney") {
        measureMedia(call.store);
        const auto id = integerVariable(call.variables, "id");
        const StoredJourney* found = nullptr;
        for (const StoredJourney& journey : call.store.journeys) {
            if (id && journey.id == *id) {
                found = &journey;
            }
        }
        return selectedData(
            OrderedJSON::Object{{"journey", found ? journeyNode(call, *found) : OrderedJSON()}},
            call.document);
    }
    if (operation == "DesktopTobrinVideo") {
        const auto id = integerVariable(call.variables, "id");
        const StoredVideo* video = id ? findVideo(call.store, *id) : nullptr;
        return selectedData(OrderedJSON::Object{{"video", video ? videoNode(call, *video) : OrderedJSON()}},
                            call.document);
    }
    if (operation == "DesktopTobrinSpot") {
        // The spot as the spots screen's own question about it has it.
        return selectedData(spotsData("Spot", call.variables, {}, call.baseURL), call.document);
    }
    return std::nullopt;
}

} // namespace korvane::testing::localservice

// The GraphQL endpoint: the account's own operations (the current user, SFTP credentials, the
// upload identities, preferences) answered here, every other one handed to its area.

#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/SSHServer.h"

namespace korvane::testing {

using namespace localservice;

// Checks the request, takes the lock, then compares the operation name with the account's own
// operations before offering the call to each area in turn. The first branch or area that answers
// ends the search. `operation` is also an output: the caller reads back the name that was found.
ScriptedResponse LocalService::State::graphQL(const RecordedRequest& request, std::string& operation) {
    auto body = parseBody(request.body);
    if (request.method != "POST" || !body) {
        return graphQLError(400, "Bad request");
    }
    // Written before the authorization check, so the caller has the operation's name even when the
    // answer is 401. A request refused with 400 above leaves it untouched.
    operation = textMember(&*body, "operationName");
    if (!authorized(request)) {
        return graphQLError(401, "Unauthorized");
    }
    // Points into `body`, which must therefore stay alive and unchanged until the answer is built.
    // It is null when the request carries no variables, hence the checks in the branches below.
    const OrderedJSON* variables = body->member("variables");
    // Held until the return, so each operation sees and changes the account's state as one step.
    // placementOf and preferencesRecord do not lock for themselves and count on this. Parsing and
    // authorization are done before it is taken.
    std::lock_guard lock(mutex);
    if (operation == "DesktopCurrentUser") {
        return graphQLData(
            OrderedJSON::Object{{"me", OrderedJSON::Object{{"__typename", "User"},
                                                           {"id", accountID},
                                                           {"name", "Ann"},
                                                           {"email", options.email},
                                                           {"avatar", profile.avatarUrl.value_or("")},
                                                           {"slug", slug()},
                                                           {"storageUsedBytes", storageUsed},
                                                           {"storageQuotaBytes", storageQuota},
                                                           {"tier", "pro"},
                                                           {"memory", nullptr}}}});
    }
    if (operation == "DesktopFirstRun") {
        return graphQLData(OrderedJSON::Object{
            {"me", OrderedJSON::Object{{"__typename", "User"},
                                       {"id", accountID},
                                       {"email", options.email},
                                       {"emailVerificationRequired", false}}},
            {"images", OrderedJSON::Object{
                           {"__typename", "ImageConnection"},
                           {"pageInfo", OrderedJSON::Object{
                                            {"__typename", "PageInfo"},
                                            {"totalCount", static_cast<std::int64_t>(photos.size())}}}}}});
    }
    if (operation == "DesktopUploadPreflight") {
        return graphQLData(
            OrderedJSON::Object{{"me", OrderedJSON::Object{{"__typename", "User"},
                                                           {"id", accountID},
                                                           {"storageUsedBytes", storageUsed},
                                                           {"storageQuotaBytes", storageQuota}}}});
    }
    if (operation == "DesktopSftpCredentials") {
        OrderedJSON::Array list;
        // Disabled credentials are listed too, with enabled false, because deleting one only
        // switches it off.
        for (const Credential& credential : credentials) {
            list.push_back(OrderedJSON::Object{
                {"__typename", "SFTPCredential"}, {"id", credential.id}, {"enabled", credential.enabled}});
        }
        return graphQLData(OrderedJSON::Object{{"sftpCredentials", std::move(list)}});
    }
    if (operation == "DesktopCreateSftpCredential") {
        // Every credential of the account signs in to the one SFTP host with its password.
        Credential credential{nextID++, textMember(variables, "name"), true};
        credentials.push_back(credential);
        // The password is given only in this answer; the list above leaves it out. When
        // issuesHostPassword is off, the client gets a made-up one that is not the host's, so a
        // refused sign-in can be played through.
        return graphQLData(OrderedJSON::Object{
            {"createSFTPCredential",
             OrderedJSON::Object{
                 {"__typename", "SFTPCredentialWithPassword"},
                 {"id", credential.id},
                 {"name", credential.name},
                 {"password", issuesHostPassword ? sftp->password() : "refused-" + randomToken(16)}}}});
    }
    if (operation == "DesktopDeleteSftpCredential") {
        bool found = false;
        for (Credential& credential : credentials) {
            // Only an enabled credential counts as found. Deleting id 5 twice answers true and
            // then false, and an unknown id answers false. A missing id is compared as 0.
            if (credential.id == numberMember(variables, "id").value_or(0) && credential.enabled) {
                credential.enabled = false;
                found = true;
            }
        }
        return graphQLData(OrderedJSON::Object{{"deleteSFTPCredential", found}});
    }
    if (operation == "ExistingUploadIdentities") {
        // A photo is held when one with the same original name and capture time was received.
        OrderedJSON::Array matches;
        const OrderedJSON* identities = variables ? variables->member("identities") : nullptr;
        if (identities && identities->arrayValue()) {
            // An identity with no match adds nothing to the answer, so the client has to pair the
            // results by clientKey and not by position. If three identities are sent and only the
            // second is held, the list has one entry, carrying the second's clientKey.
            for (const OrderedJSON& identity : *identities->arrayValue()) {
                for (const Photo& photo : photos) {
                    // The capture time is compared as text, so the same moment written in another
                    // form does not match. A photo with no capture time is never reported as held.
                    if (photo.name == textMember(&identity, "originalFilename") && photo.capturedAt &&
                        *photo.capturedAt == textMember(&identity, "capturedAt")) {
                        matches.push_back(
                            OrderedJSON::Object{{"__typename", "ExistingUploadIdentity"},
                                                {"clientKey", textMember(&identity, "clientKey")},
                                                {"imageId", photo.imageId}});
                        // One entry for each identity is enough: when several photos share the
                        // name and time, the first in `photos` gives the imageId.
                        break;
                    }
                }
            }
        }
        return graphQLData(OrderedJSON::Object{{"existingUploadIdentities", std::move(matches)}});
    }
    if (operation == "DesktopExistingVideoUploads") {
        OrderedJSON::Array matches;
        const OrderedJSON* identities = variables ? variables->member("identities") : nullptr;
        if (identities && identities->arrayValue()) {
            for (const OrderedJSON& identity : *identities->arrayValue()) {
                for (const auto& [id, video] : videos) {
                    // An upload that has not completed is not reported, so the client does not
                    // take a partly received video as held. A missing sizeBytes is read as -1
                    // rather than 0, which keeps an identity without a size from matching an empty
                    // video.
                    if (video.completed && video.filename == textMember(&identity, "filename") &&
                        static_cast<std::int64_t>(video.sizeBytes) ==
                            numberMember(&identity, "sizeBytes").value_or(-1)) {
                        matches.push_back(
                            OrderedJSON::Object{{"__typename", "ExistingVideoUpload"},
                                                {"clientKey", textMember(&identity, "clientKey")},
                                                {"videoId", id}});
                        break;
                    }
                }
            }
        }
        return graphQLData(OrderedJSON::Object{{"existingVideoUploads", std::move(matches)}});
    }
    if (operation == "PreferencesQuery") {
        return graphQLData(OrderedJSON::Object{
            {"me", OrderedJSON::Object{
                       {"__typename", "User"},
                       {"id", accountID},
                       {"hasPassword", true},
                       {"preferences",
                        preferencesRecord({"overviewKnownFacesOnly", "aiConsentProvider", "aiFeaturesEnabled",
                                           "faceRecognitionEnabled", "aiRatingEnabled", "aiCommentEnabled",
                                           "writeGeoToExifIfEmpty", "privacyScreenEnabled",
                                           "hasSecretKeyword", "visiblePeopleIds"})}}}});
    }
    if (operation == "UserMemory") {
        return graphQLData(OrderedJSON::Object{
            {"me", OrderedJSON::Object{
                       {"__typename", "User"},
                       {"id", accountID},
                       {"preferences", preferencesRecord({"aiFeaturesEnabled", "assistantMemoryEnabled",
                                                          "assistantMemoryFromChats"})},
                       {"memory", nullptr},
                       {"memoryItems", OrderedJSON::Array{}}}}});
    }
    // Both mutations change the preferences in the same way and differ only in the fields they
    // answer with.
    if (operation == "UpdatePreferencesMutation" || operation == "UpdateMemoryPreferences") {
        const OrderedJSON* input = variables ? variables->member("input") : nullptr;
        if (!input || !input->objectValue()) {
            return graphQLError(400, "The preferences to change are missing");
        }
        // Only what the account keeps is taken; a field it does not know is refused.
        for (const auto& entry : input->objectValue()->entries) {
            // This key is passed over: it is neither stored nor looked up, so sending it along
            // with a consent change does not depend on the account keeping it.
            if (entry.key == "aiConsentVersion") {
                continue;
            }
            // Since a key must already be present to be written, clients can change values but
            // never add keys. A new preference has to be put into `preferences` where the state is
            // set up before this mutation accepts it.
            if (!preferences.value(entry.key)) {
                return graphQLError(400, "Unknown preference " + entry.key);
            }
            preferences.setValue(entry.key, entry.value);
        }
        if (operation == "UpdateMemoryPreferences") {
            return graphQLData(OrderedJSON::Object{
                {"updateUserPreferences",
                 preferencesRecord({"assistantMemoryEnabled", "assistantMemoryFromChats"})}});
        }
        return graphQLData(OrderedJSON::Object{
            {"updateUserPreferences",
             preferencesRecord({"overviewKnownFacesOnly", "aiFeaturesEnabled", "faceRecognitionEnabled",
                                "aiRatingEnabled", "aiCommentEnabled", "writeGeoToExifIfEmpty",
                                "privacyScreenEnabled", "hasSecretKeyword", "visiblePeopleIds",
                                "defaultImageFilter"})}});
    }
    // The areas receive the query text as well as the variables, since they pass it to
    // selectedData with their answers. It is kept in a named local so that it lives as long as
    // `call`.
    const std::string document = textMember(&*body, "query");
    localservice::GraphQLCall call{media, nextID, baseURL, accountID, operation, variables, document};
    // Each area returns an empty optional for an operation that is not its own. The order matters
    // only if two areas answer to the same name, in which case the earlier one wins.
    if (auto answer = localservice::profileOperation(call, profile, slug())) {
        return *answer;
    }
    if (auto answer = localservice::pickerOperation(call, slug())) {
        return *answer;
    }
    if (auto answer = localservice::libraryOperation(call)) {
        return *answer;
    }
    if (auto answer = localservice::journeyOperation(call)) {
        return *answer;
    }
    if (auto answer = localservice::chatOperation(call, *assistant)) {
        return *answer;
    }
    if (auto answer = localservice::tobrinOperation(call)) {
        return *answer;
    }
    if (isSpotsOperation(operation)) {
        std::vector<ReceivedPhoto> received;
        received.reserve(photos.size());
        // The spots are worked out from the received photos, not from the media store. placementOf
        // runs for every one on each request, which is why it remembers what it has read.
        for (const Photo& photo : photos) {
            received.push_back({photo.imageId, photo.name, placementOf(photo)});
        }
        return graphQLData(spotsData(operation, variables, received, baseURL));
    }
    // An empty name is replaced so that the caller has something to show for the request; the
    // answer is 404 either way.
    operation = operation.empty() ? "(none)" : operation;
    return graphQLError(404, "Unknown operation");
}

// Where a photo was taken, read from its file once (a file's bytes never change under its
// name): the photo map is asked for at every pan, and reading every file's EXIF each time
// took seconds at the size of a real library. The made-up photos share a few pictures, so
// they are placed where they say. The caller holds the lock.
PhotoPlacement LocalService::State::placementOf(const Photo& photo) {
    // The slash is part of the prefix so that a sibling folder with a longer name is not taken for
    // this one: with "/t/made" as the folder, "/t/made2/a.jpg" goes on to be read from its file.
    if (photo.storedPath.starts_with(madeUpFolder + "/")) {
        PhotoPlacement placement{.position = std::nullopt, .size = std::pair(photo.width, photo.height)};
        // Both coordinates are needed for a position. With one missing the placement still carries
        // the size, and its position stays empty.
        if (photo.latitude && photo.longitude) {
            placement.position = std::pair(*photo.latitude, *photo.longitude);
        }
        return placement;
    }
    auto found = placements.find(photo.storedPath);
    if (found == placements.end()) {
        // The qualified name picks the free function that reads the file; a bare placementOf would
        // find this member instead. Whatever it returns is kept, so a photo without a position is
        // not read again either.
        found = placements.emplace(photo.storedPath, korvane::testing::placementOf(photo.storedPath)).first;
    }
    return found->second;
}

// The preferences with the fields a selection names; the caller holds the lock.
OrderedJSON LocalService::State::preferencesRecord(std::initializer_list<std::string_view> fields) const {
    OrderedJSON::Object out{{"__typename", "UserPreferences"}, {"id", accountID}};
    for (std::string_view field : fields) {
        // These two fields have fixed answers and are tested before the stored preferences, so a
        // value stored under either name would not show up here.
        if (field == "hasSecretKeyword") {
            out.setValue(std::string(field), false);
        } else if (field == "visiblePeopleIds") {
            out.setValue(std::string(field), OrderedJSON::Array{});
        } else if (const OrderedJSON* value = preferences.value(field)) {
            out.setValue(std::string(field), *value);
        }
    }
    return out;
}

} // namespace korvane::testing

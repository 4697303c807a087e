#pragma once

// How the local service keeps what it holds across restarts: its library, profile pictures and
// journal lines as JSON, written into its folder and read back as it starts. Inside the service
// only. A field added to one of the stored records is added here too, or a restart forgets it.

#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/LocalService/LocalService.h"
#include "testing/LocalService/LocalServiceProfile.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <optional>
#include <string>

namespace korvane::testing::localservice {

// The members of a kept record; what a record lacks (kept before the field existed) reads as
// `otherwise`.
std::int64_t keptWhole(const OrderedJSON& from, std::string_view key, std::int64_t otherwise = 0);
std::string keptString(const OrderedJSON& from, std::string_view key, std::string otherwise = {});
bool keptFlag(const OrderedJSON& from, std::string_view key, bool otherwise = false);

OrderedJSON keptMedia(const MediaStore& store);
MediaStore restoredMedia(const OrderedJSON& kept);
OrderedJSON keptProfile(const ProfilePictures& pictures);
// The pictures as kept; their addresses named `formerBase` (the service's address when they were
// kept) now name `baseURL`.
ProfilePictures restoredProfile(const OrderedJSON& kept, const std::string& formerBase,
                                const std::string& baseURL);

// One line of the journal file and the entry it was written from; none for a line that is no
// journal entry.
OrderedJSON journalLine(const LocalServiceEntry& entry);
std::optional<LocalServiceEntry> journalEntry(const OrderedJSON& line);

} // namespace korvane::testing::localservice

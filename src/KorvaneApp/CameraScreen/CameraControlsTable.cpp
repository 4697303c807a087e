/*
 * Turns the camera's last report into plain rows and texts, without touching a widget or the
 * camera. `cameraControlSections` walks fixed tables of setting keys and looks each key up in the
 * data, so the tables decide order and titles while the data decides which of their rows exist. On
 * the way `choiceRow` and `cameraSnapshotText` make text of a snapshot. Nothing here keeps state,
 * so equal input gives equal sections. The confirmation builders at the end only compose wording;
 * asking and acting are left to the caller.
 */
#include "KorvaneApp/CameraScreen/CameraControlsTable.h"

#include "Text/Text.h"

#include <algorithm>
#include <span>
#include <utility>

namespace korvane {

namespace {

using Kind = CameraControlRow::Kind;

struct Titled {
    const char* key;
    const char* title;
};

// Rows appear in the order of this table. Each key has to match the one in `data.functions`
// exactly, since a key that is not found there drops its row without any message.
constexpr Titled behaviour[] = {
    {"beep", "Beep"},
    {"autopoweroff", "Auto power off"},
    {"displayoff", "Display off"},
    {"screendimmer", "Screen dimmer"},
    {"viewfinderoff", "Viewfinder off"},
    {"fanmode", "Fan"},
    {"fanspeed", "Fan speed"},
};
constexpr Titled recording[] = {
    {"recordfunctions/separate", "Separate stills and movies"},
    {"recordfunctions/stillimage", "Stills recording"},
    {"recordfunctions/movie", "Movie recording"},
    {"cardselection/stillimage", "Card for stills"},
    {"cardselection/movie", "Card for movies"},
};
// These keys are looked up in `data.functionRanges`, not in `data.functions`, which is why they
// stand apart from the tables above.
constexpr Titled ranged[] = {
    {"filename/movies/reelnum", "Movie reel number"},
    {"filename/movies/clipnum", "Movie clip number"},
};
constexpr std::pair<CameraFileNamePart, const char*> fileNameParts[] = {
    {CameraFileNamePart::usersetting1, "Still name (user setting 1)"},
    {CameraFileNamePart::usersetting2, "Still name (user setting 2)"},
    {CameraFileNamePart::movieindex, "Movie index"},
    {CameraFileNamePart::movieuserdefined, "Movie name (user defined)"},
};
constexpr const char* folderKey = "directory/directoryselection";
constexpr const char* stillFileNameKey = "filename/stills/filename";

// Makes a pop-up row or a read-only row, depending on whether the snapshot lists allowed values.
// `key` is stored in both cases, so the row can be traced to its setting.
CameraControlRow choiceRow(const std::string& title, const std::string& key,
                           const CameraSettingSnapshot& snapshot) {
    CameraControlRow row;
    row.title = title;
    row.key = key;
    row.text = cameraSnapshotText(snapshot);
    // No allowed values means nothing to pick from. The dash is set only on this path; in a choice
    // an empty text stays empty, which the check further down relies on.
    if (snapshot.ability.empty()) {
        row.kind = Kind::fixedValue;
        if (row.text.empty()) {
            row.text = "\u2014";
        }
        return row;
    }
    row.kind = Kind::choice;
    row.values = cameraValueTexts(snapshot.ability);
    // Keeps the current value selectable when the camera leaves it out of its list: with "on" and
    // "off" allowed and "auto" current, the values become "on", "off", "auto". A current value
    // already listed is not added twice, and an empty one would only add a blank entry.
    if (!row.text.empty() && std::ranges::find(row.values, row.text) == row.values.end()) {
        row.values.push_back(row.text);
    }
    return row;
}

// Collects the table's keys that the camera reported into one section. The section is added only
// once it has a row, so no bare heading is left behind when none of the keys is found.
void addChoices(std::vector<CameraControlSection>& sections, const char* title, std::span<const Titled> table,
                const CameraControlsData& data) {
    CameraControlSection section{title, {}};
    for (const auto& [key, rowTitle] : table) {
        if (const auto found = data.functions.find(key); found != data.functions.end()) {
            section.rows.push_back(choiceRow(rowTitle, key, found->second));
        }
    }
    if (!section.rows.empty()) {
        sections.push_back(std::move(section));
    }
}

std::string lowerTitle(const std::string& title) {
    return Text::lowercased(title);
}

} // namespace

std::string cameraSnapshotText(const CameraSettingSnapshot& snapshot) {
    if (snapshot.value.kind() == CameraValue::Kind::null) {
        return {};
    }
    // Goes through the same conversion as the allowed values, so that the comparison in
    // `choiceRow` sees equal texts for equal values. `front` relies on one text coming back for
    // the one value passed.
    return cameraValueTexts({snapshot.value}).front();
}

std::vector<CameraControlSection>
cameraControlSections(const CameraControlsData& data, const std::optional<CameraCapabilities>& capabilities) {
    std::vector<CameraControlSection> sections;

    CameraControlSection identity{"Identity", {}};
    // Pointers spare copies of the snapshots. The titles below are matched to these entries by
    // index, so a new name needs its title at the same position in the other array.
    const std::pair<CameraIdentityField, const std::optional<CameraSettingSnapshot>*> names[] = {
        {CameraIdentityField::ownername, &data.ownerName},
        {CameraIdentityField::author, &data.author},
        {CameraIdentityField::copyright, &data.copyright},
        {CameraIdentityField::nickname, &data.nickname},
    };
    constexpr const char* identityTitles[] = {"Owner name", "Author", "Copyright", "Nickname"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // A name the camera did not report gets no row, while a reported one with a null value
        // gets a row with empty text.
        if (const auto& snapshot = *names[i].second) {
            CameraControlRow row;
            row.kind = Kind::identity;
            row.title = identityTitles[i];
            row.field = names[i].first;
            row.text = cameraSnapshotText(*snapshot);
            identity.rows.push_back(std::move(row));
        }
    }
    // Added without a check for rows, unlike the optional sections, so this heading shows even
    // when no name was reported.
    sections.push_back(std::move(identity));

    CameraControlRow clock;
    clock.kind = Kind::clock;
    clock.title = "Camera clock";
    clock.text = data.dateTime.value_or("Unknown");
    sections.push_back({"Date & time", {std::move(clock)}});

    addChoices(sections, "Behaviour", behaviour, data);
    addChoices(sections, "Recording", recording, data);

    const auto folder = data.functions.find(folderKey);
    // Either reason is enough for the section: a camera that can create folders but reports no
    // folder setting still gets the "New folder" row alone.
    if (folder != data.functions.end() || data.canCreateDirectory) {
        CameraControlSection folders{"Folders", {}};
        if (folder != data.functions.end()) {
            folders.rows.push_back(choiceRow("Record to folder", folderKey, folder->second));
        }
        if (data.canCreateDirectory) {
            CameraControlRow row;
            row.kind = Kind::createFolder;
            row.title = "New folder";
            folders.rows.push_back(std::move(row));
        }
        sections.push_back(std::move(folders));
    }

    CameraControlSection naming{"File naming", {}};
    if (const auto found = data.functions.find(stillFileNameKey); found != data.functions.end()) {
        naming.rows.push_back(choiceRow("Still file name", stillFileNameKey, found->second));
    }
    for (const auto& [part, title] : fileNameParts) {
        if (const auto found = data.fileNameParts.find(part); found != data.fileNameParts.end()) {
            CameraControlRow row;
            row.kind = Kind::fileName;
            row.title = title;
            row.part = part;
            row.text = found->second;
            row.hint = std::string(acceptedText(part));
            naming.rows.push_back(std::move(row));
        }
    }
    for (const auto& [key, title] : ranged) {
        if (const auto found = data.functionRanges.find(key); found != data.functionRanges.end()) {
            CameraControlRow row;
            row.kind = Kind::stepper;
            row.title = title;
            row.key = key;
            // A stepper takes its number from the range, so `text` stays empty here.
            row.range = found->second;
            naming.rows.push_back(std::move(row));
        }
    }
    if (!naming.rows.empty()) {
        sections.push_back(std::move(naming));
    }

    // Capabilities can be absent altogether, and then neither this section nor the card section
    // below is shown.
    if (capabilities && capabilities->sensorCleaning) {
        CameraControlRow row;
        row.kind = Kind::sensorCleaning;
        row.title = "Sensor cleaning";
        sections.push_back({"Maintenance", {std::move(row)}});
    }
    if (capabilities && capabilities->cardFormat && !data.storages.empty()) {
        CameraControlSection danger{"Danger zone", {}};
        for (const auto& storage : data.storages) {
            CameraControlRow row;
            row.kind = Kind::formatCard;
            row.title = storage.name;
            row.key = storage.name;
            danger.rows.push_back(std::move(row));
        }
        sections.push_back(std::move(danger));
    }
    return sections;
}

// The row's title is lowered to fit inside a sentence: "Owner name" gives "Clear owner name?" and
// "The camera goes back to its default owner name."
CameraConfirmation clearIdentityConfirmation(const std::string& rowTitle) {
    const std::string lower = lowerTitle(rowTitle);
    return {"Clear " + lower + "?", "The camera goes back to its default " + lower + ".", "Clear"};
}

CameraConfirmation formatCardConfirmation(const std::string& storage) {
    return {"Format card?",
            "Erase everything on " + storage + "? This includes protected photos and cannot be undone.",
            "Erase card"};
}

CameraConfirmation cleanAndTurnOffConfirmation() {
    return {"Clean the sensor and turn off?",
            "The camera switches itself off when cleaning ends, which disconnects it.", "Clean and turn off"};
}

} // namespace korvane

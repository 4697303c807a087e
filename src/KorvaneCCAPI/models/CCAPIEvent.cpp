/*
 * Turns one event answer into a CCAPIEvent by asking a view over the JSON for each known key. The
 * typed members are all read with the view's lenient call and none with a required one, unlike the
 * device status records. The list of keys is taken from the same view at the end.
 */
#include "KorvaneCCAPI/models/CCAPIEvent.h"

namespace korvane {

CCAPIEvent CCAPIEvent::decodeJSON(const JSONValue& json) {
    using Setting = CCAPISettingValue<std::string>;
    using Texts = std::vector<std::string>;
    CCAPIAnyKeyView view(json, "CCAPIEvent");
    CCAPIEvent event;
    event.battery = view.lenient<CCAPIBattery>("battery");
    event.batteryList = view.lenient<CCAPIBatteryList>("batterylist");
    event.temperature = view.lenient<CCAPITemperature>("temperature");
    event.lens = view.lenient<CCAPILens>("lens");
    event.storage = view.lenient<CCAPIStorageList>("storage");
    event.currentStorage = view.lenient<CCAPICurrentStorage>("currentstorage");
    event.currentDirectory = view.lenient<CCAPICurrentDirectory>("currentdirectory");
    event.cardFormat = view.lenient<Texts>("cardformat");
    event.movieMode = view.lenient<CCAPIControlStatus>("moviemode");
    event.recButton = view.lenient<CCAPIControlStatus>("recbutton");
    event.zoom = view.lenient<CCAPIZoomControl>("zoom");
    // Setting holds text, so av, tv and iso below also arrive as text and not as numbers.
    event.shootingMode = view.lenient<Setting>("shootingmode");
    event.shootingModeDial = view.lenient<Setting>("shootingmodedial");
    event.shootingModeDialMovie = view.lenient<Setting>("shootingmodedial_movie");
    event.av = view.lenient<Setting>("av");
    event.tv = view.lenient<Setting>("tv");
    event.iso = view.lenient<Setting>("iso");
    event.exposure = view.lenient<Setting>("exposure");
    event.wb = view.lenient<Setting>("wb");
    // Read as a range type, unlike the text settings around it.
    event.colorTemperature = view.lenient<CCAPIRangeSetting>("colortemperature");
    event.drive = view.lenient<Setting>("drive");
    event.metering = view.lenient<Setting>("metering");
    event.afMethod = view.lenient<Setting>("afmethod");
    event.afOperation = view.lenient<Setting>("afoperation");
    event.pictureStyle = view.lenient<Setting>("picturestyle");
    event.aeb = view.lenient<Setting>("aeb");
    event.recordable = view.lenient<CCAPIRecordable>("recordable");
    // The effective values have keys of their own: av and effective_value_av fill separate
    // members, and neither stands in for the other here.
    event.effectiveAv = view.lenient<Setting>("effective_value_av");
    event.effectiveTv = view.lenient<Setting>("effective_value_tv");
    event.effectiveISO = view.lenient<Setting>("effective_value_iso");
    event.effectiveExposure = view.lenient<Setting>("effective_value_exposure");
    event.addedContents = view.lenient<Texts>("addedcontents");
    event.deletedContents = view.lenient<Texts>("deletedcontents");
    event.updatedContents = view.lenient<Texts>("updatedcontents");
    event.supplement = view.lenient<Texts>("supplement");
    // Taken from the view, not worked out from which members were filled above.
    event.changedKeys = view.keys();
    return event;
}

} // namespace korvane

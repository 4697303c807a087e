/*
 * Decodes the nested record that comes with the live-view pictures, using one field table per
 * level. The outermost decodeJSON reads the two top members, whose types are records with tables
 * of their own, and so on down to the frames and rectangles. Every member at every level is
 * optional, so anything may be missing, but a value of the wrong kind deep inside fails the
 * outermost call. The records are only read, so none has an encoder.
 */
#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

using Incidental = CCAPILiveViewIncidental;

namespace {

// With these six optional, a frame such as {"x": 10} decodes with the other five fields absent. A
// frame with "x" as text fails, and takes with it the list it stands in and the whole record.
constexpr auto incidentalAFFrameFields = CCAPIFieldTable<Incidental::AFFrame>("AFFrame")
                                             .optional("status", &Incidental::AFFrame::status)
                                             .optional("select", &Incidental::AFFrame::select)
                                             .optional("x", &Incidental::AFFrame::x)
                                             .optional("y", &Incidental::AFFrame::y)
                                             .optional("width", &Incidental::AFFrame::width)
                                             .optional("height", &Incidental::AFFrame::height);

// One table serves four members of the live-view data: image, visible, zoom and diorama. A name
// changed here changes for all of them.
constexpr auto incidentalRectFields = CCAPIFieldTable<Incidental::Rect>("Rect")
                                          .optional("positionx", &Incidental::Rect::positionx)
                                          .optional("positiony", &Incidental::Rect::positiony)
                                          .optional("positionwidth", &Incidental::Rect::positionwidth)
                                          .optional("positionheight", &Incidental::Rect::positionheight)
                                          .optional("sizex", &Incidental::Rect::sizex)
                                          .optional("sizey", &Incidental::Rect::sizey)
                                          .optional("magnification", &Incidental::Rect::magnification);

// The two parts stay separate integers; nothing here joins them into one time or checks their
// range.
constexpr auto incidentalSystemTimeFields = CCAPIFieldTable<Incidental::SystemTime>("SystemTime")
                                                .optional("sec", &Incidental::SystemTime::sec)
                                                .optional("subsec", &Incidental::SystemTime::subsec);

// The values are kept as the integers that came, with no scaling or range check.
constexpr auto incidentalAngleInformationFields =
    CCAPIFieldTable<Incidental::AngleInformation>("AngleInformation")
        .optional("cameraposture", &Incidental::AngleInformation::cameraposture)
        .optional("rolling", &Incidental::AngleInformation::rolling)
        .optional("pitching", &Incidental::AngleInformation::pitching);

// Mixes plain lists with nested records. The histogram is a list of integer lists, and neither the
// number of lists nor their lengths are checked, so test the sizes before indexing.
constexpr auto incidentalLiveViewDataFields =
    CCAPIFieldTable<Incidental::LiveViewData>("LiveViewData")
        .optional("histogram", &Incidental::LiveViewData::histogram)
        .optional("afframe", &Incidental::LiveViewData::afframe)
        .optional("image", &Incidental::LiveViewData::image)
        .optional("visible", &Incidental::LiveViewData::visible)
        .optional("zoom", &Incidental::LiveViewData::zoom)
        .optional("diorama", &Incidental::LiveViewData::diorama)
        .optional("systemtime", &Incidental::LiveViewData::systemtime);

// The two top members are independent: angle information may come without live-view data and the
// other way round.
constexpr auto incidentalFields = CCAPIFieldTable<Incidental>("CCAPILiveViewIncidental")
                                      .optional("liveviewdata", &Incidental::liveviewdata)
                                      .optional("angleinformation", &Incidental::angleinformation);

} // namespace

Incidental::AFFrame Incidental::AFFrame::decodeJSON(const JSONValue& json) {
    return incidentalAFFrameFields.decode(json);
}

Incidental::Rect Incidental::Rect::decodeJSON(const JSONValue& json) {
    return incidentalRectFields.decode(json);
}

Incidental::SystemTime Incidental::SystemTime::decodeJSON(const JSONValue& json) {
    return incidentalSystemTimeFields.decode(json);
}

Incidental::AngleInformation Incidental::AngleInformation::decodeJSON(const JSONValue& json) {
    return incidentalAngleInformationFields.decode(json);
}

Incidental::LiveViewData Incidental::LiveViewData::decodeJSON(const JSONValue& json) {
    return incidentalLiveViewDataFields.decode(json);
}

// The entry point for a whole record; the nested decodeJSON functions above serve the levels below
// it.
Incidental Incidental::decodeJSON(const JSONValue& json) {
    return incidentalFields.decode(json);
}

} // namespace korvane

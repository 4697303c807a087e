#include "KorvaneCCAPI/models/CCAPIAFFrame.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto afFrameFields = CCAPIFieldTable<CCAPIAFFrame>("CCAPIAFFrame")
                                   .required("positionx", &CCAPIAFFrame::positionx)
                                   .required("positiony", &CCAPIAFFrame::positiony)
                                   .optional("width", &CCAPIAFFrame::width)
                                   .optional("height", &CCAPIAFFrame::height);

} // namespace

CCAPIAFFrame CCAPIAFFrame::decodeJSON(const JSONValue& json) {
    return afFrameFields.decode(json);
}

} // namespace korvane

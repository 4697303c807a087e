#include "KorvaneCCAPI/models/CCAPIOpticalAFFrame.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto opticalAFFrameFields = CCAPIFieldTable<CCAPIOpticalAFFrame>("CCAPIOpticalAFFrame")
                                          .optional("select", &CCAPIOpticalAFFrame::select)
                                          .optional("x", &CCAPIOpticalAFFrame::x)
                                          .optional("y", &CCAPIOpticalAFFrame::y)
                                          .optional("width", &CCAPIOpticalAFFrame::width)
                                          .optional("height", &CCAPIOpticalAFFrame::height);

} // namespace

CCAPIOpticalAFFrame CCAPIOpticalAFFrame::decodeJSON(const JSONValue& json) {
    return opticalAFFrameFields.decode(json);
}

} // namespace korvane

#include "KorvaneCCAPI/models/CCAPIFramePosition.h"

namespace korvane {

OrderedJSON CCAPIFramePosition::encodeJSON() const {
    return CCAPIObjectWriter().put("positionx", positionx).put("positiony", positiony).take();
}

} // namespace korvane

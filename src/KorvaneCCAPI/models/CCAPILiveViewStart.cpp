#include "KorvaneCCAPI/models/CCAPILiveViewStart.h"

namespace korvane {

OrderedJSON CCAPILiveViewStart::encodeJSON() const {
    return CCAPIObjectWriter().put("liveviewsize", liveviewsize).put("cameradisplay", cameradisplay).take();
}

} // namespace korvane

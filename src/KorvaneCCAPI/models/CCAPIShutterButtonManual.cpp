#include "KorvaneCCAPI/models/CCAPIShutterButtonManual.h"

namespace korvane {

OrderedJSON CCAPIShutterButtonManual::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("af", af).take();
}

} // namespace korvane

#include "KorvaneCCAPI/models/CCAPIShutterButton.h"

namespace korvane {

OrderedJSON CCAPIShutterButton::encodeJSON() const {
    return CCAPIObjectWriter().put("af", af).take();
}

} // namespace korvane

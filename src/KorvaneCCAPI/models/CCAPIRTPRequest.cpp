#include "KorvaneCCAPI/models/CCAPIRTPRequest.h"

namespace korvane {

OrderedJSON CCAPIRTPRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).putIfPresent("ipaddress", ipaddress).take();
}

} // namespace korvane

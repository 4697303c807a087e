/*
 * Holds the out-of-line destructor of the interface through which views reach their session.
 */
#include "KorvaneApp/AssistantScreen/TobrinHost.h"

namespace korvane {

TobrinHost::~TobrinHost() = default;

} // namespace korvane

/*
 * Hands each request straight to the platform layer; rt::requestStop is the handler it calls for
 * stop requests.
 */
#include "runtime/host/StopSignals.h"

#include "runtime/dos/StopRequest.h"
#include "runtime/platform/Console.h"

namespace host {

void installStopSignals() { platform::onStopRequests(rt::requestStop); }

void treatFileSizeLimitAsFullDisk() { platform::fileSizeLimitFailsWrites(); }

void openClosedStandardDescriptors() { platform::prepareStandardStreams(); }

}  // namespace host

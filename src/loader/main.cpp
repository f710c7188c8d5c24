/*
 * Hands the host the show's entry point and a platform that opens a real window; settings outlives
 * the call that uses it.
 */
#include "loader/Loader.h"
#include "runtime/host/HostMain.h"
#include "runtime/host/Settings.h"
#include "runtime/window/AudioOutput.h"
#include "runtime/window/WindowBackend.h"

int main(int argc, char** argv) {
    host::WindowSettings settings;
    host::Platform platform;
    platform.openLive = rt::openWindow;
    platform.settings = &settings;
    platform.leftOpen = rt::AudioOutput::anyLeftOpen;
    return host::hostMain(argc, argv, show::runLoader, platform);
}

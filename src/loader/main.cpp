/*
 * Hands the command line and runLoader to the runtime's host.
 */
#include "loader/Loader.h"
#include "runtime/host/HostMain.h"

int main(int argc, char** argv) { return host::hostMain(argc, argv, show::runLoader); }

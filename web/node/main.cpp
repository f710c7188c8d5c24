#include "loader/Loader.h"
#include "runtime/host/HostMain.h"

// The program for node: the native command line, headless only.
int main(int argc, char** argv) { return host::hostMain(argc, argv, show::runLoader, host::Platform{}); }

#include "loader/Host.h"

int main(int argc, char** argv) { return show::hostMain(argc, argv); }

/*
 * Hands the show's loader to the page runtime and returns its result.
 */
#include "loader/Loader.h"
#include "runtime/web/PageMain.h"

int main() { return web::pageMain(show::runLoader); }

/*
 * Makes a machine current, runs the program on it and turns a thrown ProgramExit into its exit
 * code.
 */
#include "runtime/dos/RunShow.h"

#include "runtime/dos/ProgramExit.h"

namespace rt {

int runShow(Machine& machine, const std::function<void()>& program) {
    setMachine(&machine);
    try {
        program();
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return kExitNormal;
}

}  // namespace rt

#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/sound/Opl2Chip.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace testing_support {

// Debian's libadplug, opened at run time beside the program's own OPL core, with the same calls as
// rt::Opl2Chip: the two cores compared sample for sample in one process. Its functions are taken
// with dlsym from the library's handle, since by name the linker would give the program's copy.
class InstalledOplCore {
public:
    InstalledOplCore() {
        library_.reset(dlopen(LOADER_INSTALLED_ADPLUG, RTLD_NOW | RTLD_LOCAL));
        if (!library_) {
            error_ = dlerror();
            return;
        }
        reset_ = find<decltype(&OPL3_Reset)>("OPL3_Reset");
        writeReg_ = find<decltype(&OPL3_WriteReg)>("OPL3_WriteReg");
        generate_ = find<decltype(&OPL3_Generate)>("OPL3_Generate");
        if (error_.empty()) reset();
    }

    // Empty when the library and its three functions were found.
    const std::string& error() const { return error_; }
    // Whether the program's core is this very library, linked by name: then there is nothing to compare.
    bool isTheProgramsCore() const { return dlsym(RTLD_DEFAULT, "OPL3_Generate") == reinterpret_cast<void*>(generate_); }

    void reset() { reset_(chip_.get(), rt::kOplSampleRateHz); }
    void writeRegister(std::uint8_t reg, std::uint8_t value) { writeReg_(chip_.get(), reg, value); }
    // The OPL3's second bank too (reg 100h-1FFh), which the program's chip never writes.
    void writeRegisterOfEitherBank(std::uint16_t reg, std::uint8_t value) { writeReg_(chip_.get(), reg, value); }
    std::int16_t generateSample() {
        Bit16s frame[2] = {0, 0};
        generateFrame(frame);
        return frame[0];
    }
    // Both of the core's outputs.
    void generateFrame(Bit16s* frame) { generate_(chip_.get(), frame); }

private:
    template <class Function>
    Function find(const char* name) {
        void* symbol = dlsym(library_.get(), name);
        if (symbol == nullptr) error_ = std::string(name) + " not in " + LOADER_INSTALLED_ADPLUG;
        return reinterpret_cast<Function>(symbol);
    }

    struct Close {
        void operator()(void* library) const { dlclose(library); }
    };
    std::unique_ptr<void, Close> library_;
    std::unique_ptr<opl3_chip> chip_ = std::make_unique<opl3_chip>();
    std::string error_;
    decltype(&OPL3_Reset) reset_ = nullptr;
    decltype(&OPL3_WriteReg) writeReg_ = nullptr;
    decltype(&OPL3_Generate) generate_ = nullptr;
};

}  // namespace testing_support

/*
 * Encodes an RGB image through libpng into an OutputFile, whose destructor removes the temporary
 * on each return before commit().
 */
#include "runtime/capture/Png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "runtime/capture/OutputFile.h"

namespace rt {

bool writePng(const pc::Image& image, const std::string& path, std::string& error) {
    OutputFile file;
    if (!file.open(path, error)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot write " + shownName(path) + ": out of memory";
        return false;
    }
    // Built before setjmp, so a jump back from libpng finds the vector unchanged and its
    // destructor still runs.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Rows are packed at three bytes a pixel: at width 320, row 2 starts at byte 1,920. The
        // cast is there because libpng's row type is not const, though writing only reads the
        // rows.
        rows[y] = const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
    }
    // An error in a libpng call below comes back here as a non-zero return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + shownName(path);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (!file.commit()) {
        error = "cannot write " + shownName(path);
        return false;
    }
    return true;
}

}  // namespace rt

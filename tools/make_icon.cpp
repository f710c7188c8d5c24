// Draws the aQO logo as a square RGBA icon, at build time.
// Usage: make_icon SIZE OUT.png
//        make_icon SIZE OUT.h NAME
//        make_icon OUT.ico
// The logo keeps the shape it has on the show's 4:3 screen (a mode 13h pixel is 1.2 times
// taller than wide), centred on a transparent square as wide as the logo and scaled to
// SIZE x SIZE by nearest neighbour. Colour 0, the show's background, is transparent.
// A header gets `inline constexpr std::array<std::uint8_t, SIZE * SIZE * 4> NAME`, bytes
// R, G, B, A from the top-left pixel, and `NAME_SIZE`. A Windows icon holds the logo at the
// sizes Windows shows, each as a PNG.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/aqopic.h"
#include "data/palette.h"

namespace {

constexpr int kLogoColumns = 93;  // the columns the show draws
constexpr int kLogoRows = static_cast<int>(show::aqopic.size());
// A row's height in column widths, in tenths.
constexpr int kRowTenths = 12;

int to8Bit(int six) { return (six * 255 + 31) / 63; }

// Floor division for a numerator that may be negative.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::vector<std::uint8_t> drawIcon(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const int logoTenths = kLogoRows * kRowTenths;
    const int topTenths = (kLogoColumns * 10 - logoTenths) / 2;
    for (int y = 0; y < size; ++y) {
        // The centre of the pixel, in tenths of a column width from the square's top.
        const int tenths = (2 * y + 1) * kLogoColumns * 10 / (2 * size);
        const int row = floorDiv(tenths - topTenths, kRowTenths);
        if (row < 0 || row >= kLogoRows) continue;
        for (int x = 0; x < size; ++x) {
            const int column = (2 * x + 1) * kLogoColumns / (2 * size);
            const int colour = show::aqopic[row][column];
            if (colour == 0) continue;
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(to8Bit(show::Palette[3 * colour + 1 + c]));
            pixel[3] = 255;
        }
    }
    return rgba;
}

// The sizes in a Windows icon: the shell's small and large icons at 100% to 200%, and its largest.
constexpr std::array<int, 7> kWindowsIconSizes = {16, 24, 32, 48, 64, 128, 256};

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool encodePng(int size, const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendToVector, flushNothing);
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool writeBytes(const char* path, const std::vector<std::uint8_t>& bytes) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

bool writePng(const char* path, int size, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> bytes;
    return encodePng(size, rgba, bytes) && writeBytes(path, bytes);
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// ICONDIR, one ICONDIRENTRY a size (a side of 256 is written 0), then the PNGs.
bool writeIco(const char* path) {
    constexpr std::uint32_t kDirectoryBytes = 6;
    constexpr std::uint32_t kEntryBytes = 16;
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : kWindowsIconSizes) {
        images.emplace_back();
        if (!encodePng(size, drawIcon(size), images.back())) return false;
    }
    std::vector<std::uint8_t> ico;
    appendLittleEndian(ico, 0, 2);
    appendLittleEndian(ico, 1, 2);  // an icon, not a cursor
    appendLittleEndian(ico, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = kDirectoryBytes + kEntryBytes * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int side = kWindowsIconSizes[i] % 256;
        appendLittleEndian(ico, static_cast<std::uint32_t>(side), 1);
        appendLittleEndian(ico, static_cast<std::uint32_t>(side), 1);
        appendLittleEndian(ico, 0, 2);   // no palette
        appendLittleEndian(ico, 1, 2);   // planes
        appendLittleEndian(ico, 32, 2);  // bits a pixel
        appendLittleEndian(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        appendLittleEndian(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return writeBytes(path, ico);
}

bool writeHeader(const char* path, const std::string& name, int size, const std::vector<std::uint8_t>& rgba) {
    FILE* out = std::fopen(path, "w");
    if (out == nullptr) return false;
    std::fprintf(out, "// Generated by tools/make_icon.cpp from data/aqopic.h; do not edit.\n#pragma once\n\n");
    std::fprintf(out, "#include <array>\n#include <cstdint>\n\n");
    std::fprintf(out, "inline constexpr int %s_SIZE = %d;\n", name.c_str(), size);
    std::fprintf(out, "inline constexpr std::array<std::uint8_t, %zu> %s{{\n", rgba.size(), name.c_str());
    for (std::size_t i = 0; i < rgba.size(); i += 16) {
        std::fprintf(out, "   ");
        for (std::size_t j = i; j < i + 16 && j < rgba.size(); ++j) std::fprintf(out, " %u,", rgba[j]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "}};\n");
    return std::fclose(out) == 0;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && endsWith(argv[1], ".ico")) {
        if (writeIco(argv[1])) return 0;
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    const std::string out = argc >= 3 ? argv[2] : "";
    const bool png = argc == 3 && endsWith(out, ".png");
    const bool header = argc == 4 && endsWith(out, ".h");
    const int size = argc >= 2 ? std::atoi(argv[1]) : 0;
    if ((!png && !header) || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.png | make_icon SIZE OUT.h NAME | make_icon OUT.ico\n");
        return 2;
    }
    const std::vector<std::uint8_t> rgba = drawIcon(size);
    if (!(png ? writePng(out.c_str(), size, rgba) : writeHeader(out.c_str(), argv[3], size, rgba))) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", out.c_str());
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}

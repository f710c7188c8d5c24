// Turns a PSF1 console font into a C++ table of glyph rows, at build time.
// Usage: psf2cpp FONT.psf.gz OUT.cpp NAME GLYPHS ROWS
// Writes `constexpr std::array<uint8_t, GLYPHS * ROWS> NAME` holding rows 0..ROWS-1
// of glyphs 0..GLYPHS-1, top row first, bit 7 the leftmost pixel.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: psf2cpp FONT.psf.gz OUT.cpp NAME GLYPHS ROWS\n");
        return 2;
    }
    const std::string name = argv[3];
    const int glyphs = std::atoi(argv[4]);
    const int rows = std::atoi(argv[5]);

    gzFile in = gzopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "psf2cpp: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    int got = 0;
    while ((got = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    gzclose(in);

    // PSF1: magic 36h 04h, mode, glyph height in bytes; glyphs follow the 4-byte header.
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
        std::fprintf(stderr, "psf2cpp: %s is not a PSF1 font\n", argv[1]);
        return 1;
    }
    const int height = bytes[3];
    const int count = (bytes[2] & 1) ? 512 : 256;
    if (rows > height || glyphs > count || bytes.size() < 4u + static_cast<size_t>(count) * height) {
        std::fprintf(stderr, "psf2cpp: %s has %d glyphs of %d rows\n", argv[1], count, height);
        return 1;
    }

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "psf2cpp: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s; do not edit.\n#include <array>\n#include <cstdint>\n\n", argv[1]);
    std::fprintf(out, "extern const std::array<std::uint8_t, %d> %s;\n", glyphs * rows, name.c_str());
    std::fprintf(out, "const std::array<std::uint8_t, %d> %s = {\n", glyphs * rows, name.c_str());
    for (int g = 0; g < glyphs; ++g) {
        std::fprintf(out, "   ");
        for (int r = 0; r < rows; ++r) std::fprintf(out, " 0x%02x,", bytes[4 + g * height + r]);
        std::fprintf(out, "  // %02x\n", g);
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}

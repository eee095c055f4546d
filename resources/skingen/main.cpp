// skingen: writes the two pictures of the default skin as ".bmp" files, the
// same bytes the program extracts into skins/default.
//   skingen <folder>   writes <folder>/normal.bmp and <folder>/lbuttondown.bmp
#include <cstdio>
#include <fstream>
#include <string>

#include "SkinArt.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    skingen::SkinArt art = skingen::DrawDefaultSkinArt();
    bool ok = Write(folder + "/normal.bmp", skingen::EncodeBmp8(art.normal, art.palette)) &&
              Write(folder + "/lbuttondown.bmp", skingen::EncodeBmp8(art.pressed, art.palette));
    if (!ok) {
        std::fprintf(stderr, "skingen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("skingen: %d palette colours\n", art.paletteCount);
    return 0;
}

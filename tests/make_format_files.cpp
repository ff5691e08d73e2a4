// Writes the files of tests/format_files.h into a folder, the hostile ones
// among them, for the benchmarks (bench/formats_hostile.sh) and as fuzzing
// seeds (fuzz/fuzz_newer_formats.cpp; the seed's first byte picks the
// format, so a seed is written with its format's byte in front when asked
// for with --seeds). Development tool, not installed.
//
//   make_format_files [--seeds] FOLDER
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/format_files.h"

namespace
{
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
    const bool seeds = argc == 3 && std::strcmp(argv[1], "--seeds") == 0;
    if (argc != 2 && !seeds)
    {
        std::fprintf(stderr, "usage: make_format_files [--seeds] FOLDER\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    using namespace formatfiles;
    // Each file, its name and the seed's first byte (fuzz_newer_formats:
    // 0 PPTX, 1 ODP, 2 DOCX, 3 ODT, 4 TIFF).
    const std::vector<std::pair<std::string, std::string>> files = {
        {"deck.pptx", Pptx(5, {2})},
        {"talk.odp", Odp(4, {3})},
        {"letter.docx", Docx(3, "Microsoft Office Word")},
        {"notes.odt", Odt(2, "LibreOffice/7.4")},
        {"scans.tiff",
         MakeTiff({{827, 1169, 100, 2, 0, 0}, {413, 584, 50, 2, 1, 0}, {850, 1100, 100, 2, 0, 2}})},
        {"scans_big_endian.tiff", MakeTiff({{}, {}}, true, true)},
        {"claims_ten_million_parts.pptx", ZipClaimingEntries(10000000)},
        {"hundred_thousand_parts.pptx", ZipOfEmptyParts(100000)},
        {"presentation_of_1_gib.pptx", PptxInflatingPresentation(std::uint64_t{1} << 30)},
        {"presentation_of_1_gib_said_1_kib.pptx",
         PptxInflatingPresentation(std::uint64_t{1} << 30, 1024)},
        {"ten_million_slides.pptx", PptxLongSlideList(10000000)},
        {"overlapping_slides.pptx", PptxOverlappingSlides(60000)},
        {"entity_bomb.pptx", PptxEntityBomb()},
        {"million_deep.pptx", PptxDeepNesting(1000000)},
        {"loop.tiff", TiffLoop(1000, 1)},
        {"two_million_directories.tiff", TiffChain(2000000)},
        {"million_directories.tiff", TiffChain(1000000)},
    };
    for (const auto& [name, bytes] : files)
    {
        std::string out = bytes;
        if (seeds)
        {
            const char kind = name.find(".odp") != std::string::npos    ? 1
                              : name.find(".docx") != std::string::npos ? 2
                              : name.find(".odt") != std::string::npos  ? 3
                              : name.find(".tif") != std::string::npos  ? 4
                                                                        : 0;
            out.insert(out.begin(), kind);
        }
        if (!WriteFile(folder + "/" + name, out))
        {
            std::fprintf(stderr, "make_format_files: cannot write %s/%s\n", folder.c_str(),
                         name.c_str());
            return 1;
        }
    }
    return 0;
}

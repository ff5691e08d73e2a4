// Writes the hostile files of tests/hostile_files.h into a folder, for the
// benchmarks (bench/hostile_exact.sh) and as fuzzing seeds. Development tool,
// not installed.
//
//   make_hostile_files FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "tests/hostile_files.h"

namespace
{
// Builds each hostile sample in memory and writes it into the folder named on the command line:
// PDFs as raw bytes, presentations wrapped in a compound file through libgsf. The whole PDF table
// is built before the first write, so its files are all held in memory together. main brackets the
// deck writing with gsf_init and gsf_shutdown, which libgsf needs. Each write returns a bool that
// main folds into one flag, so a file that cannot be opened does not stop the later ones but still
// shows in the exit status. The folder must already exist, as nothing here creates it.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A compound file holding the two streams of a presentation.
bool WriteDeck(const std::string& path, const hostile::PptStreams& streams)
{
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
    if (sink == nullptr)
    {
        // The error object belongs to the caller once the open has failed, so it is freed here.
        // Its text is dropped; main reports only the folder.
        g_clear_error(&error);
        return false;
    }
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    // The outfile keeps its own reference to the sink, so this one can go now and the sink lives
    // until ole is released.
    g_object_unref(sink);
    // The pairs hold pointers because an initializer list would otherwise copy both streams.
    // PowerPoint readers look the streams up by exactly these names.
    for (const auto& [name, bytes] : {std::make_pair("Current User", &streams.currentUser),
                                      std::make_pair("PowerPoint Document", &streams.document)})
    {
        GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
        gsf_output_write(child, bytes->size(), reinterpret_cast<const guint8*>(bytes->data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing the container is what writes its directory and allocation tables, so it has to come
    // after both children are closed.
    const bool closed = gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    return closed;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_hostile_files FOLDER\n");
        return 2;
    }
    gsf_init();
    const std::string folder = std::string(argv[1]) + "/";
    // Names are relative to the folder. Sizes are shifted in an explicitly typed operand:
    // std::uint64_t{4} << 30 gives 4294967296, which a 32-bit int could not hold.
    struct Pdf
    {
        const char* name;
        std::string bytes;
    } pdfs[] = {
        {"huge_count_without_pages.pdf", hostile::PdfHugeCountWithoutPages()},
        {"child_claims_seven.pdf", hostile::PdfChildClaimsSeven()},
        {"forged_count_unreadable.pdf", hostile::PdfForgedCountUnreadable()},
        {"self_kid.pdf", hostile::PdfSelfKid()},
        {"deep_kids.pdf", hostile::PdfDeepKids(100000)},
        {"page_listed_often.pdf", hostile::PdfOnePageListedOften(100000)},
        {"root_type_escaped.pdf", hostile::PdfRootTypeEscaped()},
        {"root_kids_itself.pdf", hostile::PdfRootKidsNotArray("2 0 R")},
        {"root_kids_page.pdf", hostile::PdfRootKidsNotArray("3 0 R")},
        {"root_kids_string.pdf", hostile::PdfRootKidsNotArray("(3 0 R)")},
        {"negative_generation_kid.pdf", hostile::PdfNegativeGenerationKid()},
        {"objstm_in_comment.pdf", hostile::PdfObjStmInComment()},
        {"empty_objstm.pdf", hostile::PdfEmptyObjStm()},
        {"shared_kids_arrays.pdf", hostile::PdfSharedKidsArrays(12, 10)},
        {"wide_node_listed_often.pdf", hostile::PdfWideNodeListedOften(25000, 4)},
        {"array_kid_listed_often.pdf", hostile::PdfArrayKidListedOften(120000, 1000)},
        {"object_header_lines.pdf", hostile::PdfObjectHeaderLines(std::size_t{7800} << 10)},
        {"predictor_chain.pdf", hostile::PdfPredictorChain(2000)},
        {"long_filter_chain.pdf", hostile::PdfLongFilterChain(200000)},
        {"ascii85_bomb.pdf", hostile::PdfAscii85Bomb(std::uint64_t{8} << 20)},
        {"unfiltered_object_stream.pdf", hostile::PdfUnfilteredObjectStream(std::size_t{64} << 20)},
        {"without_header.pdf", hostile::PdfWithoutHeader()},
        {"late_header.pdf", hostile::PdfLateHeader(4096)},
        // Four gigabytes from a few kilobytes, and two from two megabytes.
        {"xref_stream_bomb_nested.pdf", hostile::PdfXrefStreamBomb(std::uint64_t{4} << 30, 2)},
        {"xref_stream_bomb.pdf", hostile::PdfXrefStreamBomb(std::uint64_t{2} << 30, 1)},
        {"xref_entry_bomb.pdf", hostile::PdfXrefEntryBomb(std::uint32_t{1} << 30)},
        {"xref_chain_in_front.pdf", hostile::PdfXrefChainInFront(1100, 15000000)},
        {"long_table_chain.pdf", hostile::PdfLongTableChain(5000)},
        {"old_table_off_by_one.pdf", hostile::PdfOldTableOffByOne(true)},
        {"xref_table_in_front.pdf", hostile::PdfTableInFrontOfXrefStream(15000000, false)},
        {"xref_hybrid_table.pdf", hostile::PdfTableInFrontOfXrefStream(15000000, true)},
        {"colour_many_operators.pdf", hostile::PdfColourManyOperators(2000, 200000)},
        {"colour_form_fan_out.pdf", hostile::PdfColourFormFanOut(16, 10)},
        {"colour_image_bombs.pdf", hostile::PdfColourImageBombs(200, 2000, std::uint64_t{1} << 30)},
        {"colour_recursive_type3.pdf", hostile::PdfColourRecursiveType3(1000)},
    };
    bool ok = true;
    // The call stands to the left of && so that it runs even when ok is already false; swapped,
    // the first failure would skip every later file.
    for (const Pdf& pdf : pdfs)
        ok = WriteFile(folder + pdf.name, pdf.bytes) && ok;
    // About a megabyte each.
    ok = WriteDeck(folder + "shared_directory.ppt",
                   hostile::PptSharedDirectoryChain(20000, 60000, 3)) &&
         ok;
    ok = WriteDeck(folder + "overlapping_directories.ppt",
                   hostile::PptOverlappingDirectories(600)) &&
         ok;
    gsf_shutdown();
    if (!ok)
        std::fprintf(stderr, "make_hostile_files: cannot write into %s\n", argv[1]);
    // Exit status 1 means at least one write reported failure, while 2 is kept for a wrong command
    // line.
    return ok ? 0 : 1;
}

// Byte search against glibc's memmem and the standard Boyer-Moore-Horspool
// searcher, and the page counters against one plain read() of the same file.
//
// Inputs are made at start-up: 16 MiB of random bytes; 16 MiB of real PDF
// bytes (the committed LibreOffice sample, stored uncompressed, repeated);
// two files of about 50 MB and two PDFs of 128 MiB (one made as large PDFs
// are, one dense with page objects: bench/lib/big_pdf.py's two kinds) in a
// fresh folder under /tmp, removed at exit.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "files/huge_pages.h"
#include "pages/page_estimate.h"
#include "pdf/pdf_page_counter.h"
#include "ppt/ppt_slide_counter.h"
#include "scan/find_bytes.h"

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes ReadSample(const char* name)
{
    std::ifstream in(std::string(LEAFTALLY_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "missing sample %s\n", name);
        std::exit(1);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `sample` repeated until the result holds at least `size` bytes.
Bytes Repeat(const Bytes& sample, std::size_t size)
{
    Bytes out;
    out.reserve(size + sample.size());
    while (out.size() < size)
        out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

Bytes RandomBytes(std::size_t size)
{
    Bytes out(size);
    std::mt19937_64 random(1);
    for (unsigned char& byte : out)
        byte = static_cast<unsigned char>(random());
    return out;
}

// The sample without the contents of its streams (mostly an embedded font):
// dictionaries and keywords only, a '/' every few dozen bytes. This is where a
// memchr for the needle's first byte returns most often.
Bytes WithoutStreamContents(const Bytes& pdf)
{
    const std::string text(pdf.begin(), pdf.end());
    std::string out;
    std::size_t from = 0;
    for (std::size_t open = text.find("stream", from); open != std::string::npos;
         open = text.find("stream", from))
    {
        const std::size_t close = text.find("endstream", open + 6);
        if (close == std::string::npos)
            break;
        out.append(text, from, open + 6 - from);
        out += '\n';
        from = close;
    }
    out.append(text, from, std::string::npos);
    return Bytes(out.begin(), out.end());
}

// Every search finds all occurrences, resuming one byte after each, the way
// the counters walk a file; so each run covers the whole buffer.
using Searcher = std::function<const unsigned char*(const unsigned char*, const unsigned char*)>;

void SearchAll(benchmark::State& state, const Bytes& haystack, const Searcher& search)
{
    std::size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        const unsigned char* const end = haystack.data() + haystack.size();
        for (const unsigned char* at = search(haystack.data(), end); at != nullptr;
             at = search(at + 1, end))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(haystack.size()));
}

void RegisterSearches(const char* input, const Bytes& haystack, const std::string& label,
                      const std::string& needleText)
{
    // Copied into shared storage that the lambdas keep alive.
    const auto needle = std::make_shared<Bytes>(needleText.begin(), needleText.end());
    const auto n = static_cast<std::uint32_t>(needle->size());
    const auto bmh = std::make_shared<std::boyer_moore_horspool_searcher<const unsigned char*>>(
        needle->data(), needle->data() + needle->size());

    const std::string prefix = std::string("FindAll/") + input + "/" + label + "/";
    benchmark::RegisterBenchmark(
        (prefix + "FindBytes").c_str(),
        [&haystack, needle, n](auto& s)
        {
            SearchAll(s, haystack,
                      [needle, n](const unsigned char* from, const unsigned char* end)
                      { return FindBytes(n, from, end - from, needle->data()); });
        });
    benchmark::RegisterBenchmark(
        (prefix + "FindBytesBaseline").c_str(),
        [&haystack, needle, n](auto& s)
        {
            SearchAll(s, haystack,
                      [needle, n](const unsigned char* from, const unsigned char* end)
                      { return FindBytesBaseline(n, from, end - from, needle->data()); });
        });
    benchmark::RegisterBenchmark(
        (prefix + "memmem").c_str(),
        [&haystack, needle](auto& s)
        {
            SearchAll(s, haystack,
                      [needle](const unsigned char* from, const unsigned char* end)
                      {
                          return static_cast<const unsigned char*>(
                              memmem(from, static_cast<std::size_t>(end - from), needle->data(),
                                     needle->size()));
                      });
        });
    // The searcher's table is built once, outside the timed loop.
    benchmark::RegisterBenchmark((prefix + "std_search_bmh").c_str(),
                                 [&haystack, bmh](auto& s)
                                 {
                                     SearchAll(
                                         s, haystack,
                                         [bmh](const unsigned char* from, const unsigned char* end)
                                         {
                                             const unsigned char* at = std::search(from, end, *bmh);
                                             return at == end ? nullptr : at;
                                         });
                                 });
}

// A file of about `size` bytes made of `sample` repeated, written to `path`.
void WriteRepeated(const std::filesystem::path& path, const Bytes& sample, std::size_t size)
{
    const Bytes bytes = Repeat(sample, size);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::uint32_t FileLength(const std::filesystem::path& path)
{
    return static_cast<std::uint32_t>(std::filesystem::file_size(path));
}

// The physical limit: one read() of the whole file. "reused buffer" reads
// into a block that stays mapped between runs; "fresh buffer" allocates and
// frees it each time, as a counter must, with the same huge-page advice as
// the counters' loader, so that it is a fair floor for them.
void PlainRead(benchmark::State& state, const std::filesystem::path& path, bool fresh)
{
    const std::size_t length = FileLength(path);
    std::unique_ptr<unsigned char, decltype(&std::free)> reused(
        static_cast<unsigned char*>(std::malloc(length)), &std::free);
    std::memset(reused.get(), 0, length);
    for (auto _ : state)
    {
        std::unique_ptr<unsigned char, decltype(&std::free)> block(nullptr, &std::free);
        unsigned char* target = reused.get();
        if (fresh)
        {
            block.reset(static_cast<unsigned char*>(std::malloc(length)));
            target = block.get();
            PreferHugePages(target, length);
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = ::read(fd, target, length);
        ::close(fd);
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(length));
}

template <typename Counter>
void CountFile(benchmark::State& state, const std::filesystem::path& path, Counter count)
{
    const std::uint32_t length = FileLength(path);
    const wxString name = wxString::FromUTF8(path.string());
    std::uint32_t pages = 0;
    for (auto _ : state)
    {
        pages = count(length, name);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * length);
}

template <typename Counter>
void CountBuffer(benchmark::State& state, const Bytes& bytes, Counter count)
{
    std::uint32_t pages = 0;
    for (auto _ : state)
    {
        pages = count(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

// A PDF of `size` bytes or a little more made as bench/lib/big_pdf.py makes
// its two kinds: a page tree and per page one large image of random bytes,
// or one body dense with page objects.
void WriteLargePdf(const std::filesystem::path& path, std::size_t size, bool dense)
{
    std::ofstream out(path, std::ios::binary);
    out << "%PDF-1.7\n";
    if (dense)
    {
        // Written a mebibyte at a time, as the images are: the system's cache
        // keeps a file written in small pieces in pieces that it copies more
        // slowly.
        const std::string record = "1 0 obj << /Type /Page /Parent 2 0 R >> endobj\n";
        std::string piece;
        while (piece.size() < (std::size_t{1} << 20))
            piece += record;
        for (std::size_t written = 0; written < size; written += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    else
    {
        constexpr std::size_t kImage = std::size_t{10} << 20;
        const std::size_t pages = std::max<std::size_t>(1, size / kImage);
        out << "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            << "2 0 obj\n<< /Type /Pages /Count " << pages << " >>\nendobj\n";
        std::mt19937_64 random(22);
        std::vector<std::uint64_t> data(kImage / 8);
        for (std::size_t page = 0; page < pages; ++page)
        {
            out << 3 + 2 * page << " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents " << 4 + 2 * page
                << " 0 R >>\nendobj\n"
                << 4 + 2 * page << " 0 obj\n<< /Subtype /Image /Filter /DCTDecode /Length "
                << kImage << " >>\nstream\n";
            for (std::uint64_t& word : data)
                word = random();
            out.write(reinterpret_cast<const char*>(data.data()),
                      static_cast<std::streamsize>(kImage));
            out << "\nendstream\nendobj\n";
        }
    }
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The floor of an estimate: the file read through one block of the
// estimate's size, which starts a cache line, as bench/count_tree_floor.c
// reads.
void ReadInBlocks(benchmark::State& state, const std::filesystem::path& path)
{
    const std::uintmax_t length = std::filesystem::file_size(path);
    ReadBlock block;
    unsigned char* const into = block.Data() + ReadBlock::kKeepRoom;
    for (auto _ : state)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, into, block.ReadSize()) > 0)
        {
        }
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(length));
}

// The estimate of the same file as the programs make it, at one search
// width: what it costs above ReadInBlocks() is the scan's.
void EstimateFile(benchmark::State& state, const std::filesystem::path& path, SearchWidth width)
{
    const std::uintmax_t length = std::filesystem::file_size(path);
    LimitSearchWidth(width);
    ReadBlock block;
    std::uint32_t pages = 0;
    for (auto _ : state)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        pages = EstimatePagesOf(FileKind::Pdf, fd, length, block).pages;
        ::close(fd);
        benchmark::DoNotOptimize(pages);
    }
    LimitSearchWidth(SearchWidth::Avx512Vbmi);
    state.counters["pages"] = pages;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(length));
}

// Many "/Pages" and no "<<" at all: every one of them has its region reach
// back to the buffer start, which must not make the scan quadratic.
void CountPdfWithoutDictionaries(benchmark::State& state)
{
    std::string text = "%PDF-1.4\n";
    while (text.size() < (std::size_t{8} << 20))
        text += "/Pages 1 0 R ";
    const Bytes bytes(text.begin(), text.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(CountPdfPagesInBuffer(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    benchmark::Initialize(&argc, argv);

    constexpr std::size_t kSearchSize = std::size_t{16} << 20;
    static const Bytes pdfSample = ReadSample("ten_pages.pdf");
    static const Bytes pptSample = ReadSample("five_slides.ppt");
    static const Bytes pdfBytes = Repeat(pdfSample, kSearchSize);
    static const Bytes pdfObjectBytes = Repeat(WithoutStreamContents(pdfSample), kSearchSize);
    static const Bytes randomBytes = RandomBytes(kSearchSize);

    RegisterSearches("pdf", pdfBytes, "Page", "/Page");
    RegisterSearches("pdf", pdfBytes, "Count", "/Count");
    RegisterSearches("pdf_objects", pdfObjectBytes, "Page", "/Page");
    RegisterSearches("pdf_objects", pdfObjectBytes, "Count", "/Count");
    RegisterSearches("random", randomBytes, "Page", "/Page");
    RegisterSearches("random", randomBytes, "SlidePersistAtom",
                     std::string("\x00\x00\xF3\x03\x14\x00\x00\x00", 8));

    std::string pattern =
        (std::filesystem::temp_directory_path() / "leaftally-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    static const std::filesystem::path dir = pattern;
    static const std::filesystem::path pdfFile = dir / "large.pdf";
    static const std::filesystem::path pptFile = dir / "large.ppt";
    constexpr std::size_t kFileSize = 50'000'000;
    WriteRepeated(pdfFile, pdfSample, kFileSize);
    WriteRepeated(pptFile, pptSample, kFileSize);

    benchmark::RegisterBenchmark("File/pdf/read_reused_buffer",
                                 [](auto& s) { PlainRead(s, pdfFile, false); });
    benchmark::RegisterBenchmark("File/pdf/read_fresh_buffer",
                                 [](auto& s) { PlainRead(s, pdfFile, true); });
    benchmark::RegisterBenchmark("File/pdf/CountPdfPages",
                                 [](auto& s) { CountFile(s, pdfFile, CountPdfPages); });
    benchmark::RegisterBenchmark("File/ppt/read_reused_buffer",
                                 [](auto& s) { PlainRead(s, pptFile, false); });
    benchmark::RegisterBenchmark("File/ppt/read_fresh_buffer",
                                 [](auto& s) { PlainRead(s, pptFile, true); });
    benchmark::RegisterBenchmark("File/ppt/CountPptSlides",
                                 [](auto& s) { CountFile(s, pptFile, CountPptSlides); });
    static const Bytes pdfLarge = Repeat(pdfSample, kFileSize);
    static const Bytes pptLarge = Repeat(pptSample, kFileSize);
    benchmark::RegisterBenchmark("Buffer/pdf/CountPdfPagesInBuffer",
                                 [](auto& s) { CountBuffer(s, pdfLarge, CountPdfPagesInBuffer); });
    benchmark::RegisterBenchmark("Buffer/ppt/CountPptSlidesInBuffer",
                                 [](auto& s) { CountBuffer(s, pptLarge, CountPptSlidesInBuffer); });
    benchmark::RegisterBenchmark("Buffer/pdf/no_dictionaries_8MiB", CountPdfWithoutDictionaries);

    constexpr std::size_t kLargePdfSize = std::size_t{128} << 20;
    static const std::filesystem::path imagesPdf = dir / "images.pdf";
    static const std::filesystem::path densePdf = dir / "dense.pdf";
    WriteLargePdf(imagesPdf, kLargePdfSize, false);
    WriteLargePdf(densePdf, kLargePdfSize, true);
    const struct
    {
        const char* name;
        SearchWidth width;
    } widths[] = {{"bytes", SearchWidth::Bytes},
                  {"sse2", SearchWidth::Sse2},
                  {"avx2", SearchWidth::Avx2},
                  {"avx512", SearchWidth::Avx512},
                  {"avx512vbmi", SearchWidth::Avx512Vbmi}};
    for (const auto* file : {&imagesPdf, &densePdf})
    {
        const std::string prefix = "File/" + file->stem().string() + "_pdf/";
        benchmark::RegisterBenchmark((prefix + "read_in_blocks").c_str(),
                                     [file](auto& s) { ReadInBlocks(s, *file); });
        for (const auto& width : widths)
        {
            if (width.width > CurrentSearchWidth())
                continue;
            benchmark::RegisterBenchmark((prefix + "EstimatePagesOf/" + width.name).c_str(),
                                         [file, width = width.width](auto& s)
                                         { EstimateFile(s, *file, width); });
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}

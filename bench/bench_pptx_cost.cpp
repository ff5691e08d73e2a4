// What a deck's count costs against its floor: opening the package (its
// ZIP directory) and inflating and parsing its presentation part, which
// every count needs; the rest is finding the hidden slides, a look at each
// slide's root element. Over the decks named on the command line, read into
// memory first:
//
//   leaftally_pptx_cost_bench DECK.pptx...
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "office/office_count.h"
#include "office/xml_part.h"
#include "office/zip_package.h"

namespace
{
std::vector<std::string> g_decks;

std::int64_t ReadMemory(void* context, void* into, std::size_t size, std::uint64_t offset, int&)
{
    const std::string& bytes = *static_cast<const std::string*>(context);
    if (offset >= bytes.size())
        return 0;
    const std::size_t take = std::min<std::size_t>(size, bytes.size() - offset);
    std::memcpy(into, bytes.data() + offset, take);
    return static_cast<std::int64_t>(take);
}

RandomAccess Access(std::string& bytes)
{
    return RandomAccess{ReadMemory, &bytes, bytes.size()};
}

class ElementsOnly : public XmlHandler
{
public:
    bool OnStart(XmlName, const char**, int) override { return true; }
};

void WholeCount(benchmark::State& state)
{
    for (auto _ : state)
        for (std::string& deck : g_decks)
            benchmark::DoNotOptimize(
                CountOfficePages(OfficeFormat::OoxmlPresentation, Access(deck)).pages);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_decks.size()));
}

void DirectoryAndPresentationPart(benchmark::State& state)
{
    for (auto _ : state)
        for (std::string& deck : g_decks)
        {
            ZipPackage package;
            std::string reason;
            int error = 0;
            if (package.Open(Access(deck), reason, error))
            {
                ElementsOnly elements;
                benchmark::DoNotOptimize(
                    ReadXmlPart(package, "ppt/presentation.xml", elements, reason));
            }
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_decks.size()));
}

BENCHMARK(WholeCount);
BENCHMARK(DirectoryAndPresentationPart);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        g_decks.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (g_decks.empty())
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

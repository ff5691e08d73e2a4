// The files of the window's last count: their report rows, the index of
// them, and the rows taken apart again for the list of files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filefn.h>

#include "count/count_observer.h"
#include "count/counted_files.h"
#include "count/report_rows.h"

namespace
{
// One file as the count hands it over, with what the list shows for it after an exact count. For
// an estimate the test works out the expected values itself.
struct Sample
{
    FileKind kind;
    const char* name; // below the folder
    std::uint32_t pages;
    bool exact;
    const char* fallback; // why an exact count estimated it
    // Zero means the file was read; any other value counts as a failed read.
    int readError;
    bool changed;
    const char* sizes; // one size's name, or none
    // What the list shows.
    const char* counted;
    const char* shownSizes; // pages of no size read are of unknown size
    bool needsALook;
};

// The names hold what could be damaged between the report and the list: a comma and quotes, a
// leading equals sign, a subfolder, and letters outside ASCII.
const Sample kSamples[] = {
    {FileKind::Pdf, "a.pdf", 10, true, "", 0, false, "A4", "exact", "A4 10", false},
    {FileKind::Ppt, "deck, \"one\".ppt", 5, true, "", 0, false, "", "exact", "unknown 5", false},
    {FileKind::Pdf, "locked/x.pdf", 3, false, "encrypted with a password", 0, false, "",
     "estimate: encrypted with a password", "unknown 3", true},
    {FileKind::Pdf, "=sum.pdf", 1, true, "", 0, true, "Letter",
     "exact: changed while it was counted", "Letter 1", true},
    {FileKind::Ppt, "sub/\xc3\xa9t\xc3\xa9.ppt", 0, false, "", 5, false, "", "estimate: ", "",
     true},
};

// A count of the samples, exact or not, with the report's memory bound.
void Fill(CountedFiles& files, const wxString& folder, bool exact, std::size_t bound)
{
    // The bound comes before Begin because Begin already puts the header into the report.
    files.SetReportMemoryBound(bound);
    files.Begin(folder, exact);
    for (const Sample& sample : kSamples)
    {
        PageOutcome outcome;
        outcome.pages = sample.pages;
        // An estimate makes no file exact and gives no reason for falling back, while a read error
        // or a change is passed on in both modes.
        outcome.exact = exact && sample.exact;
        outcome.fallbackReason = exact ? sample.fallback : "";
        outcome.readError = sample.readError;
        outcome.changed = sample.changed;
        // Sizes are added in an estimate as well, so the test can see that such a count leaves
        // them out.
        if (*sample.sizes)
            outcome.sizes.Add(sample.sizes, sample.pages);
        const wxString path = folder + wxFILE_SEP_PATH + wxString::FromUTF8(sample.name);
        // The entry points at an outcome that ends with this pass of the loop, so whatever is
        // asked for later has to be taken over during Add.
        const CountedFile counted{sample.kind, path, 2048, 2, sample.pages, &outcome};
        files.Add(counted);
    }
}
} // namespace

// Fills the same five samples six times, exact or not under three memory bounds, and expects rows
// and totals not to depend on where the report is held.
TEST(CountedFiles, KeepsTheCommandLinesReportAndGivesEachRowBack)
{
    const wxString folder = "/srv/scans";
    for (const bool exact : {false, true})
        for (const std::size_t bound : {std::size_t{1} << 20, std::size_t{1}, std::size_t{50}})
        {
            SCOPED_TRACE(std::string(exact ? "exact" : "estimate") + ", bound " +
                         std::to_string(bound));
            CountedFiles files;
            Fill(files, folder, exact, bound);
            ASSERT_EQ(files.Size(), std::size(kSamples));
            EXPECT_EQ(files.Exact(), exact);
            // Bounds of 1 and 50 bytes are too small for the report, so part of it must have
            // spilled; 1 << 20 bytes hold it all in memory.
            EXPECT_EQ(files.Report().SpilledBytes() > 0, bound < 100);

            // The report starts with the command line's header.
            const std::string header = CsvHeader(exact, exact);
            {
                ByteSpool::Reader reader = files.Report().Read();
                std::string report;
                std::string_view block;
                int error = 0;
                // An empty block ends the report and false means a failed read. A read that stops
                // early shows up below, where the gathered bytes are held against Size.
                while (reader.NextBlock(block, error) && !block.empty())
                    report.append(block);
                EXPECT_EQ(report.rfind(header, 0), 0u);
                EXPECT_EQ(files.Report().Size(), report.size());
            }

            std::vector<CountedFileText> sequential;
            int error = 0;
            // The row number is ignored, so comparing by position further down also checks that
            // rows come in the order they were added.
            EXPECT_TRUE(files.ForEachRow([&](std::size_t, const CountedFileText& text)
                                         { sequential.push_back(text); },
                                         error));
            ASSERT_EQ(sequential.size(), files.Size());
            std::uint64_t pages = 0;
            for (std::size_t i = 0; i < files.Size(); ++i)
            {
                const Sample& sample = kSamples[i];
                SCOPED_TRACE(sample.name);
                CountedFileText text;
                ASSERT_TRUE(files.Read(i, text, error)) << error;
                EXPECT_EQ(text.type, FileTypeName(sample.kind));
                EXPECT_EQ(text.pages, std::to_string(sample.pages));
                EXPECT_EQ(text.kb, "2");
                // The names below the folder as they were given.
                EXPECT_EQ(text.path, sample.name);
                // In an estimate a read error goes before a change, and a file with neither is
                // plainly "estimate". The encrypted sample is one of these, since its reason is
                // given only to an exact count.
                const std::string counted =
                    exact
                        ? sample.counted
                        : (sample.readError ? std::string("estimate: ")
                           : sample.changed ? std::string("estimate: changed while it was counted")
                                            : std::string("estimate"));
                // For a read error only the start, "estimate: ", is spelled out; rfind at position
                // 0 checks that prefix and leaves the error's own wording open.
                if (sample.readError != 0)
                    EXPECT_EQ(text.counted.rfind(counted, 0), 0u) << text.counted;
                else
                    EXPECT_EQ(text.counted, counted);
                EXPECT_EQ(text.sizes, exact ? sample.shownSizes : "");
                // Being estimated calls for a look only where an exact count was asked for:
                // locked/x.pdf needs one then, but not in an estimate.
                EXPECT_EQ(files.Entry(i).NeedsALook(),
                          exact ? sample.needsALook : (sample.readError || sample.changed));
                EXPECT_EQ(files.Entry(i).pages, sample.pages);
                EXPECT_EQ(files.Entry(i).Kind(), sample.kind);
                // Read at random or from the start, the same.
                EXPECT_EQ(sequential[i].path, text.path);
                EXPECT_EQ(sequential[i].counted, text.counted);
                EXPECT_EQ(sequential[i].sizes, text.sizes);

                wxString full;
                // The row's text has the path below the folder only; FullPath must put the folder
                // back in front, with the non-ASCII name intact.
                ASSERT_TRUE(files.FullPath(i, full, error));
                EXPECT_EQ(full, folder + wxFILE_SEP_PATH + wxString::FromUTF8(sample.name));
                pages += sample.pages;
            }
            EXPECT_EQ(files.TotalPages(), pages);
            EXPECT_EQ(files.TotalKb(), 2u * files.Size());
            // Only an exact count estimates files, and has sizes.
            EXPECT_EQ(files.Estimated(), exact ? 2u : 0u);
            // The 11 pages are the 10 of A4 and the 1 of Letter; the other samples bring no size.
            EXPECT_EQ(files.Sizes().Pages(), exact ? 11u : 0u);
        }
}

// With a bound of 1 the report has spilled by the time it is cleared, so the spilled part must be
// forgotten too.
TEST(CountedFiles, ClearingForgetsTheCount)
{
    CountedFiles files;
    Fill(files, "/srv", true, 1);
    files.Clear();
    EXPECT_EQ(files.Size(), 0u);
    // Not even the header remains, unlike after Begin, which leaves a report of just the header.
    EXPECT_EQ(files.Report().Size(), 0u);
    EXPECT_EQ(files.Estimated(), 0u);
    EXPECT_TRUE(files.Sizes().Empty());
    int error = 0;
    bool called = false;
    // Going through no rows is a success, not an error.
    EXPECT_TRUE(
        files.ForEachRow([&](std::size_t, const CountedFileText&) { called = true; }, error));
    EXPECT_FALSE(called);
}

// A count of colour pages: the report has the command line's colour
// columns, the totals add every file's pages by colour, and each row's
// colours come back as the list shows them.
TEST(CountedFiles, GivesEachFilesColoursBack)
{
    const struct
    {
        const char* name;
        std::uint32_t pages;
        bool exact;
        std::vector<PageColour> colours; // read, in page order
        // The number of colour pages, then which they are, counted from 1 with neighbours joined,
        // then the pages of unknown colour. In partly.pdf page 1 is colour and page 3 mono, so of
        // 5 pages 3 are unknown: page 2 and the two never read.
        const char* shown;
        // True once the colour of some page was read. An empty file shows "0" like mono.pdf, yet
        // is not known.
        bool known;
    } cases[] = {
        {"mixed.pdf",
         4,
         true,
         {PageColour::Mono, PageColour::Colour, PageColour::Colour, PageColour::Mono},
         "2: 2-3",
         true},
        {"mono.pdf", 2, true, {PageColour::Mono, PageColour::Mono}, "0", true},
        // Past the budget, the last pages are of unknown colour.
        {"partly.pdf",
         5,
         true,
         {PageColour::Colour, PageColour::Unknown, PageColour::Mono},
         "1: 1; unknown 3",
         true},
        {"deck.ppt", 3, true, {}, "unknown", false},
        {"locked.pdf", 6, false, {}, "unknown", false},
        {"empty.pdf", 0, true, {}, "0", false},
    };
    const wxString folder = "/srv/colour";
    CountedFiles files;
    files.SetReportMemoryBound(1);
    // The last argument asks for colour, which is granted only together with an exact count, the
    // second argument.
    files.Begin(folder, true, false, true);
    EXPECT_TRUE(files.Colour());
    // The expected report is built alongside the count with the command line's own header and row
    // functions, so the two can be compared byte for byte.
    std::string expected = CsvHeader(true, true, true);
    for (const auto& c : cases)
    {
        PageOutcome outcome;
        outcome.pages = c.pages;
        outcome.exact = c.exact;
        for (PageColour colour : c.colours)
            outcome.colours.Add(colour);
        const CountedFile counted{
            FileKind::Pdf, folder + wxFILE_SEP_PATH + c.name, 2048, 2, c.pages, &outcome};
        files.Add(counted);
        AppendCsvRow(expected, FileResultOf(counted), true, true, true);
    }
    // Colour, mono and unknown pages. Colour is 2 + 1 from mixed and partly; mono is 2 + 2 + 1
    // from mixed, mono and partly; unknown is 3 + 3 + 6 from partly, deck and locked. Together
    // they make all 20 pages.
    EXPECT_EQ(files.Colours(), (ColourTally{3, 5, 12}));
    std::string report;
    int error = 0;
    // One read spans the whole report, although the bound of 1 byte has made it spill.
    ASSERT_TRUE(
        files.Report().ReadAt(0, static_cast<std::size_t>(files.Report().Size()), report, error));
    EXPECT_EQ(report, expected);
    for (std::size_t row = 0; row < std::size(cases); ++row)
    {
        CountedFileText text;
        ASSERT_TRUE(files.Read(row, text, error));
        EXPECT_EQ(text.colour, cases[row].shown) << cases[row].name;
        EXPECT_EQ(text.colourKnown, cases[row].known) << cases[row].name;
        EXPECT_EQ(text.path, cases[row].name);
    }

    // Without colour, no colour columns and no colours.
    files.Begin(folder, true, false, false);
    // Begin is called again without Clear: it starts a new count and replaces the earlier
    // settings.
    EXPECT_FALSE(files.Colour());
    // Nor without an exact count.
    files.Begin(folder, false, false, true);
    EXPECT_FALSE(files.Colour());
    // The size of the plain header alone shows that the six earlier rows are gone and that the
    // refused colour added no columns.
    EXPECT_EQ(files.Report().Size(), CsvHeader(false, false).size());
}

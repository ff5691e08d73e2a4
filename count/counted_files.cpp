/*
 * Builds the report of a count as CSV bytes in a spool while files arrive, and reads single rows
 * or all of them back for showing. Begin() fixes which columns the rows have, and Add() then
 * appends one row to the report and one entry to the index, so both stay in the same order. An
 * entry keeps only where its row starts; where it ends follows from the next entry or the report's
 * size. Read(), ForEachRow() and FullPath() cut out a row's bytes and split them with Field(),
 * relying on the column order and flags set by Begin().
 */
#include "count/counted_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "count/count_observer.h"
#include "count/report_rows.h"
#include "files/read_only_file.h"

// 8 bytes of offset, three times 4 and two single bytes make 22, which the offset's alignment
// rounds up to 24. Two more bytes would fit; anything larger grows every entry.
static_assert(sizeof(CountedFileEntry) == 24, "an entry a file, as small as it can be");

namespace
{
// The field of `row` that starts at `at`, unquoted, and where the next one
// starts (past its comma), or the row's end.
std::string Field(const std::string& row, std::size_t& at)
{
    std::string field;
    if (at < row.size() && row[at] == '"')
    {
        // Quoted: a doubled quote stands for one.
        for (++at; at < row.size(); ++at)
        {
            // For example, "a ""b"", c" gives a "b", c, and its comma does not end the field.
            if (row[at] != '"')
                field += row[at];
            else if (at + 1 < row.size() && row[at + 1] == '"')
                field += row[++at];
            else
            {
                ++at;
                break;
            }
        }
    }
    else
    {
        // A carriage return ends the field too, so the line end stays out of the row's last one.
        // The position then rests on it, and further calls give empty fields.
        const std::size_t end = row.find_first_of(",\r", at);
        field = row.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? row.size() : end;
    }
    if (at < row.size() && row[at] == ',')
        ++at;
    return field;
}

// "A4:10;A3:2" as "A4 10, A3 2".
std::string ShownSizes(const std::string& field)
{
    std::string shown;
    for (char c : field)
    {
        if (c == ':')
            shown += ' ';
        else if (c == ';')
            shown += ", ";
        else
            shown += c;
    }
    return shown;
}

// A file's colours as a table shows them: the colour pages and which they
// are ("2: 3,7"), "0" where none is, then how many are of unknown colour
// ("; unknown 4"); "unknown" where none was read.
std::string ShownColours(std::uint32_t pages, std::uint32_t colour, std::uint32_t mono,
                         const std::string& list)
{
    // Added in 64 bits, so that two large 32-bit counts cannot wrap round.
    const std::uint64_t known = std::uint64_t{colour} + mono;
    // A file of no pages has nothing unknown and shows "0". With 10 pages, 2 in colour, 4 mono and
    // the list "3,7", the result is "2: 3,7; unknown 4".
    if (pages > 0 && known == 0)
        return "unknown";
    std::string shown = std::to_string(colour);
    if (!list.empty())
        shown += ": " + list;
    if (pages > known)
        shown += "; unknown " + std::to_string(pages - known);
    return shown;
}
} // namespace

void CountedFiles::Begin(const wxString& folder, bool exact, bool newerFormats, bool colour)
{
    // Has to come first, as it also resets the three flags set below.
    Clear();
    m_exact = exact;
    m_colour = exact && colour;
    m_counted = exact || newerFormats;
    m_folderBytes = PathBytes(folder);
    // The header goes in before any row, so the first row starts at the header's length and not at
    // 0.
    m_report.Append(CsvHeader(m_counted, exact, m_colour));
}

void CountedFiles::Clear()
{
    m_report.Clear();
    // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
    std::vector<CountedFileEntry>().swap(m_entries);
    std::vector<std::string>().swap(m_notes);
    m_sizes = PageSizeTally();
    m_colours = ColourTally();
    m_estimated = 0;
    m_othersNeedingALook = 0;
    m_totalPages = 0;
    m_totalKb = 0;
    m_exact = false;
    m_colour = false;
    m_counted = false;
}

void CountedFiles::Add(const CountedFile& counted)
{
    FileResult& file = m_file;
    SetFileResult(file, counted);
    CountedFileEntry entry;
    // Taken before the row is appended below, while the report's size is still the offset the row
    // will start at.
    entry.rowStart = m_report.Size();
    entry.pages = file.pages;
    entry.kb = file.kb;
    entry.kind = static_cast<std::uint8_t>(file.kind);
    if (file.exact)
        entry.flags |= kCountedExactly;
    m_sizes.Add(file.sizes);
    if (m_colour)
        m_colours.Add(file.colours.Tally(file.pages));

    // One note is kept a file, though the flags add up: a reason for not reading it or a doubt
    // replaces the reason for the estimate, a system error replaces either, and a change is added
    // to whatever is there.
    std::string note;
    if (const PageOutcome* outcome = counted.outcome)
    {
        // The newer formats are never estimated: they are read, or not.
        if (m_exact && !file.exact && !IsNewerFormat(file.kind))
        {
            entry.flags |= kCountedEstimate;
            ++m_estimated;
            note = outcome->fallbackReason;
        }
        if (!outcome->unreadReason.empty())
        {
            entry.flags |= kCountedUnreadable;
            note = outcome->unreadReason;
        }
        else if (!outcome->doubt.empty())
        {
            entry.flags |= kCountedDoubtful;
            note = outcome->doubt;
        }
        if (outcome->readError != 0)
        {
            entry.flags |= kCountedUnreadable;
            note = SystemErrorText(outcome->readError);
        }
        if (outcome->changed)
        {
            entry.flags |= kCountedChanged;
            note +=
                note.empty() ? "changed while it was counted" : "; changed while it was counted";
        }
    }
    if (!note.empty())
    {
        m_notes.push_back(std::move(note));
        // The size after the push is the note's index plus one, which leaves 0 to mean no note.
        entry.note = static_cast<std::uint32_t>(m_notes.size());
    }
    // A file that was both estimated and unreadable counts only among the estimated ones, so the
    // two totals never share a file.
    if (entry.NeedsALook() && (entry.flags & kCountedEstimate) == 0)
        ++m_othersNeedingALook;
    m_totalPages += file.pages;
    m_totalKb += file.kb;
    m_entries.push_back(entry);

    m_row.clear();
    AppendCsvRow(m_row, file, m_counted, m_exact, m_colour);
    m_report.Append(m_row);
}

// The row must be below Size(), as the index is not checked.
bool CountedFiles::ReadRow(std::size_t row, std::string& bytes, int& error) const
{
    const std::uint64_t start = m_entries[row].rowStart;
    const std::uint64_t end =
        row + 1 < m_entries.size() ? m_entries[row + 1].rowStart : m_report.Size();
    return m_report.ReadAt(start, static_cast<std::size_t>(end - start), bytes, error);
}

bool CountedFiles::Read(std::size_t row, CountedFileText& text, int& error) const
{
    std::string bytes;
    if (!ReadRow(row, bytes, error))
        return false;
    TakeApart(row, bytes, text);
    return true;
}

bool CountedFiles::ForEachRow(
    const std::function<void(std::size_t row, const CountedFileText& text)>& take, int& error) const
{
    ByteSpool::Reader reader = m_report.Read();
    std::uint64_t at = 0; // the report's offset of the block's first byte
    std::string_view block;
    std::size_t used = 0;
    std::string bytes;
    CountedFileText text;
    for (std::size_t row = 0; row < m_entries.size(); ++row)
    {
        const std::uint64_t start = m_entries[row].rowStart;
        const std::uint64_t end =
            row + 1 < m_entries.size() ? m_entries[row + 1].rowStart : m_report.Size();
        bytes.clear();
        // Skip to the row's start (the header, before the first), then take
        // its bytes, across blocks where it spans them.
        std::uint64_t position = at + used;
        while (position < end)
        {
            if (used == block.size())
            {
                // The offset moves on by the old block's size as the use of it drops to 0, so
                // their sum, the position, stays the same. With blocks of 64 bytes and a row from
                // 40 to 140, the row is gathered as 24, 64 and 12 bytes.
                at += block.size();
                used = 0;
                if (!reader.NextBlock(block, error))
                    return false;
                // The report ended before the row did. Without this the loop would ask for blocks
                // for ever.
                if (block.empty())
                {
                    error = EIO;
                    return false;
                }
                continue;
            }
            const std::uint64_t blockEnd = at + block.size();
            if (position < start)
            {
                used += static_cast<std::size_t>(std::min(start, blockEnd) - position);
            }
            else
            {
                const auto size = static_cast<std::size_t>(std::min(end, blockEnd) - position);
                bytes.append(block.data() + used, size);
                used += size;
            }
            position = at + used;
        }
        TakeApart(row, bytes, text);
        take(row, text);
    }
    return true;
}

// Each call of Field() moves the position on by one column, so the calls must follow the report's
// column order, and a column may be read only when its flag says it is there.
void CountedFiles::TakeApart(std::size_t row, const std::string& bytes, CountedFileText& text) const
{
    std::size_t at = 0;
    text.type = Field(bytes, at);
    text.pages = Field(bytes, at);
    text.kb = Field(bytes, at);
    std::string path = Field(bytes, at);
    text.counted = m_counted ? Field(bytes, at) : std::string("estimate");
    if (m_exact)
        text.sizes = ShownSizes(Field(bytes, at));
    else
        text.sizes.clear();
    // ForEachRow() passes the same text for each row, so what this row does not fill has to be
    // reset.
    text.colourPages = 0;
    text.colourKnown = false;
    text.colour.clear();
    if (m_colour)
    {
        const std::string colour = Field(bytes, at);
        const std::string mono = Field(bytes, at);
        const std::string list = Field(bytes, at);
        // An empty column converts to 0, so a file with neither figure counts as of unknown
        // colour.
        text.colourPages = static_cast<std::uint32_t>(std::strtoul(colour.c_str(), nullptr, 10));
        const auto monoPages = static_cast<std::uint32_t>(std::strtoul(mono.c_str(), nullptr, 10));
        text.colourKnown = text.colourPages != 0 || monoPages != 0;
        text.colour = ShownColours(m_entries[row].pages, text.colourPages, monoPages, list);
    }
    const CountedFileEntry& entry = m_entries[row];
    if (entry.note != 0)
        text.counted += ": " + m_notes[entry.note - 1];
    // Below the folder: the names from the folder on.
    if (path.compare(0, m_folderBytes.size(), m_folderBytes) == 0)
    {
        // With the folder "/a/b", the path "/a/b/c/d.pdf" becomes "c/d.pdf". Separators are
        // skipped in a loop because the folder may or may not end in one.
        std::size_t skip = m_folderBytes.size();
        while (skip < path.size() && (path[skip] == '/' || path[skip] == '\\'))
            ++skip;
        path.erase(0, skip);
    }
    text.path = std::move(path);
}

bool CountedFiles::FullPath(std::size_t row, wxString& path, int& error) const
{
    std::string bytes;
    if (!ReadRow(row, bytes, error))
        return false;
    std::size_t at = 0;
    // Passes over type, pages and kilobytes to reach the path, the fourth column, which is kept
    // whole here.
    for (int skipped = 0; skipped < 3; ++skipped)
        Field(bytes, at);
    path = PathFromBytes(Field(bytes, at));
    return true;
}

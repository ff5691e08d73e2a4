// Exact PowerPoint slide counts: the platform's compound file reader opens
// the container, our own record reader does the rest.
#include "ppt/ppt_exact_counter.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "files/read_only_file.h"
#include "ppt/compound_file.h"
#include "ppt/ppt_stream_reader.h"

namespace
{
// The CurrentUserAtom takes a few dozen bytes; anything after the first
// kilobytes is no part of it.
constexpr std::size_t kCurrentUserLimit = 4096;

// The presentation stream is read whole. It holds the slides' records and
// embedded objects, not the pictures; past this size the file is left to the
// estimate instead of tying up that much memory.
constexpr std::size_t kDocumentLimit = std::size_t{256} << 20;

constexpr unsigned char kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

const char* const kNotPpt = "not a PowerPoint 97-2003 file";
const char* const kDamaged = "damaged past repair";
const char* const kNoReader = "the PowerPoint reader (libgsf) could not be loaded";

ExactPageCount NotExact(const char* reason)
{
    ExactPageCount result;
    result.reason = reason;
    return result;
}

bool HasCompoundFileSignature(const ReadOnlyFile& file)
{
    unsigned char head[sizeof kCompoundFileSignature];
    return file.ReadAt(head, sizeof head, 0) == static_cast<std::int64_t>(sizeof head) &&
           std::memcmp(head, kCompoundFileSignature, sizeof head) == 0;
}

ExactPageCount CountOpenPpt(ReadOnlyFile opened, const wxString& path)
{
    if (!HasCompoundFileSignature(opened))
        return NotExact(kNotPpt);
    if (!CompoundFile::Available())
        return NotExact(kNoReader);
    CompoundFile ole;
    if (!ole.Open(std::move(opened), path))
        return NotExact(kDamaged);

    std::vector<unsigned char> currentUser;
    std::vector<unsigned char> document;
    switch (ole.ReadStream(L"Current User", kCurrentUserLimit, SIZE_MAX, currentUser))
    {
    case CompoundFile::Stream::Read:
        break;
    case CompoundFile::Stream::Missing:
        return NotExact(kNotPpt);
    case CompoundFile::Stream::TooLarge:
    case CompoundFile::Stream::Damaged:
        return NotExact(kDamaged);
    }
    switch (ole.ReadStream(L"PowerPoint Document", kDocumentLimit, kDocumentLimit, document))
    {
    case CompoundFile::Stream::Read:
        break;
    case CompoundFile::Stream::Missing:
        return NotExact(kNotPpt);
    case CompoundFile::Stream::TooLarge:
        return NotExact("presentation stream too large");
    case CompoundFile::Stream::Damaged:
        return NotExact(kDamaged);
    }
    return CountPptSlidesInStreams(currentUser.data(), currentUser.size(), document.data(),
                                   document.size());
}
} // namespace

ExactPageCount CountPptSlidesExact(const wxString& path)
{
    std::string reason;
    int error = 0;
    ReadOnlyFile file;
    if (!file.Open(path, reason, &error))
    {
        ExactPageCount unread = NotExact(reason.c_str());
        unread.readError = error != 0 ? error : kNotRegularFileError;
        return unread;
    }
    return CountPptSlidesExact(std::move(file), path);
}

ExactPageCount CountPptSlidesExact(ReadOnlyFile file, const wxString& path)
{
    try
    {
        return CountOpenPpt(std::move(file), path);
    }
    catch (const std::bad_alloc&)
    {
        return NotExact("out of memory");
    }
    catch (...)
    {
        return NotExact(kDamaged);
    }
}

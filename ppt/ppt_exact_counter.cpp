// Exact PowerPoint slide counts: the platform's compound file reader opens
// the container, our own record reader does the rest.
#include "ppt/ppt_exact_counter.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/read_only_file.h"
#include "ppt/compound_file.h"
#include "ppt/compound_file_directory.h"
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

// Reads the top-level stream `name` of `ole` as our own reading of the
// directory found it: by the name as stored, all of its declared size (or
// the first `limit` bytes), or not at all.
bool ReadCheckedStream(CompoundFile& ole, const std::wstring& storedName, std::uint64_t size,
                       std::size_t limit, std::vector<unsigned char>& bytes)
{
    const std::size_t expected = size < limit ? static_cast<std::size_t>(size) : limit;
    return ole.ReadStream(storedName.c_str(), limit, SIZE_MAX, bytes) ==
               CompoundFile::Stream::Read &&
           bytes.size() == expected;
}

ExactPageCount CountOpenPpt(ReadOnlyFile opened, const wxString& path)
{
    if (!HasCompoundFileSignature(opened))
        return NotExact(kNotPpt);
    if (!CompoundFile::Available())
        return NotExact(kNoReader);

    // The platform's reader is trusted with nothing that our own reading of
    // the container has not found sound: both platforms refuse alike.
    CompoundFileDirectory directory;
    if (!directory.Read(opened))
        return NotExact(kDamaged);
    struct Wanted
    {
        const wchar_t* name;
        std::wstring storedName;
        std::uint64_t size = 0;
    } currentUser{L"Current User", {}, 0}, document{L"PowerPoint Document", {}, 0};
    for (Wanted* wanted : {&currentUser, &document})
    {
        switch (directory.FindStream(wanted->name, wanted->storedName, wanted->size))
        {
        case CompoundFileDirectory::Lookup::Found:
            break;
        case CompoundFileDirectory::Lookup::Missing:
            return NotExact(kNotPpt);
        case CompoundFileDirectory::Lookup::Damaged:
            return NotExact(kDamaged);
        }
    }
    if (document.size > kDocumentLimit)
        return NotExact("presentation stream too large");

    CompoundFile ole;
    if (!ole.Open(std::move(opened), path))
        return NotExact(kDamaged);
    std::vector<unsigned char> currentUserBytes;
    std::vector<unsigned char> documentBytes;
    if (!ReadCheckedStream(ole, currentUser.storedName, currentUser.size, kCurrentUserLimit,
                           currentUserBytes) ||
        !ReadCheckedStream(ole, document.storedName, document.size, kDocumentLimit, documentBytes))
        return NotExact(kDamaged);
    return CountPptSlidesInStreams(currentUserBytes.data(), currentUserBytes.size(),
                                   documentBytes.data(), documentBytes.size());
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

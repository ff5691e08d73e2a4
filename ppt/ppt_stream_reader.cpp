#include "ppt/ppt_stream_reader.h"

#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <string>

namespace
{
// Record types that the count passes through.
constexpr std::uint16_t kRtDocument = 0x03E8;
constexpr std::uint16_t kRtDocumentAtom = 0x03E9;
constexpr std::uint16_t kRtSlidePersistAtom = 0x03F3;
constexpr std::uint16_t kRtSlideListWithText = 0x0FF0;
constexpr std::uint16_t kRtUserEditAtom = 0x0FF5;
constexpr std::uint16_t kRtCurrentUserAtom = 0x0FF6;
constexpr std::uint16_t kRtPersistDirectoryAtom = 0x1772;
constexpr std::uint16_t kRtCryptSession10Container = 0x2F14;

// The slide list is the SlideListWithTextContainer of instance 0; instance 1
// lists the masters and instance 2 the notes pages.
constexpr std::uint16_t kSlideListInstance = 0;

constexpr std::size_t kHeaderSize = 8;

// The DocumentAtom's body starts with the slide size, width and height, in
// master units: 576 to the inch, 8 to the point.
constexpr std::uint32_t kSlideSizeBytes = 8;
constexpr double kMasterUnitsPerPoint = 8;

// CurrentUserAtom: the header, then size, headerToken and offsetToCurrentEdit.
constexpr std::size_t kHeaderTokenOffset = 12;
constexpr std::size_t kOffsetToCurrentEditOffset = 16;
constexpr std::size_t kCurrentUserMinimum = 20;
constexpr std::uint32_t kEncryptedHeaderToken = 0xF3D1C4DF;

// UserEditAtom fields, counted from the first byte of its header. Its body is
// 0x1C bytes, or 0x20 when it ends with encryptSessionPersistIdRef.
constexpr std::size_t kOffsetLastEditOffset = 16;
constexpr std::size_t kOffsetPersistDirectoryOffset = 20;
constexpr std::size_t kDocPersistIdRefOffset = 24;
constexpr std::size_t kEncryptSessionOffset = 36;
constexpr std::uint32_t kUserEditMinimumLength = 0x1C;
constexpr std::uint32_t kUserEditEncryptedLength = 0x20;

// A PersistDirectoryEntry packs a 20-bit first persist identifier and a 12-bit
// count of the offsets that follow it.
constexpr std::uint32_t kPersistIdMask = 0xFFFFF;
constexpr unsigned kPersistCountShift = 20;

const char* const kNotPpt = "not a PowerPoint 97-2003 file";
const char* const kEncrypted = "encrypted with a password";
const char* const kDamaged = "damaged past repair";

struct Stream
{
    const unsigned char* data;
    std::size_t size;
};

struct RecordHeader
{
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
};

std::uint16_t Read16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t Read32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Reads the record header at `offset` when the whole record, body included,
// lies inside the first `limit` bytes of the stream.
bool ReadRecord(const Stream& stream, std::size_t offset, std::size_t limit, RecordHeader& header)
{
    if (limit > stream.size || offset > limit || limit - offset < kHeaderSize)
        return false;
    const unsigned char* const at = stream.data + offset;
    header.instance = static_cast<std::uint16_t>(Read16(at) >> 4);
    header.type = Read16(at + 2);
    header.length = Read32(at + 4);
    return header.length <= limit - offset - kHeaderSize;
}

// The first child of the container at `offset` with the given type and
// instance. Returns false when a child runs past its container's end; a
// container without such a child leaves `found` false.
bool FindChild(const Stream& stream, std::size_t offset, const RecordHeader& container,
               std::uint16_t type, std::uint16_t instance, std::size_t& childOffset, bool& found)
{
    found = false;
    const std::size_t end = offset + kHeaderSize + container.length;
    std::size_t at = offset + kHeaderSize;
    while (at < end)
    {
        RecordHeader child;
        if (!ReadRecord(stream, at, end, child))
            return false;
        if (child.type == type && child.instance == instance)
        {
            childOffset = at;
            found = true;
            return true;
        }
        at += kHeaderSize + child.length;
    }
    return true;
}

// The persist directories of an edit chain, merged. Each directory is read
// once, however many edits name it, and the directories read may not add up
// to more bytes than the stream holds (in a sound file they do not overlap):
// the work stays linear in the stream's size whatever the chain looks like.
struct PersistDirectories
{
    std::map<std::uint32_t, std::uint32_t> entries; // persist id -> stream offset
    std::set<std::size_t> read;                     // offsets of the directories read
    std::size_t bytesRead = 0;
};

// Adds the entries of the PersistDirectoryAtom at `offset` to `directories`,
// keeping entries already there: the chain is read newest first, and a newer
// edit's entry overrides an older one. A directory read before adds nothing
// new, so it is not read again.
bool ReadPersistDirectory(const Stream& stream, std::size_t offset, PersistDirectories& directories)
{
    if (!directories.read.insert(offset).second)
        return true;
    RecordHeader header;
    if (!ReadRecord(stream, offset, stream.size, header) || header.type != kRtPersistDirectoryAtom)
        return false;
    directories.bytesRead += kHeaderSize + header.length;
    if (directories.bytesRead > stream.size)
        return false;
    std::map<std::uint32_t, std::uint32_t>& directory = directories.entries;
    const unsigned char* at = stream.data + offset + kHeaderSize;
    const unsigned char* const end = at + header.length;
    while (at != end)
    {
        if (end - at < 4)
            return false;
        const std::uint32_t entry = Read32(at);
        at += 4;
        const std::uint32_t firstId = entry & kPersistIdMask;
        const std::uint32_t offsets = entry >> kPersistCountShift;
        if (static_cast<std::size_t>(end - at) / 4 < offsets)
            return false;
        for (std::uint32_t i = 0; i < offsets; ++i, at += 4)
            directory.emplace(firstId + i, Read32(at));
    }
    return true;
}

// The name of the slide size the document's DocumentAtom gives; unknown
// when it has none that reads.
std::string SlideSize(const Stream& document, std::size_t documentOffset,
                      const RecordHeader& container)
{
    std::size_t atomOffset = 0;
    bool found = false;
    RecordHeader atom;
    if (!FindChild(document, documentOffset, container, kRtDocumentAtom, 0, atomOffset, found) ||
        !found || !ReadRecord(document, atomOffset, document.size, atom) ||
        atom.length < kSlideSizeBytes)
        return kUnknownPageSize;
    const unsigned char* const body = document.data + atomOffset + kHeaderSize;
    const auto width = static_cast<std::int32_t>(Read32(body));
    const auto height = static_cast<std::int32_t>(Read32(body + 4));
    return PageSizeName(width / kMasterUnitsPerPoint, height / kMasterUnitsPerPoint);
}

ExactPageCount NotExact(const char* reason)
{
    ExactPageCount result;
    result.reason = reason;
    return result;
}

ExactPageCount CountSlides(const Stream& currentUser, const Stream& document)
{
    RecordHeader userAtom;
    if (!ReadRecord(currentUser, 0, currentUser.size, userAtom) ||
        userAtom.type != kRtCurrentUserAtom || currentUser.size < kCurrentUserMinimum ||
        userAtom.length < kCurrentUserMinimum - kHeaderSize)
        return NotExact(kNotPpt);
    if (Read32(currentUser.data + kHeaderTokenOffset) == kEncryptedHeaderToken)
        return NotExact(kEncrypted);

    // Newest edit first. Each edit is visited once, so a chain that points
    // back into itself ends with an error instead of running forever; the
    // number of edits is bounded by the stream's size.
    PersistDirectories directories;
    const std::map<std::uint32_t, std::uint32_t>& directory = directories.entries;
    std::set<std::uint32_t> visited;
    std::uint32_t docPersistId = 0;
    bool hasEncryptSession = false;
    std::uint32_t encryptSessionId = 0;
    std::uint32_t editOffset = Read32(currentUser.data + kOffsetToCurrentEditOffset);
    for (bool newest = true;; newest = false)
    {
        if (!visited.insert(editOffset).second)
            return NotExact(kDamaged);
        RecordHeader edit;
        if (!ReadRecord(document, editOffset, document.size, edit) ||
            edit.type != kRtUserEditAtom || edit.length < kUserEditMinimumLength)
            return NotExact(kDamaged);
        const unsigned char* const at = document.data + editOffset;
        if (newest)
        {
            docPersistId = Read32(at + kDocPersistIdRefOffset);
            hasEncryptSession = edit.length >= kUserEditEncryptedLength;
            if (hasEncryptSession)
                encryptSessionId = Read32(at + kEncryptSessionOffset);
        }
        if (!ReadPersistDirectory(document, Read32(at + kOffsetPersistDirectoryOffset),
                                  directories))
            return NotExact(kDamaged);
        editOffset = Read32(at + kOffsetLastEditOffset);
        if (editOffset == 0)
            break;
    }

    // Only the edits, their directories and the CryptSession10Container are
    // stored in the clear in an encrypted presentation.
    if (hasEncryptSession && encryptSessionId != 0)
    {
        const auto session = directory.find(encryptSessionId);
        RecordHeader header;
        if (session != directory.end() &&
            ReadRecord(document, session->second, document.size, header) &&
            header.type == kRtCryptSession10Container)
            return NotExact(kEncrypted);
    }

    const auto documentEntry = directory.find(docPersistId);
    if (documentEntry == directory.end())
        return NotExact(kDamaged);
    const std::size_t documentOffset = documentEntry->second;
    RecordHeader container;
    if (!ReadRecord(document, documentOffset, document.size, container) ||
        container.type != kRtDocument)
        return NotExact(kDamaged);

    ExactPageCount result;
    result.exact = true;
    std::size_t listOffset = 0;
    bool found = false;
    if (!FindChild(document, documentOffset, container, kRtSlideListWithText, kSlideListInstance,
                   listOffset, found))
        return NotExact(kDamaged);
    if (!found)
        return result; // a presentation without slides has no slide list
    const std::string size = SlideSize(document, documentOffset, container);

    RecordHeader list;
    ReadRecord(document, listOffset, document.size, list);
    const std::size_t end = listOffset + kHeaderSize + list.length;
    for (std::size_t child = listOffset + kHeaderSize; child < end;)
    {
        RecordHeader header;
        if (!ReadRecord(document, child, end, header))
            return NotExact(kDamaged);
        if (header.type == kRtSlidePersistAtom)
            ++result.pages;
        child += kHeaderSize + header.length;
    }
    // Every slide of a deck has the deck's size.
    result.sizes.Add(size, result.pages);
    return result;
}
} // namespace

ExactPageCount CountPptSlidesInStreams(const unsigned char* currentUser,
                                       std::size_t currentUserSize, const unsigned char* document,
                                       std::size_t documentSize)
{
    try
    {
        return CountSlides({currentUser, currentUserSize}, {document, documentSize});
    }
    catch (const std::bad_alloc&)
    {
        return NotExact("out of memory");
    }
}

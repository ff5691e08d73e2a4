// A walk of the image directories of our own rather than libtiff: a page
// count needs the chain of directories and five tags of each, which is a
// hundred lines, where libtiff's TIFFReadDirectory() reads and checks every
// tag of each directory (strip tables included, memory that grows with the
// image) and its loop check keeps every directory's offset; binding it to
// our file access and bounding it would take more code than this walk.
#include "tiff/tiff_pages.h"

#include <cstring>
#include <vector>

namespace
{
constexpr std::uint16_t kNewSubfileType = 254;
constexpr std::uint16_t kSubfileType = 255;
constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kYResolution = 283;
constexpr std::uint16_t kResolutionUnit = 296;

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kLong8 = 16;

// The file through a window of its own: directories packed one after the
// other cost one read per window, not one per directory.
class Reader
{
public:
    explicit Reader(const RandomAccess& file) : m_file(file), m_window(64 * 1024) {}

    // Reads `size` bytes at `offset`; false when the file ends first or
    // cannot be read (then `error` is set).
    bool Read(std::uint64_t offset, void* into, std::size_t size)
    {
        if (offset > m_file.length || size > m_file.length - offset)
            return false;
        auto* out = static_cast<unsigned char*>(into);
        while (size > 0)
        {
            if (offset < m_start || offset >= m_start + m_size)
            {
                const std::int64_t got =
                    m_file.read(m_file.context, m_window.data(), m_window.size(), offset, error);
                if (got <= 0)
                    return false;
                m_start = offset;
                m_size = static_cast<std::size_t>(got);
            }
            const std::size_t at = static_cast<std::size_t>(offset - m_start);
            const std::size_t take = size < m_size - at ? size : m_size - at;
            std::memcpy(out, m_window.data() + at, take);
            out += take;
            offset += take;
            size -= take;
        }
        return true;
    }

    int error = 0;

private:
    const RandomAccess& m_file;
    std::vector<unsigned char> m_window;
    std::uint64_t m_start = 0;
    std::size_t m_size = 0;
};

struct Order
{
    bool little = true;

    std::uint64_t Get(const unsigned char* at, std::size_t size) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t{at[little ? i : size - 1 - i]} << (8 * i);
        return value;
    }
};

// One directory's tags that matter.
struct Directory
{
    std::uint64_t newSubfileType = 0;
    std::uint64_t subfileType = 1;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    double xResolution = 0;
    double yResolution = 0;
    std::uint64_t unit = 2; // inches, where the tag is missing
};
} // namespace

FormatCount CountTiffPages(const RandomAccess& file, bool sizes)
{
    FormatCount count;
    count.countedBy = CountedBy::Exact;
    Reader reader(file);
    const auto fail = [&](const std::string& why)
    {
        count = FormatCount();
        count.readError = reader.error;
        count.reason = reader.error != 0 ? "cannot be read" : why;
        return count;
    };
    unsigned char header[16] = {};
    if (!reader.Read(0, header, 8))
        return fail("it is not a TIFF file");
    Order order;
    if (header[0] == 'I' && header[1] == 'I')
        order.little = true;
    else if (header[0] == 'M' && header[1] == 'M')
        order.little = false;
    else
        return fail("it is not a TIFF file");
    const std::uint64_t magic = order.Get(header + 2, 2);
    const bool big = magic == 43;
    if (magic != 42 && !big)
        return fail("it is not a TIFF file");
    std::uint64_t offset = 0;
    if (big)
    {
        if (!reader.Read(8, header + 8, 8) || order.Get(header + 4, 2) != 8 ||
            order.Get(header + 6, 2) != 0)
            return fail("it is not a TIFF file (a damaged BigTIFF header)");
        offset = order.Get(header + 8, 8);
    }
    else
    {
        offset = order.Get(header + 4, 4);
    }
    const std::size_t countSize = big ? 8 : 2;
    const std::size_t entrySize = big ? 20 : 12;
    const std::size_t valueSize = big ? 8 : 4;

    // A loop is found by Brent's method: a directory offset kept and met
    // again, with no memory per directory.
    std::uint64_t kept = offset;
    std::uint64_t power = 1;
    std::uint64_t steps = 0;
    std::uint32_t directories = 0;
    std::uint64_t entries = 0;
    std::uint32_t pages = 0;
    unsigned char entry[20];
    while (offset != 0)
    {
        if (++directories > kMaxTiffDirectories)
            return fail("it holds more than " + std::to_string(kMaxTiffDirectories) +
                        " image directories");
        unsigned char field[8];
        if (!reader.Read(offset, field, countSize))
            return fail("an image directory lies outside the file");
        const std::uint64_t tags = order.Get(field, countSize);
        entries += tags;
        if (entries > kMaxTiffEntries)
            return fail("its image directories hold more than " + std::to_string(kMaxTiffEntries) +
                        " entries");
        Directory directory;
        const std::uint64_t first = offset + countSize;
        for (std::uint64_t i = 0; i < tags; ++i)
        {
            if (!reader.Read(first + i * entrySize, entry, entrySize))
                return fail("an image directory is cut short");
            const auto tag = static_cast<std::uint16_t>(order.Get(entry, 2));
            const auto type = static_cast<std::uint16_t>(order.Get(entry + 2, 2));
            const std::uint64_t values = order.Get(entry + 4, valueSize);
            const unsigned char* value = entry + 4 + valueSize;
            if (values == 0)
                continue;
            std::uint64_t number = 0;
            if (type == kShort)
                number = order.Get(value, 2);
            else if (type == kLong)
                number = order.Get(value, 4);
            else if (type == kLong8 && big)
                number = order.Get(value, 8);
            switch (tag)
            {
            case kNewSubfileType:
                directory.newSubfileType = number;
                break;
            case kSubfileType:
                directory.subfileType = number;
                break;
            case kImageWidth:
                directory.width = number;
                break;
            case kImageLength:
                directory.height = number;
                break;
            case kResolutionUnit:
                directory.unit = number;
                break;
            case kXResolution:
            case kYResolution:
            {
                if (type != kRational || !sizes)
                    break;
                // Eight bytes: inline in a BigTIFF entry, elsewhere in
                // classic TIFF.
                unsigned char rational[8];
                if (big)
                    std::memcpy(rational, value, 8);
                else if (!reader.Read(order.Get(value, 4), rational, 8))
                    break;
                const double denominator = static_cast<double>(order.Get(rational + 4, 4));
                const double resolution =
                    denominator > 0 ? static_cast<double>(order.Get(rational, 4)) / denominator : 0;
                (tag == kXResolution ? directory.xResolution : directory.yResolution) = resolution;
                break;
            }
            default:
                break;
            }
        }
        unsigned char next[8];
        if (!reader.Read(first + tags * entrySize, next, valueSize))
            return fail("an image directory is cut short");
        const bool reduced = (directory.newSubfileType & 1) != 0 || directory.subfileType == 2;
        if (!reduced)
        {
            ++pages;
            if (sizes)
            {
                // Inches in the resolution's unit: the image's size in
                // pixels over its pixels per unit is in that unit.
                const double perInch = directory.unit == 2 ? 1 : directory.unit == 3 ? 1 / 2.54 : 0;
                const double width = directory.xResolution > 0 && perInch > 0
                                         ? directory.width / directory.xResolution * perInch * 72
                                         : -1;
                const double height = directory.yResolution > 0 && perInch > 0
                                          ? directory.height / directory.yResolution * perInch * 72
                                          : -1;
                count.sizes.Add(PageSizeName(width, height));
            }
        }
        offset = order.Get(next, valueSize);
        if (offset == kept)
            return fail("its chain of image directories loops");
        if (++steps == power)
        {
            kept = offset;
            power *= 2;
            steps = 0;
        }
    }
    count.read = true;
    count.pages = pages;
    return count;
}

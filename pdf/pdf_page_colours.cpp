// Colour and black-and-white pages from the content streams.
#include "pdf/pdf_page_colours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <zlib.h>

#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_jpeg.h"
#include "pdf/pdf_jpx.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_page_sizes.h"
#include "pdf/pdf_quick_count.h"
#include "pdf/pdf_quick_document.h"

namespace
{
// Forms, patterns and glyph procedures nested deeper than this are not
// read: no honest page nests them more than a few levels, and a form that
// draws itself would go on for ever.
constexpr int kMaxNesting = 16;
// Saved graphics states beyond this are not kept: a `q` past it saves
// nothing and its `Q` restores nothing.
constexpr std::size_t kMaxSavedStates = 256;
// Operands an operator takes at most (the components of a colour, a
// pattern's name aside): DeviceN allows 32 colourants.
constexpr std::size_t kMaxOperands = 32;
// Blocks an image is judged in across its longer side: a page-sized scan
// judged about as a page rendered at 72 to 100 dpi.
constexpr std::uint64_t kImageBlocksAcross = 1024;
// Pixels a JPEG is decoded to across its longer side, at least: libjpeg's
// scales halve it, so it lands between this and twice this, about what a
// page-sized image shows at 72 to 144 dpi, where its samples are then
// judged one a block.
constexpr std::uint64_t kJpegLeastAcross = 512;

// The side of the square blocks an image of `w` by `h` samples is judged
// in: about kImageBlocksAcross of them across its longer side.
std::uint64_t BlockOf(std::uint64_t w, std::uint64_t h)
{
    return std::max<std::uint64_t>(1,
                                   (std::max(w, h) + kImageBlocksAcross - 1) / kImageBlocksAcross);
}

// What painting with a colour shows.
enum class Shows : std::uint8_t
{
    Neutral, // black, white or a grey
    Colour,
    Nothing, // Separation /None, or a tint that leaves the paper white
    Unsure,  // not read: decides nothing, but leaves the page unknown
};

// A colour space, as far as neutrality goes.
struct Space
{
    enum class Kind
    {
        Gray,
        Rgb,
        Cmyk,
        Lab,
        Indexed,
        Separation,
        DeviceN,
        Pattern,
        Unknown,
    };
    // The part a colourant plays in Separation and DeviceN spaces.
    enum class Ink : std::uint8_t
    {
        Black, // /Black, /All: neutral whatever its tint
        None,  // paints nothing
        Cyan,
        Magenta,
        Yellow,
        Spot,
    };
    Kind kind = Kind::Gray;
    std::size_t components = 1;
    std::vector<Ink> inks;       // Separation (one) and DeviceN
    std::shared_ptr<Space> base; // Indexed; Pattern (uncoloured), may be null
    std::string lookup;          // Indexed: the palette's bytes
    int highest = 0;             // Indexed: the highest index
};

using SpacePtr = std::shared_ptr<const Space>;

SpacePtr DeviceSpace(Space::Kind kind, std::size_t components)
{
    auto space = std::make_shared<Space>();
    space->kind = kind;
    space->components = components;
    return space;
}

const SpacePtr& GraySpace()
{
    static const SpacePtr gray = DeviceSpace(Space::Kind::Gray, 1);
    return gray;
}

Space::Ink InkOf(const std::string& name)
{
    if (name == "/Black" || name == "/All")
        return Space::Ink::Black;
    if (name == "/None")
        return Space::Ink::None;
    if (name == "/Cyan")
        return Space::Ink::Cyan;
    if (name == "/Magenta")
        return Space::Ink::Magenta;
    if (name == "/Yellow")
        return Space::Ink::Yellow;
    return Space::Ink::Spot;
}

// Whether a handle names no object: never set, or a null.
template <class Handle> bool Unset(Handle object)
{
    return !object.isInitialized() || object.isNull();
}

bool Within(double a, double b)
{
    return std::fabs(a - b) <= kPdfColourTolerance;
}

// What `values` (as many as the space has components) show in `space`.
Shows ShowsIn(const Space& space, const double* values)
{
    const auto spread3 = [](double a, double b, double c) {
        return std::max({a, b, c}) - std::min({a, b, c});
    };
    switch (space.kind)
    {
    case Space::Kind::Gray:
        return Shows::Neutral;
    case Space::Kind::Rgb:
    case Space::Kind::Cmyk:
        return spread3(values[0], values[1], values[2]) <= kPdfColourTolerance ? Shows::Neutral
                                                                               : Shows::Colour;
    case Space::Kind::Lab:
        // a* and b* run to about ±100 for the most saturated colours.
        return std::hypot(values[1], values[2]) <= kPdfColourTolerance * 100 ? Shows::Neutral
                                                                             : Shows::Colour;
    case Space::Kind::Indexed:
    {
        if (!space.base)
            return Shows::Unsure;
        const double index = std::round(values[0]);
        const int entry =
            std::isfinite(index) ? static_cast<int>(std::min(std::max(index, 0.0), 255.0)) : 0;
        const std::size_t n = space.base->components;
        const std::size_t at = static_cast<std::size_t>(std::min(entry, space.highest)) * n;
        if (n > kMaxOperands || at + n > space.lookup.size())
            return Shows::Unsure;
        double base[kMaxOperands];
        for (std::size_t i = 0; i < n; ++i)
        {
            base[i] = static_cast<unsigned char>(space.lookup[at + i]) / 255.0;
            // A Lab palette spans 0-100 and about ±100.
            if (space.base->kind == Space::Kind::Lab)
                base[i] = i == 0 ? base[i] * 100 : base[i] * 200 - 100;
        }
        return ShowsIn(*space.base, base);
    }
    case Space::Kind::Separation:
    case Space::Kind::DeviceN:
    {
        // Process inks as CMYK (a DeviceN of the four is CMYK); any spot
        // ink that is not blank is colour.
        double cmy[3] = {0, 0, 0};
        bool paints = false;
        for (std::size_t i = 0; i < space.inks.size() && i < kMaxOperands; ++i)
        {
            const double tint = values[i];
            const bool blank = Within(tint, 0);
            switch (space.inks[i])
            {
            case Space::Ink::None:
                break;
            case Space::Ink::Black:
                paints = true;
                break;
            case Space::Ink::Cyan:
            case Space::Ink::Magenta:
            case Space::Ink::Yellow:
                cmy[static_cast<int>(space.inks[i]) - static_cast<int>(Space::Ink::Cyan)] = tint;
                paints = true;
                break;
            case Space::Ink::Spot:
                if (!blank)
                    return Shows::Colour;
                paints = true;
                break;
            }
        }
        if (!paints)
            return Shows::Nothing;
        return spread3(cmy[0], cmy[1], cmy[2]) <= kPdfColourTolerance ? Shows::Neutral
                                                                      : Shows::Colour;
    }
    case Space::Kind::Pattern:
    case Space::Kind::Unknown:
        break;
    }
    return Shows::Unsure;
}

// How far `values` in `space` are from grey, as a share of the full range:
// the spread of R, G and B (C, M and Y), Lab's chroma a hundredth; 1 for the
// other spaces, which no opacity makes grey.
double SpreadIn(const Space& space, const double* values)
{
    switch (space.kind)
    {
    case Space::Kind::Gray:
        return 0;
    case Space::Kind::Rgb:
    case Space::Kind::Cmyk:
        return std::max({values[0], values[1], values[2]}) -
               std::min({values[0], values[1], values[2]});
    case Space::Kind::Lab:
        return std::hypot(values[1], values[2]) / 100;
    default:
        return 1;
    }
}

// What the initial colour of `space` shows, as `cs` sets it: black, or
// the full tint of a Separation or DeviceN colourant, or index 0.
Shows InitialShows(const Space& space)
{
    double values[kMaxOperands];
    const double initial =
        space.kind == Space::Kind::Separation || space.kind == Space::Kind::DeviceN ? 1.0 : 0.0;
    std::fill(values, values + kMaxOperands, initial);
    if (space.kind == Space::Kind::Cmyk)
        values[3] = 1;
    return ShowsIn(space, values);
}

// What a colour shows once painted, combined over several paints: colour
// wins, then unsure.
void Merge(Shows& into, Shows found)
{
    if (found == Shows::Colour || (found == Shows::Unsure && into != Shows::Colour))
        into = found;
}

// The dictionary of an inline image, from its text, with its abbreviations
// written out as a stream's dictionary has them. False where it does not
// read.
bool InlineImageDictionary(const std::string& text, PdfObject& dict)
{
    const std::string wrapped = "<< " + text + " >> ";
    const char* at = wrapped.data();
    if (ParsePdfObject(at, wrapped.data() + wrapped.size(), dict) != PdfParse::Parsed ||
        !dict.Is(PdfObject::Kind::Dictionary))
        return false;
    static const char* const kLong[][2] = {
        {"/W", "/Width"},        {"/H", "/Height"}, {"/BPC", "/BitsPerComponent"},
        {"/CS", "/ColorSpace"},  {"/F", "/Filter"}, {"/IM", "/ImageMask"},
        {"/DP", "/DecodeParms"}, {"/D", "/Decode"},
    };
    static const char* const kFilters[][2] = {
        {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},
        {"/Fl", "/FlateDecode"},     {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"},
        {"/DCT", "/DCTDecode"},
    };
    const auto expand = [](PdfObject& filter)
    {
        if (filter.Is(PdfObject::Kind::Name))
            for (const auto& pair : kFilters)
                if (filter.text == pair[0])
                    filter.text = pair[1];
    };
    for (std::size_t i = 0; i < dict.keys.size(); ++i)
    {
        std::string& key = dict.keys[i];
        for (const auto& pair : kLong)
            if (key == pair[0])
                key = pair[1];
        PdfObject& value = dict.items[i];
        if (key == "/Filter")
        {
            expand(value);
            for (PdfObject& item : value.items)
                expand(item);
        }
        if (key == "/ColorSpace" && value.Is(PdfObject::Kind::Array) && !value.items.empty() &&
            value.items[0].IsName("/I"))
            value.items[0].text = "/Indexed";
    }
    return true;
}

// An area of the page, in its default user space: the page's box, or what
// a clip or a painting covers at most.
struct Area
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Meets(const Area& other) const
    {
        return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
    Area Within(const Area& other) const
    {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }
};

// What of an image shows: the share of its columns and rows the clip
// leaves (from the left and from the top), and the opacity it is painted
// at. Only 8-bit RGB and CMYK images are judged by what shows; the others
// are judged whole and opaque.
struct ImageView
{
    double left = 0, right = 1, top = 0, bottom = 1;
    double opacity = 1;

    bool Whole() const
    {
        return left <= 0 && right >= 1 && top <= 0 && bottom >= 1 && opacity >= 1;
    }
    // The columns [x0, x1) and rows [y0, y1) of a `w` by `h` image that
    // show.
    void Span(std::uint64_t w, std::uint64_t h, std::uint64_t& x0, std::uint64_t& x1,
              std::uint64_t& y0, std::uint64_t& y1) const
    {
        const auto at = [](double share, std::uint64_t size, bool up)
        {
            const double v = std::min(std::max(share, 0.0), 1.0) * static_cast<double>(size);
            return static_cast<std::uint64_t>(up ? std::ceil(v) : std::floor(v));
        };
        x0 = at(left, w, false);
        x1 = std::max(x0 + 1, at(right, w, true));
        y0 = at(top, h, false);
        y1 = std::max(y0 + 1, at(bottom, h, true));
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        x0 = std::min(x0, x1 - 1);
        y0 = std::min(y0, y1 - 1);
    }
};

// A transformation matrix [a b c d e f], as `cm` gives it.
struct Matrix
{
    double m[6] = {1, 0, 0, 1, 0, 0};

    // This one, then `then`: as `cm` makes the new current matrix.
    Matrix Then(const Matrix& then) const
    {
        const double* a = m;
        const double* b = then.m;
        Matrix r;
        r.m[0] = a[0] * b[0] + a[1] * b[2];
        r.m[1] = a[0] * b[1] + a[1] * b[3];
        r.m[2] = a[2] * b[0] + a[3] * b[2];
        r.m[3] = a[2] * b[1] + a[3] * b[3];
        r.m[4] = a[4] * b[0] + a[5] * b[2] + b[4];
        r.m[5] = a[4] * b[1] + a[5] * b[3] + b[5];
        return r;
    }
    void Apply(double x, double y, double& outX, double& outY) const
    {
        outX = m[0] * x + m[2] * y + m[4];
        outY = m[1] * x + m[3] * y + m[5];
    }
    // The area the rectangle (x0, y0)-(x1, y1) covers once transformed.
    Area Cover(double x0, double y0, double x1, double y1) const
    {
        Area area{1, 1, 0, 0};
        bool first = true;
        for (const double x : {x0, x1})
            for (const double y : {y0, y1})
            {
                double px = 0, py = 0;
                Apply(x, y, px, py);
                if (first)
                    area = {px, py, px, py};
                else
                    area = {std::min(area.x0, px), std::min(area.y0, py), std::max(area.x1, px),
                            std::max(area.y1, py)};
                first = false;
            }
        return area;
    }
    // How much a unit length grows at most.
    double Scale() const
    {
        return std::max(std::fabs(m[0]) + std::fabs(m[2]), std::fabs(m[1]) + std::fabs(m[3]));
    }
};

// The current colour of fills or strokes.
template <class Handle> struct Paint
{
    SpacePtr space = GraySpace();
    Shows shows = Shows::Neutral;
    // With a Pattern space, the pattern set by `scn` and what an uncoloured
    // one is painted in.
    // How far the colour is from grey, as a share of the full range (RGB,
    // CMYK and Lab; 1 for the others): what it keeps of that under an
    // opacity below 1, over the white paper, decides it.
    double spread = 1;
    Handle pattern;
    Shows patternTint = Shows::Neutral;
};

template <class Handle> struct GraphicsState
{
    Paint<Handle> fill;
    Paint<Handle> stroke;
    int renderMode = 0;
    Handle type3; // the font set by Tf, when it is a Type 3 font
    // Whether code 32 of the font set by Tf is the blank space: text of
    // spaces alone then paints nothing, in whatever colour.
    bool spaceIsBlank = false;
    // Where painting lands, while that is followed (`placed`): the current
    // matrix and what the clip leaves of the page at most. Painting that
    // lands wholly outside paints nothing: a spreadsheet's chart drawn
    // whole on each page it spans, clipped to that page's part, or shapes
    // beside a slide. Patterns, glyph procedures and appearances are not
    // followed, and paint wherever they are invoked.
    bool placed = false;
    // The opacities `gs` sets (/ca for fills, /CA for strokes).
    double fillOpacity = 1;
    double strokeOpacity = 1;
    Matrix ctm;
    Area clip;
    double lineWidth = 1;
    double fontSize = 0;
    double leading = 0;
};

// The blocks of an 8-bit RGB or CMYK image, judged row by row as the rows
// come: a block is colour where the spread of its first three components'
// averages is beyond the tolerance, and the image is colour at the third
// such block, or where one in a thousand is.
class EightBitBlocks
{
public:
    // `tolerance` is the spread a block's averages may have and still be
    // grey: kPdfColourTolerance, more under an opacity.
    EightBitBlocks(std::uint64_t w, std::uint64_t h, std::size_t n, std::uint64_t block,
                   double tolerance = kPdfColourTolerance)
        : m_w(w), m_h(h), m_n(n), m_block(block), m_across((w + block - 1) / block),
          m_sums(static_cast<std::size_t>(m_across) * 3), m_tolerance(tolerance)
    {
    }

    // Adds the next row (w * n bytes); true once the image is colour.
    bool Add(const unsigned char* row)
    {
        for (std::uint64_t b = 0; b < m_across; ++b)
        {
            // A block holds at most 1,024 x 1,024 samples of 255 each: its
            // sums fit 32 bits.
            std::uint32_t c0 = 0, c1 = 0, c2 = 0;
            const unsigned char* p = row + b * m_block * m_n;
            const unsigned char* const stop = row + std::min(m_w, (b + 1) * m_block) * m_n;
            for (; p != stop; p += m_n)
            {
                c0 += p[0];
                c1 += p[1];
                c2 += p[2];
            }
            std::uint32_t* const sum = &m_sums[static_cast<std::size_t>(b * 3)];
            sum[0] += c0;
            sum[1] += c1;
            sum[2] += c2;
        }
        ++m_rows;
        if (m_rows % m_block != 0 && m_rows != m_h)
            return false;
        const std::uint64_t height = (m_rows - 1) % m_block + 1;
        for (std::uint64_t b = 0; b < m_across; ++b)
        {
            const std::uint64_t count = (std::min(m_w, (b + 1) * m_block) - b * m_block) * height;
            const std::uint32_t* const sum = &m_sums[static_cast<std::size_t>(b * 3)];
            const std::uint32_t spread =
                std::max({sum[0], sum[1], sum[2]}) - std::min({sum[0], sum[1], sum[2]});
            m_colourBlocks += spread > m_tolerance * 255.0 * static_cast<double>(count);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0u);
        return m_colourBlocks >= kPdfColourImageBlocks;
    }

    std::uint64_t Rows() const { return m_rows; }

    // What the rows added show.
    Shows Result() const
    {
        const std::uint64_t blocks = m_across * ((m_h + m_block - 1) / m_block);
        return m_colourBlocks >= kPdfColourImageBlocks || m_colourBlocks * 1000 >= blocks
                   ? Shows::Colour
                   : Shows::Neutral;
    }

private:
    std::uint64_t m_w, m_h;
    std::size_t m_n;
    std::uint64_t m_block, m_across;
    std::vector<std::uint32_t> m_sums;
    double m_tolerance;
    std::uint64_t m_rows = 0;
    std::uint64_t m_colourBlocks = 0;
};

// Reads the pages of `Document`: qpdf's (QpdfDocument) or the quick
// reading's (QuickDocument), through the handles it gives, which resolve
// their references as they are reached.
template <class Document> class ColourReader
{
public:
    using Handle = typename Document::Handle;
    using Paint = ::Paint<Handle>;
    using GraphicsState = ::GraphicsState<Handle>;

    ColourReader(Document& document, PdfDecodeBudget& budget)
        : m_document(document), m_budget(budget), m_rooms(kMaxNesting + 1)
    {
    }

    // What the page `page` with `resources` shows.
    PageColour ReadPage(Handle page, Handle resources)
    {
        if (m_outOfBudget)
            return PageColour::Unknown;
        // Each page may decode as much as the budget holds; what it decodes
        // counts as work, which is the file's bound.
        m_budget.Renew(kPdfColourDecodeBudget);
        Shows shows = Shows::Nothing;
        try
        {
            GraphicsState state;
            Place(page, state);
            Merge(shows, RunContents(page.getKey("/Contents"), resources, state, 0));
            if (shows != Shows::Colour)
                Merge(shows, ReadAnnotations(page));
        }
        catch (const std::exception&)
        {
            shows = Shows::Unsure;
        }
        if (m_budget.Exceeded())
        {
            // Decode() charged nothing of the stream that ran over.
            m_work += kPdfColourDecodeBudget / 8;
            if (m_work > kPdfColourWorkBudget)
                m_outOfBudget = true;
        }
        // The walk goes on to the next page with a budget of its own.
        m_budget.Renew(kPdfColourDecodeBudget);
        if (shows == Shows::Colour)
            return PageColour::Colour;
        if (shows == Shows::Unsure || m_outOfBudget)
            return PageColour::Unknown;
        return PageColour::Mono;
    }

private:
    // Follows where the page's painting lands, clipped to the box it shows
    // (its own CropBox or MediaBox; one it inherits leaves it unfollowed).
    static void Place(Handle page, GraphicsState& state)
    {
        for (const char* key : {"/CropBox", "/MediaBox"})
        {
            Handle box = page.getKey(key);
            if (!box.isArray() || box.getArrayNItems() != 4)
                continue;
            double corner[4];
            if (!Numbers(box, corner, 4))
                return;
            state.clip = {std::min(corner[0], corner[2]), std::min(corner[1], corner[3]),
                          std::max(corner[0], corner[2]), std::max(corner[1], corner[3])};
            state.placed = true;
            return;
        }
    }

    // Whether painting that covers `area` at most shows on the page; an
    // area of painting that is not followed always does.
    bool Shown(const GraphicsState& state, const Area& area)
    {
        if (!state.placed)
            return true;
        if (!std::isfinite(area.x0) || !std::isfinite(area.y0) || !std::isfinite(area.x1) ||
            !std::isfinite(area.y1))
            return true;
        // Within half a point of the clip still shows: at 72 dpi a renderer
        // paints the pixel the clip's edge cuts, and what is painted just
        // past that edge may share it.
        constexpr double kEdge = 0.5;
        const Area clip{state.clip.x0 - kEdge, state.clip.y0 - kEdge, state.clip.x1 + kEdge,
                        state.clip.y1 + kEdge};
        if (area.Meets(clip))
            return true;
        ++m_unshown;
        return false;
    }

    // A content stream, or an array of them read as one.
    Shows RunContents(Handle contents, Handle resources, GraphicsState& state, int depth)
    {
        if (contents.isStream())
            return Run(Decode(contents, Room(depth)), resources, state, depth);
        std::string& bytes = Room(depth);
        bytes.clear();
        if (contents.isArray())
        {
            const int n = contents.getArrayNItems();
            for (int i = 0; i < n; ++i)
            {
                Handle part = contents.getArrayItem(i);
                if (!part.isStream())
                    continue;
                bytes += Decode(part, m_part);
                // Streams of one page's array end at token boundaries.
                bytes += '\n';
            }
        }
        return Run(bytes, resources, state, depth);
    }

    // The room the content run at `depth` is decoded into: kept from stream
    // to stream, so that a page does not allocate its content's size anew
    // for each stream it runs.
    // The rooms are all made at once: an outer run reads its room while an
    // inner one fills its own, so none may move.
    std::string& Room(int depth)
    {
        if (depth < 0 || static_cast<std::size_t>(depth) >= m_rooms.size())
            throw std::length_error("content nested too deeply");
        return m_rooms[static_cast<std::size_t>(depth)];
    }

    // Decodes `stream` into `out` and returns it; with `lossy`, DCT too;
    // `expected` is the size it should decode to, where that is known. A
    // stream deflated and nothing else is inflated whole by libdeflate,
    // several times faster than qpdf's pipeline; one it does not inflate
    // cleanly is left to qpdf, which is more lenient. What is decoded counts
    // as work too, an eighth of a unit a byte.
    std::string& Decode(Handle stream, std::string& out, bool lossy = false,
                        std::size_t expected = 0)
    {
        out.clear();
        bool inflated = false;
        if (PlainFlate(stream.getDict()))
            inflated = m_document.Stored(stream, m_raw) && m_inflater.Inflate(m_raw, out, expected);
        // A stream whose filters qpdf cannot undo comes as it is stored,
        // which is no content.
        if (!inflated &&
            !m_document.Decoded(stream, out, lossy ? qpdf_dl_all : qpdf_dl_generalized))
            throw std::runtime_error("stream not decoded");
        m_work += out.size() / 8;
        return out;
    }

    // Whether a stream's dictionary gives it deflated and nothing else: one
    // Flate filter (alone or in an array of one), without parameters.
    static bool PlainFlate(Handle dict)
    {
        Handle filter = dict.getKey("/Filter");
        if (filter.isArray() && filter.getArrayNItems() == 1)
            filter = filter.getArrayItem(0);
        Handle parms = dict.getKey("/DecodeParms");
        return (filter.isNameAndEquals("/FlateDecode") || filter.isNameAndEquals("/Fl")) &&
               (parms.isNull() || (parms.isDictionary() && parms.getKeys().empty()));
    }

    Shows ReadAnnotations(Handle page)
    {
        Handle annots = page.getKey("/Annots");
        if (!annots.isArray())
            return Shows::Nothing;
        Shows shows = Shows::Nothing;
        const int n = annots.getArrayNItems();
        for (int i = 0; i < n && shows != Shows::Colour; ++i)
        {
            Handle annot = annots.getArrayItem(i);
            if (!annot.isDictionary())
                continue;
            // Only what prints: the Print flag set, the Hidden flag not.
            Handle flags = annot.getKey("/F");
            const long long f = flags.isInteger() ? flags.getIntValue() : 0;
            if ((f & 4) == 0 || (f & 2) != 0)
                continue;
            Handle ap = annot.getKey("/AP");
            Handle normal = ap.isDictionary() ? ap.getKey("/N") : Handle::newNull();
            if (normal.isDictionary() && !normal.isStream())
            {
                Handle as = annot.getKey("/AS");
                normal = as.isName() ? normal.getKey(as.getName()) : Handle::newNull();
            }
            if (!normal.isStream())
            {
                // A form field without an appearance is drawn by viewers from
                // its border and background colours.
                Merge(shows, FieldColours(annot));
                continue;
            }
            GraphicsState state;
            Merge(shows, RunForm(normal, Handle::newNull(), state, 0));
        }
        return shows;
    }

    // What a viewer paints for a form field that has no appearance of its
    // own: its /MK border (/BC) and background (/BG), each a gray, an RGB or
    // a CMYK colour by its number of components.
    Shows FieldColours(Handle annot)
    {
        if (!annot.getKey("/Subtype").isNameAndEquals("/Widget"))
            return Shows::Nothing;
        Handle mk = annot.getKey("/MK");
        if (!mk.isDictionary())
            return Shows::Nothing;
        Shows shows = Shows::Nothing;
        for (const char* key : {"/BC", "/BG"})
        {
            Handle colour = mk.getKey(key);
            if (!colour.isArray())
                continue;
            const int n = colour.getArrayNItems();
            double values[4] = {0, 0, 0, 0};
            for (int i = 0; i < n && i < 4; ++i)
            {
                Handle value = colour.getArrayItem(i);
                values[i] = value.isNumber() ? value.getNumericValue() : 0;
            }
            if (n == 1)
                Merge(shows, Shows::Neutral);
            else if (n == 3)
                Merge(shows, ShowsIn(Space{Space::Kind::Rgb, 3, {}, nullptr, {}, 0}, values));
            else if (n == 4)
                Merge(shows, ShowsIn(Space{Space::Kind::Cmyk, 4, {}, nullptr, {}, 0}, values));
        }
        return shows;
    }

    // A form XObject (or an appearance), drawn in `state`.
    Shows RunForm(Handle form, Handle outer, const GraphicsState& state, int depth)
    {
        if (depth >= kMaxNesting)
            return Shows::Unsure;
        const auto key = std::make_tuple(form.getObjGen(), state.fill.shows, state.stroke.shows,
                                         Unset(state.type3), state.spaceIsBlank);
        // Answers under an opacity are not kept: what a form shows then
        // depends on how much.
        const bool cacheable = form.isIndirect() && Unset(state.fill.pattern) &&
                               Unset(state.stroke.pattern) && state.fillOpacity == 1 &&
                               state.strokeOpacity == 1;
        if (cacheable)
        {
            const auto cached = m_forms.find(key);
            if (cached != m_forms.end())
                return cached->second;
        }
        Handle dict = form.getDict();
        Handle resources = dict.getKey("/Resources");
        if (!resources.isDictionary())
            resources = outer;
        GraphicsState inner = state;
        if (inner.placed)
        {
            double values[6] = {1, 0, 0, 1, 0, 0};
            Handle matrix = dict.getKey("/Matrix");
            if (Numbers(matrix, values, 6))
            {
                Matrix m;
                std::copy(values, values + 6, m.m);
                inner.ctm = m.Then(inner.ctm);
            }
            double box[4];
            if (Numbers(dict.getKey("/BBox"), box, 4))
                inner.clip = inner.clip.Within(
                    inner.ctm.Cover(std::min(box[0], box[2]), std::min(box[1], box[3]),
                                    std::max(box[0], box[2]), std::max(box[1], box[3])));
        }
        // What a form shows where some of it was off the page is its
        // answer there only.
        const std::uint64_t unshown = m_unshown;
        const Shows shows = Run(Decode(form, Room(depth + 1)), resources, inner, depth + 1);
        if (cacheable && m_unshown == unshown)
            m_forms[key] = shows;
        return shows;
    }

    // The `count` numbers of an array of exactly that many, finite.
    static bool Numbers(Handle array, double* values, int count)
    {
        if (!array.isArray() || array.getArrayNItems() != count)
            return false;
        for (int i = 0; i < count; ++i)
        {
            Handle item = array.getArrayItem(i);
            if (!item.isNumber() || !std::isfinite(item.getNumericValue()))
                return false;
            values[i] = item.getNumericValue();
        }
        return true;
    }

    // What painting with `paint` shows, patterns read; at `opacity` below 1
    // over the white paper, a colour keeps that share of its spread.
    Shows PaintShows(const Paint& paint, Handle resources, int depth, double opacity = 1)
    {
        if (paint.space->kind != Space::Kind::Pattern)
        {
            if (paint.shows == Shows::Colour && opacity < 1 &&
                opacity * paint.spread <= kPdfColourTolerance)
                return Shows::Neutral;
            return paint.shows;
        }
        return PatternShows(paint.pattern, paint.patternTint, resources, depth);
    }

    Shows PatternShows(Handle pattern, Shows tint, Handle resources, int depth)
    {
        if (!pattern.isDictionary() && !pattern.isStream())
            return Shows::Unsure;
        Handle dict = pattern.isStream() ? pattern.getDict() : pattern;
        Handle type = dict.getKey("/PatternType");
        if (type.isInteger() && type.getIntValue() == 2)
            return ShadingShows(dict.getKey("/Shading"), resources);
        if (!pattern.isStream())
            return Shows::Unsure;
        Handle paintType = dict.getKey("/PaintType");
        // An uncoloured pattern paints the tint it is given; its own colour
        // operators are ignored.
        GraphicsState inner;
        if (paintType.isInteger() && paintType.getIntValue() == 2)
        {
            inner.fill.shows = tint;
            inner.stroke.shows = tint;
            inner.fill.space = DeviceSpace(Space::Kind::Unknown, 1);
            Shows shows = RunForm(pattern, resources, inner, depth);
            return shows == Shows::Colour && tint != Shows::Colour ? Shows::Neutral : shows;
        }
        return RunForm(pattern, resources, inner, depth);
    }

    // A shading: neutral in a neutral space; in another, by its function's
    // values at points across its domain.
    Shows ShadingShows(Handle shading, Handle resources)
    {
        if (!shading.isDictionary() && !shading.isStream())
            return Shows::Unsure;
        Handle dict = shading.isStream() ? shading.getDict() : shading;
        const SpacePtr space = ParseSpace(dict.getKey("/ColorSpace"), resources, 0);
        if (space->kind == Space::Kind::Gray)
            return Shows::Neutral;
        Handle function = dict.getKey("/Function");
        if (function.isNull())
            return Shows::Unsure;
        Shows shows = Shows::Nothing;
        constexpr int kPoints = 9;
        for (int i = 0; i < kPoints && shows != Shows::Colour; ++i)
        {
            double out[kMaxOperands];
            std::size_t n = 0;
            if (!EvalFunctions(function, static_cast<double>(i) / (kPoints - 1), out, n, 0) ||
                n < space->components)
                return Shows::Unsure;
            Merge(shows, ShowsIn(*space, out));
        }
        return shows;
    }

    // Evaluates a function of one input (or an array of them, one output
    // each) at `t`, a share of its domain. Exponential and stitching
    // functions only.
    bool EvalFunctions(Handle function, double t, double* out, std::size_t& n, int depth)
    {
        if (function.isArray())
        {
            n = 0;
            const int count = function.getArrayNItems();
            for (int i = 0; i < count && n < kMaxOperands; ++i)
            {
                double one[kMaxOperands];
                std::size_t got = 0;
                if (!EvalFunction(function.getArrayItem(i), t, one, got, depth) || got == 0)
                    return false;
                out[n++] = one[0];
            }
            return true;
        }
        return EvalFunction(function, t, out, n, depth);
    }

    bool EvalFunction(Handle function, double t, double* out, std::size_t& n, int depth)
    {
        if (depth >= kMaxNesting || (!function.isDictionary() && !function.isStream()))
            return false;
        Handle dict = function.isStream() ? function.getDict() : function;
        Handle type = dict.getKey("/FunctionType");
        if (!type.isInteger())
            return false;
        const auto numbers = [](Handle array, std::vector<double>& values)
        {
            values.clear();
            if (!array.isArray())
                return false;
            const int count = array.getArrayNItems();
            for (int i = 0; i < count && values.size() < kMaxOperands; ++i)
            {
                Handle item = array.getArrayItem(i);
                if (!item.isNumber())
                    return false;
                values.push_back(item.getNumericValue());
            }
            return true;
        };
        if (type.getIntValue() == 2)
        {
            std::vector<double> c0{0}, c1{1};
            if (dict.hasKey("/C0") && !numbers(dict.getKey("/C0"), c0))
                return false;
            if (dict.hasKey("/C1") && !numbers(dict.getKey("/C1"), c1))
                return false;
            if (c0.size() != c1.size() || c0.empty())
                return false;
            Handle exponent = dict.getKey("/N");
            const double e = exponent.isNumber() ? exponent.getNumericValue() : 1;
            const double x = std::pow(t, e);
            if (!std::isfinite(x))
                return false;
            n = c0.size();
            for (std::size_t i = 0; i < n; ++i)
                out[i] = c0[i] + x * (c1[i] - c0[i]);
            return true;
        }
        if (type.getIntValue() == 3)
        {
            // Stitching: the sub-function whose part of the domain holds t,
            // over its own part.
            Handle functions = dict.getKey("/Functions");
            std::vector<double> bounds;
            if (!functions.isArray() || !numbers(dict.getKey("/Bounds"), bounds))
                return false;
            std::vector<double> domain;
            if (!numbers(dict.getKey("/Domain"), domain) || domain.size() < 2)
                domain = {0, 1};
            const double x = domain[0] + t * (domain[1] - domain[0]);
            std::size_t k = 0;
            while (k < bounds.size() && x >= bounds[k])
                ++k;
            const int count = functions.getArrayNItems();
            if (count == 0)
                return false;
            const double low = k == 0 ? domain[0] : bounds[k - 1];
            const double high = k < bounds.size() ? bounds[k] : domain[1];
            const double local = high > low ? (x - low) / (high - low) : 0;
            return EvalFunction(
                functions.getArrayItem(std::min<int>(static_cast<int>(k), count - 1)),
                std::min(std::max(local, 0.0), 1.0), out, n, depth + 1);
        }
        if (type.getIntValue() == 0 && function.isStream())
            return EvalSampled(function, dict, t, out, n, numbers);
        return false;
    }

    // A sampled function of one input (as office programs write their
    // gradients), at `t`, a share of its domain: its samples interpolated
    // linearly.
    template <class Numbers>
    bool EvalSampled(Handle function, Handle dict, double t, double* out, std::size_t& n,
                     const Numbers& numbers)
    {
        std::vector<double> size, range, encode, decode;
        Handle bitsObject = dict.getKey("/BitsPerSample");
        if (!numbers(dict.getKey("/Size"), size) || size.size() != 1 || !(size[0] >= 1) ||
            size[0] > 65536 || !numbers(dict.getKey("/Range"), range) || range.empty() ||
            range.size() % 2 != 0 || !bitsObject.isInteger())
            return false;
        const long long bits = bitsObject.getIntValue();
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12 && bits != 16 &&
            bits != 24 && bits != 32)
            return false;
        const auto samples = static_cast<std::uint64_t>(size[0]);
        if (!numbers(dict.getKey("/Encode"), encode) || encode.size() < 2)
            encode = {0, static_cast<double>(samples - 1)};
        if (!numbers(dict.getKey("/Decode"), decode) || decode.size() < range.size())
            decode = range;
        n = range.size() / 2;
        // The samples are decoded once for each function met in a row.
        if (!function.isIndirect() || function.getObjGen() != m_sampledId)
        {
            Decode(function, m_sampled);
            m_sampledId = function.isIndirect() ? function.getObjGen() : QPDFObjGen();
        }
        const std::uint64_t bitsNeeded = samples * n * static_cast<std::uint64_t>(bits);
        if (m_sampled.size() * 8 < bitsNeeded)
            return false;
        const auto* const bytes = reinterpret_cast<const unsigned char*>(m_sampled.data());
        const auto sample = [&](std::uint64_t index)
        {
            std::uint64_t value = 0;
            const std::uint64_t first = index * static_cast<std::uint64_t>(bits);
            for (std::uint64_t bit = first; bit < first + static_cast<std::uint64_t>(bits); ++bit)
                value = value << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
            return static_cast<double>(value) / (std::ldexp(1.0, static_cast<int>(bits)) - 1);
        };
        double at = encode[0] + t * (encode[1] - encode[0]);
        at = std::min(std::max(at, 0.0), static_cast<double>(samples - 1));
        if (!std::isfinite(at))
            return false;
        const auto low = static_cast<std::uint64_t>(at);
        const std::uint64_t high = std::min(low + 1, samples - 1);
        const double share = at - static_cast<double>(low);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double value = sample(low * n + i) * (1 - share) + sample(high * n + i) * share;
            const double decoded = decode[2 * i] + value * (decode[2 * i + 1] - decode[2 * i]);
            out[i] = std::min(std::max(decoded, std::min(range[2 * i], range[2 * i + 1])),
                              std::max(range[2 * i], range[2 * i + 1]));
        }
        return true;
    }

    // The colour space an operand or a key names: a device space's name, a
    // name in the resources' /ColorSpace, or an array.
    SpacePtr ParseSpace(Handle object, Handle resources, int depth)
    {
        if (depth >= 4)
            return DeviceSpace(Space::Kind::Unknown, 1);
        if (object.isName())
            return ParseSpaceName(object.getName(), resources, depth);
        if (!object.isArray() || object.getArrayNItems() < 1)
            return DeviceSpace(Space::Kind::Unknown, 1);
        const auto cached = m_spaces.find(object.getObjGen());
        if (object.isIndirect() && cached != m_spaces.end())
            return cached->second;
        const SpacePtr space = ParseSpaceArray(object, resources, depth);
        if (object.isIndirect())
            m_spaces[object.getObjGen()] = space;
        return space;
    }

    // A colour space by name: a device space's, or one the resources'
    // /ColorSpace names.
    SpacePtr ParseSpaceName(const std::string& name, Handle resources, int depth)
    {
        if (depth >= 4)
            return DeviceSpace(Space::Kind::Unknown, 1);
        if (name == "/DeviceGray" || name == "/G" || name == "/CalGray")
            return GraySpace();
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB")
            return DeviceSpace(Space::Kind::Rgb, 3);
        if (name == "/DeviceCMYK" || name == "/CMYK")
            return DeviceSpace(Space::Kind::Cmyk, 4);
        if (name == "/Pattern")
            return DeviceSpace(Space::Kind::Pattern, 0);
        if (resources.isDictionary())
        {
            Handle spaces = resources.getKey("/ColorSpace");
            if (spaces.isDictionary() && spaces.hasKey(name))
                return ParseSpace(spaces.getKey(name), Handle::newNull(), depth + 1);
        }
        return DeviceSpace(Space::Kind::Unknown, 1);
    }

    SpacePtr ParseSpaceArray(Handle array, Handle resources, int depth)
    {
        Handle family = array.getArrayItem(0);
        const std::string name = family.isName() ? family.getName() : std::string();
        const int items = array.getArrayNItems();
        if (name == "/CalGray" || name == "/DeviceGray")
            return GraySpace();
        if (name == "/CalRGB" || name == "/DeviceRGB")
            return DeviceSpace(Space::Kind::Rgb, 3);
        if (name == "/DeviceCMYK" || name == "/CalCMYK")
            return DeviceSpace(Space::Kind::Cmyk, 4);
        if (name == "/Lab")
            return DeviceSpace(Space::Kind::Lab, 3);
        if (name == "/ICCBased" && items >= 2)
        {
            Handle profile = array.getArrayItem(1);
            Handle dict = profile.isStream() ? profile.getDict() : profile;
            Handle n = dict.isDictionary() ? dict.getKey("/N") : dict;
            const long long components = n.isInteger() ? n.getIntValue() : 0;
            if (components == 1)
                return GraySpace();
            if (components == 3)
                return DeviceSpace(Space::Kind::Rgb, 3);
            if (components == 4)
                return DeviceSpace(Space::Kind::Cmyk, 4);
            if (dict.isDictionary() && dict.hasKey("/Alternate"))
                return ParseSpace(dict.getKey("/Alternate"), resources, depth + 1);
            return DeviceSpace(Space::Kind::Unknown, 1);
        }
        if ((name == "/Indexed" || name == "/I") && items >= 4)
        {
            auto space = std::make_shared<Space>();
            space->kind = Space::Kind::Indexed;
            space->components = 1;
            SpacePtr base = ParseSpace(array.getArrayItem(1), resources, depth + 1);
            space->base = std::make_shared<Space>(*base);
            Handle highest = array.getArrayItem(2);
            space->highest = highest.isInteger()
                                 ? static_cast<int>(std::min<long long>(
                                       std::max<long long>(highest.getIntValue(), 0), 255))
                                 : 0;
            Handle lookup = array.getArrayItem(3);
            if (lookup.isString())
                space->lookup = lookup.getStringValue();
            else if (lookup.isStream())
                space->lookup = Decode(lookup, m_part);
            return space;
        }
        if (name == "/Separation" && items >= 2)
        {
            auto space = std::make_shared<Space>();
            space->kind = Space::Kind::Separation;
            Handle ink = array.getArrayItem(1);
            space->inks.push_back(ink.isName() ? InkOf(ink.getName()) : Space::Ink::Spot);
            return space;
        }
        if (name == "/DeviceN" && items >= 2)
        {
            auto space = std::make_shared<Space>();
            space->kind = Space::Kind::DeviceN;
            Handle inks = array.getArrayItem(1);
            if (!inks.isArray())
                return DeviceSpace(Space::Kind::Unknown, 1);
            const int n = inks.getArrayNItems();
            for (int i = 0; i < n && space->inks.size() < kMaxOperands; ++i)
            {
                Handle ink = inks.getArrayItem(i);
                space->inks.push_back(ink.isName() ? InkOf(ink.getName()) : Space::Ink::Spot);
            }
            space->components = space->inks.size();
            return space;
        }
        if (name == "/Pattern")
        {
            auto space = std::make_shared<Space>();
            space->kind = Space::Kind::Pattern;
            space->components = 0;
            if (items >= 2)
                space->base = std::make_shared<Space>(
                    *ParseSpace(array.getArrayItem(1), resources, depth + 1));
            return space;
        }
        return DeviceSpace(Space::Kind::Unknown, 1);
    }

    Handle Resource(Handle resources, const char* category, const std::string& name)
    {
        if (!resources.isDictionary())
            return Handle::newNull();
        Handle group = resources.getKey(category);
        if (!group.isDictionary())
            return Handle::newNull();
        return group.getKey(name);
    }

    // Sets the colour of `paint` from the operands of sc, scn, SC or SCN.
    void SetColour(Paint& paint, const std::vector<double>& numbers, const std::string& name,
                   Handle resources)
    {
        const Space& space = *paint.space;
        if (space.kind == Space::Kind::Pattern)
        {
            paint.pattern = Resource(resources, "/Pattern", name);
            paint.patternTint = Shows::Neutral;
            if (space.base && numbers.size() >= space.base->components)
                paint.patternTint =
                    ShowsIn(*space.base, numbers.data() + numbers.size() - space.base->components);
            return;
        }
        if (space.kind == Space::Kind::Unknown)
        {
            paint.shows = Shows::Unsure;
            return;
        }
        if (numbers.size() < space.components)
        {
            paint.shows = Shows::Unsure;
            return;
        }
        paint.shows = ShowsIn(space, numbers.data() + numbers.size() - space.components);
        paint.spread = SpreadIn(space, numbers.data() + numbers.size() - space.components);
    }

    void SetSpace(Paint& paint, const std::string& name, Handle resources)
    {
        paint.space = ParseSpaceName(name, resources, 0);
        paint.pattern = Handle();
        paint.shows =
            paint.space->kind == Space::Kind::Pattern ? Shows::Nothing : InitialShows(*paint.space);
        paint.spread = 1;
    }

    void SetDevice(Paint& paint, Space::Kind kind, std::size_t components,
                   const std::vector<double>& numbers)
    {
        paint.space = kind == Space::Kind::Gray ? GraySpace() : DeviceSpace(kind, components);
        paint.pattern = Handle();
        paint.shows = numbers.size() < components
                          ? Shows::Unsure
                          : ShowsIn(*paint.space, numbers.data() + numbers.size() - components);
        paint.spread = numbers.size() < components
                           ? 1
                           : SpreadIn(*paint.space, numbers.data() + numbers.size() - components);
    }

    // An image XObject's dictionary and data, or an inline image's.
    Shows ImageShows(Handle image, const GraphicsState& state, Handle resources, int depth)
    {
        Handle dict = image.getDict();
        Handle mask = dict.getKey("/ImageMask");
        if (mask.isBool() && mask.getBoolValue())
            return PaintShows(state.fill, resources, depth);
        m_view = ViewOf(state);
        if (m_view.opacity <= 0)
            return Shows::Nothing;
        // An image's answer for the file is its answer shown whole.
        const bool cacheable = image.isIndirect() && m_view.Whole();
        if (cacheable)
        {
            const auto cached = m_images.find(image.getObjGen());
            if (cached != m_images.end())
                return cached->second;
        }
        const Shows shows = DecodedImageShows(image, dict, resources);
        if (cacheable)
            m_images[image.getObjGen()] = shows;
        return shows;
    }

    // What of the image the current matrix places shows through the clip,
    // where the matrix neither turns nor slants it.
    static ImageView ViewOf(const GraphicsState& state)
    {
        ImageView view;
        view.opacity = state.fillOpacity;
        const double* m = state.ctm.m;
        if (!state.placed || m[1] != 0 || m[2] != 0 || m[0] == 0 || m[3] == 0)
            return view;
        // The unit square's x from the image's left, y from its top row.
        const auto share = [](double at, double origin, double scale)
        { return (at - origin) / scale; };
        double u0 = share(state.clip.x0, m[4], m[0]), u1 = share(state.clip.x1, m[4], m[0]);
        double v0 = share(state.clip.y0, m[5], m[3]), v1 = share(state.clip.y1, m[5], m[3]);
        if (u0 > u1)
            std::swap(u0, u1);
        if (v0 > v1)
            std::swap(v0, v1);
        if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1))
            return view;
        view.left = u0;
        view.right = u1;
        view.top = 1 - v1;
        view.bottom = 1 - v0;
        return view;
    }

    Shows DecodedImageShows(Handle image, Handle dict, Handle resources)
    {
        Handle filter = dict.getKey("/Filter");
        std::vector<std::string> filters;
        if (filter.isName())
            filters.push_back(filter.getName());
        else if (filter.isArray())
            for (int i = 0; i < filter.getArrayNItems(); ++i)
                if (filter.getArrayItem(i).isName())
                    filters.push_back(filter.getArrayItem(i).getName());
        // A JPEG 2000 image may carry its colour space in its own header.
        const bool jpx = std::find(filters.begin(), filters.end(), "/JPXDecode") != filters.end();
        Handle spaceObject = dict.getKey("/ColorSpace");
        if (jpx && Unset(spaceObject))
            return JpxShows(image, filters, nullptr);
        const SpacePtr space = ParseSpace(spaceObject, resources, 0);
        if (space->kind == Space::Kind::Gray)
            return Shows::Neutral;
        if (space->kind == Space::Kind::Separation)
        {
            const Space::Ink ink = space->inks.empty() ? Space::Ink::Spot : space->inks[0];
            if (ink == Space::Ink::Black)
                return Shows::Neutral;
            if (ink == Space::Ink::None)
                return Shows::Nothing;
        }
        if (space->kind == Space::Kind::Unknown || space->kind == Space::Kind::Pattern)
            return Shows::Unsure;
        if (jpx)
            return JpxShows(image, filters, space);
        // Filters decoded here; JBIG2 and CCITT images hold one bit a
        // sample, and those in a colour space are not read.
        for (const std::string& name : filters)
            if (name == "/JBIG2Decode" || name == "/CCITTFaxDecode")
                return Shows::Unsure;
        Handle width = dict.getKey("/Width");
        Handle height = dict.getKey("/Height");
        Handle bits = dict.getKey("/BitsPerComponent");
        if (!width.isInteger() || !height.isInteger() || width.getIntValue() <= 0 ||
            height.getIntValue() <= 0 || width.getIntValue() > (1 << 20) ||
            height.getIntValue() > (1 << 20))
            return Shows::Unsure;
        const auto w = static_cast<std::uint64_t>(width.getIntValue());
        const auto h = static_cast<std::uint64_t>(height.getIntValue());
        std::uint64_t bpc = bits.isInteger() ? static_cast<std::uint64_t>(bits.getIntValue()) : 8;
        const bool dct = std::find(filters.begin(), filters.end(), "/DCTDecode") != filters.end() ||
                         std::find(filters.begin(), filters.end(), "/DCT") != filters.end();
        if (dct && filters.size() == 1)
            return JpegShows(image, space);
        if (dct)
            bpc = 8;
        if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
            return Shows::Unsure;
        const std::size_t n = space->components;
        const std::uint64_t rowBytes = (w * n * bpc + 7) / 8;
        if (rowBytes * h > PdfDecodeBudget::Left() && PlainFlate(dict) && bpc == 8 &&
            (space->kind == Space::Kind::Rgb || space->kind == Space::Kind::Cmyk))
        {
            return StreamedImageShows(image, w, h, n, rowBytes, BlockOf(w, h));
        }
        if (rowBytes * h > PdfDecodeBudget::Left())
        {
            // The page is unknown, as a decoding past the budget leaves it.
            m_work += kPdfColourDecodeBudget / 8;
            m_outOfBudget = m_work > kPdfColourWorkBudget;
            return Shows::Unsure;
        }
        const std::string& data =
            Decode(image, m_image, true, static_cast<std::size_t>(rowBytes * h));
        return SamplesShow(*space, data, w, h, bpc, rowBytes);
    }

    // A JPEG image in `space`, decoded by libjpeg at the smallest scale
    // that leaves it about as many samples across as it has blocks, within
    // what the page's decode budget has left; one that is damaged, or would
    // hold more than that even at an eighth, is not read.
    Shows JpegShows(Handle image, const SpacePtr& space)
    {
        if (!m_document.Stored(image, m_raw))
            return Shows::Unsure;
        m_work += m_raw.size() / 8;
        JpegImage decoded;
        if (!DecodeJpegScaled(m_raw, kJpegLeastAcross, PdfDecodeBudget::Left(), decoded))
            return Shows::Unsure;
        PdfDecodeBudget::Charge(decoded.samples.size());
        const std::size_t n = space->components;
        if (decoded.components != n)
            return Shows::Unsure;
        return SamplesShow(*space, decoded.samples, decoded.width, decoded.height, 8,
                           decoded.width * n);
    }

    // A JPEG 2000 image, in `space`, or without one in the space its own
    // header gives. Decoded through openjpeg at a reduced resolution, within
    // what the page's decode budget has left; one that is damaged, or would
    // hold more than that, is not read.
    Shows JpxShows(Handle image, const std::vector<std::string>& filters, const SpacePtr& given)
    {
        // The codestream as stored: writers put no filter before
        // JPXDecode, and an image that has one is not read.
        if (filters.size() != 1)
            return Shows::Unsure;
        if (!m_document.Stored(image, m_raw))
            return Shows::Unsure;
        m_work += m_raw.size() / 8;
        const std::uint64_t left = PdfDecodeBudget::Left();
        JpxImage decoded;
        if (!DecodeJpx(m_raw, left, decoded))
            return Shows::Unsure;
        PdfDecodeBudget::Charge(decoded.samples.size());
        SpacePtr space = given;
        if (!space)
            switch (decoded.space)
            {
            case JpxSpace::Gray:
                return Shows::Neutral;
            case JpxSpace::Rgb:
                space = DeviceSpace(Space::Kind::Rgb, 3);
                break;
            case JpxSpace::Cmyk:
                space = DeviceSpace(Space::Kind::Cmyk, 4);
                break;
            case JpxSpace::Unknown:
                return Shows::Unsure;
            }
        const std::size_t n = space->components;
        if (n == 0 || decoded.components < n)
            return Shows::Unsure;
        if (decoded.components > n)
        {
            // Components past the space's are alpha (/SMaskInData, or the
            // header's own): only the colour is judged.
            const std::size_t from = decoded.components;
            std::string& samples = decoded.samples;
            const std::uint64_t pixels = decoded.width * decoded.height;
            for (std::uint64_t i = 0; i < pixels; ++i)
                for (std::size_t c = 0; c < n; ++c)
                    samples[static_cast<std::size_t>(i * n + c)] =
                        samples[static_cast<std::size_t>(i * from + c)];
            samples.resize(static_cast<std::size_t>(pixels * n));
        }
        return SamplesShow(*space, decoded.samples, decoded.width, decoded.height, 8,
                           decoded.width * n);
    }

    // SamplesShow() for the images most files hold, 8-bit RGB and CMYK,
    // in whole numbers: the same blocks judged by the same rule (the spread
    // of the first three components' averages), and done at the third
    // colour block, which decides the image.
    Shows EightBitSamplesShow(const unsigned char* bytes, std::uint64_t w, std::uint64_t h,
                              std::size_t n, std::uint64_t rowBytes, std::uint64_t block)
    {
        std::uint64_t x0 = 0, x1 = w, y0 = 0, y1 = h;
        m_view.Span(w, h, x0, x1, y0, y1);
        EightBitBlocks blocks(x1 - x0, y1 - y0, n, block, kPdfColourTolerance / m_view.opacity);
        for (std::uint64_t y = y0; y < y1; ++y)
            if (blocks.Add(bytes + y * rowBytes + x0 * n))
                break;
        m_work += blocks.Rows() * w * n / 16;
        return blocks.Result();
    }

    // A deflated 8-bit RGB or CMYK image whose rows are more than the page
    // may decode, inflated a few rows at a time and judged as it comes:
    // only its rows of one block are held. Up to four times the page's
    // decode budget; past that, and past the file's work budget, it is not
    // read.
    Shows StreamedImageShows(Handle image, std::uint64_t w, std::uint64_t h, std::size_t n,
                             std::uint64_t rowBytes, std::uint64_t block)
    {
        if (rowBytes * h > 4 * kPdfColourDecodeBudget || !m_document.Stored(image, m_raw))
            return Shows::Unsure;
        m_work += m_raw.size() / 8;
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return Shows::Unsure;
        struct End
        {
            z_stream& zs;
            ~End() { inflateEnd(&zs); }
        } end{zs};
        zs.next_in = reinterpret_cast<Bytef*>(m_raw.data());
        zs.avail_in = static_cast<uInt>(
            std::min<std::size_t>(m_raw.size(), std::numeric_limits<uInt>::max()));
        const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(block, h));
        std::string buffer(static_cast<std::size_t>(rowBytes) * rows, '\0');
        std::uint64_t x0 = 0, x1 = w, y0 = 0, y1 = h;
        m_view.Span(w, h, x0, x1, y0, y1);
        EightBitBlocks blocks(x1 - x0, y1 - y0, n, block, kPdfColourTolerance / m_view.opacity);
        std::uint64_t row = 0; // the rows inflated so far
        std::size_t filled = 0;
        for (;;)
        {
            zs.next_out = reinterpret_cast<Bytef*>(&buffer[filled]);
            zs.avail_out = static_cast<uInt>(buffer.size() - filled);
            const int result = inflate(&zs, Z_NO_FLUSH);
            const std::size_t got = buffer.size() - filled - zs.avail_out;
            filled += got;
            m_work += got / 8;
            std::size_t used = 0;
            for (; filled - used >= rowBytes && row < y1; used += rowBytes, ++row)
                if (row >= y0 &&
                    blocks.Add(reinterpret_cast<const unsigned char*>(buffer.data() + used) +
                               x0 * n))
                    return m_work += row * w * n / 16, Shows::Colour;
            buffer.erase(0, used);
            buffer.resize(static_cast<std::size_t>(rowBytes) * rows);
            filled -= used;
            if (m_work > kPdfColourWorkBudget)
            {
                m_outOfBudget = true;
                return Shows::Unsure;
            }
            if (result == Z_STREAM_END || row == y1)
                break;
            if (result != Z_OK || (got == 0 && zs.avail_in == 0))
                return Shows::Unsure; // damaged, or cut short
        }
        m_work += row * w * n / 16;
        return row == y1 ? blocks.Result() : Shows::Unsure;
    }

    // Whether enough of an image's samples are beyond the tolerance.
    Shows SamplesShow(const Space& space, const std::string& data, std::uint64_t w, std::uint64_t h,
                      std::uint64_t bpc, std::uint64_t rowBytes)
    {
        const std::size_t n = space.components;
        if (n == 0 || n > kMaxOperands || data.size() < rowBytes * h)
            return Shows::Unsure;
        // Samples are judged in blocks, averaged, as a page rendered at a
        // low resolution shows them: the noise of a scan averages out, a
        // stamp or a coloured word stays.
        const Space& judged =
            space.kind == Space::Kind::Indexed && space.base ? *space.base : space;
        const std::size_t m = judged.components;
        if (m == 0 || m > kMaxOperands)
            return Shows::Unsure;
        const std::uint64_t block = BlockOf(w, h);
        const std::uint64_t across = (w + block - 1) / block;
        const std::uint64_t down = (h + block - 1) / block;
        const auto* const bytes = reinterpret_cast<const unsigned char*>(data.data());
        if (bpc == 8 && (space.kind == Space::Kind::Rgb || space.kind == Space::Kind::Cmyk))
            return EightBitSamplesShow(bytes, w, h, n, rowBytes, block);
        const double most = static_cast<double>((1u << std::min<std::uint64_t>(bpc, 16)) - 1);
        const auto value = [&](const unsigned char* row, std::uint64_t index) -> unsigned
        {
            if (bpc == 8)
                return row[index];
            if (bpc == 16)
                return row[2 * index] << 8 | row[2 * index + 1];
            const std::uint64_t bit = index * bpc;
            return (row[bit / 8] >> (8 - bpc - bit % 8)) & ((1u << bpc) - 1);
        };
        const auto sample = [&](const unsigned char* row, std::uint64_t index)
        { return value(row, index) / most; };
        // A palette's entries as the base space's components, from 0 to 1.
        std::vector<double> palette;
        if (space.kind == Space::Kind::Indexed)
            for (unsigned char entry : space.lookup)
                palette.push_back(entry / 255.0);
        std::vector<double> sums(static_cast<std::size_t>(across) * m);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(across));
        std::uint64_t colourBlocks = 0;
        bool nothing = true;
        double values[kMaxOperands];
        for (std::uint64_t top = 0; top < h; top += block)
        {
            std::fill(sums.begin(), sums.end(), 0.0);
            std::fill(counts.begin(), counts.end(), 0u);
            for (std::uint64_t y = top; y < std::min(h, top + block); ++y)
            {
                const unsigned char* const row = bytes + y * rowBytes;
                for (std::uint64_t x = 0; x < w; ++x)
                {
                    double* const sum = &sums[static_cast<std::size_t>(x / block * m)];
                    if (space.kind == Space::Kind::Indexed)
                    {
                        // An index picks its palette entry, in the base space.
                        const auto entry = static_cast<std::size_t>(std::min<unsigned>(
                            static_cast<unsigned>(space.highest), value(row, x)));
                        if ((entry + 1) * m > palette.size())
                            return Shows::Unsure;
                        for (std::size_t c = 0; c < m; ++c)
                            sum[c] += palette[entry * m + c];
                    }
                    else
                        for (std::size_t c = 0; c < n; ++c)
                            sum[c] += sample(row, x * n + c);
                    ++counts[static_cast<std::size_t>(x / block)];
                }
            }
            for (std::uint64_t b = 0; b < across; ++b)
            {
                const double count = counts[static_cast<std::size_t>(b)];
                for (std::size_t c = 0; c < m; ++c)
                    values[c] = sums[static_cast<std::size_t>(b * m + c)] / count;
                if (judged.kind == Space::Kind::Lab)
                {
                    values[0] *= 100;
                    values[1] = values[1] * 200 - 100;
                    values[2] = values[2] * 200 - 100;
                }
                const Shows shows = ShowsIn(judged, values);
                if (shows == Shows::Unsure)
                    return Shows::Unsure;
                nothing &= shows == Shows::Nothing;
                colourBlocks += shows == Shows::Colour;
            }
        }
        m_work += w * h * n / 16;
        if (nothing)
            return Shows::Nothing;
        // A small image is scaled up on the page: a block of it is many
        // pixels there.
        const std::uint64_t blocks = across * down;
        return colourBlocks >= kPdfColourImageBlocks || colourBlocks * 1000 >= blocks
                   ? Shows::Colour
                   : Shows::Neutral;
    }

    // Whether code 32 of `font` is the blank space: a simple font (Type 1
    // or TrueType, as embedded or one of the standard fonts) that is not
    // symbolic, whose encoding leaves code 32 the space it is in the
    // standard encodings.
    bool SpaceIsBlank(Handle font)
    {
        if (!font.isDictionary())
            return false;
        Handle subtype = font.getKey("/Subtype");
        if (!subtype.isNameAndEquals("/Type1") && !subtype.isNameAndEquals("/TrueType") &&
            !subtype.isNameAndEquals("/MMType1"))
            return false;
        if (font.isIndirect())
        {
            const auto known = m_blankSpaces.find(font.getObjGen());
            if (known != m_blankSpaces.end())
                return known->second;
        }
        bool blank = true;
        Handle descriptor = font.getKey("/FontDescriptor");
        Handle base = font.getKey("/BaseFont");
        if (descriptor.isDictionary())
        {
            Handle flags = descriptor.getKey("/Flags");
            blank = flags.isInteger() && (flags.getIntValue() & 4) == 0;
        }
        else
        {
            const std::string named = base.isName() ? base.getName() : std::string();
            blank = named.find("Symbol") == std::string::npos &&
                    named.find("Dingbats") == std::string::npos;
        }
        Handle encoding = font.getKey("/Encoding");
        if (encoding.isDictionary())
        {
            // /Differences: a code, then the names of it and the codes after.
            Handle differences = encoding.getKey("/Differences");
            long long code = -1;
            for (int i = 0; blank && i < differences.getArrayNItems(); ++i)
            {
                Handle item = differences.getArrayItem(i);
                if (item.isInteger())
                    code = item.getIntValue();
                else if (item.isName() && code++ == 32)
                    blank = item.getName() == "/space";
            }
        }
        else if (!encoding.isNull() && !encoding.isName())
            blank = false;
        if (font.isIndirect())
            m_blankSpaces[font.getObjGen()] = blank;
        return blank;
    }

    // What a Type 3 font's glyphs show, drawn in `state`.
    Shows Type3Shows(const GraphicsState& state, Handle resources, int depth)
    {
        Handle font = state.type3;
        if (depth >= kMaxNesting)
            return Shows::Unsure;
        const auto key =
            std::make_tuple(font.getObjGen(), state.fill.shows, state.stroke.shows, true, false);
        const bool cacheable = font.isIndirect() && Unset(state.fill.pattern);
        if (cacheable)
        {
            const auto cached = m_forms.find(key);
            if (cached != m_forms.end())
                return cached->second;
        }
        Handle procs = font.getKey("/CharProcs");
        Handle own = font.getKey("/Resources");
        if (own.isDictionary())
            resources = own;
        Shows shows = Shows::Nothing;
        if (procs.isDictionary())
            for (const std::string& glyph : procs.getKeys())
            {
                Handle proc = procs.getKey(glyph);
                if (!proc.isStream())
                    continue;
                GraphicsState inner = state;
                inner.type3 = Handle();
                inner.renderMode = 0;
                inner.placed = false;
                Merge(shows, Run(Decode(proc, Room(depth + 1)), resources, inner, depth + 1));
                if (shows == Shows::Colour)
                    break;
            }
        if (cacheable)
            m_forms[key] = shows;
        return shows;
    }

    // Shows what text shown in `state` paints.
    Shows TextShows(const GraphicsState& state, Handle resources, int depth)
    {
        // Render modes 3 and 7 paint nothing; 0, 2, 4, 6 fill; 1, 2, 5, 6
        // stroke.
        const int mode = state.renderMode;
        if (mode == 3 || mode == 7)
            return Shows::Nothing;
        if (!Unset(state.type3))
            return Type3Shows(state, resources, depth);
        Shows shows = Shows::Nothing;
        if (mode == 0 || mode == 2 || mode == 4 || mode == 6)
            Merge(shows, PaintShows(state.fill, resources, depth, state.fillOpacity));
        if (mode == 1 || mode == 2 || mode == 5 || mode == 6)
            Merge(shows, PaintShows(state.stroke, resources, depth, state.strokeOpacity));
        return shows;
    }

    // An inline image from its dictionary's text and its data.
    Shows InlineImageShows(const std::string& dictText, const char* data, std::size_t size,
                           const GraphicsState& state, Handle resources, int depth)
    {
        PdfObject dict;
        if (!InlineImageDictionary(dictText, dict))
            return Shows::Unsure;
        Handle image = m_document.InlineImage(std::move(dict), std::string(data, size));
        if (!image.isStream())
            return Shows::Unsure;
        return ImageShows(image, state, resources, depth);
    }

    // Runs the content `bytes` with `resources` from `state`, and says what
    // it paints. Stops at the first colour.
    Shows Run(const std::string& bytes, Handle resources, GraphicsState& state, int depth);

    Document& m_document;
    PdfDecodeBudget& m_budget;
    std::uint64_t m_work = 0;
    bool m_outOfBudget = false;
    // A form's answer, by the colours and the font it inherits.
    std::map<std::tuple<QPDFObjGen, Shows, Shows, bool, bool>, Shows> m_forms;
    std::map<QPDFObjGen, Shows> m_images;
    std::map<QPDFObjGen, bool> m_blankSpaces;
    std::uint64_t m_unshown = 0; // paintings found wholly off the page
    ImageView m_view;            // of the image being judged
    std::string m_sampled;       // a sampled function's samples, decoded
    QPDFObjGen m_sampledId;
    std::map<QPDFObjGen, SpacePtr> m_spaces;
    std::vector<std::string> m_rooms;
    std::string m_part;
    std::string m_image;
    std::string m_raw;
    WholeStreamInflater m_inflater;
};

constexpr std::uint32_t Op(const char* name)
{
    std::uint32_t key = 0;
    for (int i = 0; name[i] != '\0'; ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

std::uint32_t OperatorKey(const char* begin, const char* end)
{
    std::uint32_t key = 0;
    for (int i = 0; begin + i != end; ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(begin[i])) << (8 * i);
    return key;
}

// The classes of the bytes of a content stream.
struct ByteClasses
{
    bool white[256] = {};
    bool delimiter[256] = {};
    ByteClasses()
    {
        for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\0'})
            white[c] = true;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            delimiter[c] = true;
    }
};
const ByteClasses kBytes;

bool IsWhite(char c)
{
    return kBytes.white[static_cast<unsigned char>(c)];
}

bool IsDelimiter(char c)
{
    return kBytes.delimiter[static_cast<unsigned char>(c)];
}

// Reads a number token as PDF writes it ("-.5", "12", "3.25"); false for
// anything else.
bool ParseNumber(const char* begin, const char* end, double& value)
{
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    double whole = 0;
    bool digits = false;
    while (p != end && *p >= '0' && *p <= '9')
    {
        whole = whole * 10 + (*p++ - '0');
        digits = true;
    }
    if (p != end && *p == '.')
    {
        ++p;
        double scale = 0.1;
        while (p != end && *p >= '0' && *p <= '9')
        {
            whole += (*p++ - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits || p != end)
        return false;
    value = negative ? -whole : whole;
    return true;
}

// Whether the digits of a hex string, white space aside, spell spaces
// alone ("20" each), or nothing.
bool HexIsSpaces(const char* begin, const char* end)
{
    int digit = 0;
    for (const char* p = begin; p != end; ++p)
    {
        if (IsWhite(*p))
            continue;
        if (*p != (digit % 2 == 0 ? '2' : '0'))
            return false;
        ++digit;
    }
    return digit % 2 == 0;
}

// Whether a token is a number as ParseNumber() reads it, without reading
// its value.
bool IsNumber(const char* begin, const char* end)
{
    const char* p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    bool digits = false;
    while (p != end && *p >= '0' && *p <= '9')
        ++p, digits = true;
    if (p != end && *p == '.')
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p)
            digits = true;
    return digits && p == end;
}

// Whether the operator `op` reads the values of its numbers: those that set
// a colour or the text's render mode.
bool TakesNumbers(std::uint32_t op)
{
    switch (op)
    {
    case Op("g"):
    case Op("G"):
    case Op("rg"):
    case Op("RG"):
    case Op("k"):
    case Op("K"):
    case Op("sc"):
    case Op("scn"):
    case Op("SC"):
    case Op("SCN"):
    case Op("Tr"):
        return true;
    default:
        return false;
    }
}

// Whether the operator `op` reads its numbers to follow where painting
// lands.
bool PlacesWith(std::uint32_t op)
{
    switch (op)
    {
    case Op("cm"):
    case Op("w"):
    case Op("m"):
    case Op("l"):
    case Op("c"):
    case Op("v"):
    case Op("y"):
    case Op("re"):
    case Op("Tf"):
    case Op("Tm"):
    case Op("Td"):
    case Op("TD"):
    case Op("TL"):
    case Op("TJ"):
        return true;
    default:
        return false;
    }
}

template <class Document>
Shows ColourReader<Document>::Run(const std::string& bytes, Handle resources, GraphicsState& state,
                                  int depth)
{
    Shows shows = Shows::Nothing;
    std::vector<GraphicsState> saved;
    std::vector<std::pair<const char*, const char*>> operands;
    std::vector<double> numbers;
    std::string name;
    // Whether every string since the last operator held spaces alone, and
    // how many bytes they held.
    bool blankText = true;
    std::size_t textBytes = 0;
    // The current path's area, and the text's matrices.
    Area path;
    bool hasPath = false;
    bool clipPending = false;
    Matrix lineMatrix;
    Matrix textMatrix;
    bool textKnown = false;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const auto paint = [&](bool fill, bool stroke)
    {
        if (fill)
            Merge(shows, PaintShows(state.fill, resources, depth, state.fillOpacity));
        if (stroke)
            Merge(shows, PaintShows(state.stroke, resources, depth, state.strokeOpacity));
    };
    while (p != end && shows != Shows::Colour)
    {
        if (++m_work > kPdfColourWorkBudget)
        {
            m_outOfBudget = true;
            return Merge(shows, Shows::Unsure), shows;
        }
        const char c = *p;
        if (IsWhite(c))
        {
            ++p;
            continue;
        }
        if (c == '%')
        {
            while (p != end && *p != '\n' && *p != '\r')
                ++p;
            continue;
        }
        if (c == '(')
        {
            int nesting = 0;
            for (; p != end; ++p)
            {
                if (*p == '\\')
                {
                    blankText = false;
                    if (end - p > 1)
                        ++p;
                    continue;
                }
                if (*p == '(')
                {
                    blankText &= nesting == 0;
                    ++nesting;
                }
                else if (*p == ')' && --nesting == 0)
                {
                    ++p;
                    break;
                }
                else
                    blankText &= *p == ' ';
                ++textBytes;
            }
            continue;
        }
        if (c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}')
        {
            if (c == '<' && end - p > 1 && p[1] != '<')
            {
                const char* close = static_cast<const char*>(std::memchr(p, '>', end - p));
                const char* const stop = close != nullptr ? close : end;
                blankText &= HexIsSpaces(p + 1, stop);
                textBytes += static_cast<std::size_t>(stop - p) / 2;
                p = close != nullptr ? close + 1 : end;
                continue;
            }
            p += (c == '<' || c == '>') && end - p > 1 && p[1] == c ? 2 : 1;
            continue;
        }
        const char* const start = p;
        if (c == '/')
            ++p;
        while (p != end && !IsWhite(*p) && !IsDelimiter(*p))
            ++p;
        if (p == start)
        {
            // A lone delimiter no token starts with (a stray ')').
            ++p;
            continue;
        }
        if (c == '/')
        {
            name.assign(start, p);
            continue;
        }
        // Most numbers are coordinates no colour depends on: they are only
        // told apart from operators here, and read when a colour takes them.
        if (IsNumber(start, p))
        {
            if (operands.size() == kMaxOperands)
                operands.erase(operands.begin());
            operands.emplace_back(start, p);
            continue;
        }
        // Operators of up to three characters, packed into one number.
        const std::uint32_t op = p - start <= 3 ? OperatorKey(start, p) : 0;
        numbers.clear();
        if (!operands.empty() && (TakesNumbers(op) || (state.placed && PlacesWith(op))))
            for (const auto& operand : operands)
            {
                double value = 0;
                ParseNumber(operand.first, operand.second, value);
                numbers.push_back(value);
            }
        // The path's area, the clip set by W or W* once the path is used,
        // and where a painting of it lands.
        const auto point = [&](std::size_t at)
        {
            double x = 0, y = 0;
            state.ctm.Apply(numbers[at], numbers[at + 1], x, y);
            path = hasPath ? Area{std::min(path.x0, x), std::min(path.y0, y), std::max(path.x1, x),
                                  std::max(path.y1, y)}
                           : Area{x, y, x, y};
            hasPath = true;
        };
        const auto endPath = [&]()
        {
            if (clipPending && hasPath)
                state.clip = state.clip.Within(path);
            clipPending = false;
            hasPath = false;
        };
        const auto paintPath = [&](bool fill, bool stroke)
        {
            Area area = path;
            if (stroke)
            {
                const double half = std::max(state.lineWidth, 1.0) * state.ctm.Scale() / 2;
                area = {area.x0 - half, area.y0 - half, area.x1 + half, area.y1 + half};
            }
            // A painting of no path read (its numbers not all there) is
            // taken to show.
            if (!hasPath || Shown(state, area))
                paint(fill, stroke);
            endPath();
        };
        const auto nextLine = [&](double tx, double ty)
        {
            Matrix move;
            move.m[4] = tx;
            move.m[5] = ty;
            lineMatrix = move.Then(lineMatrix);
            textMatrix = lineMatrix;
            textKnown = true;
        };
        const bool many = numbers.size() >= 6;
        const bool two = numbers.size() >= 2;
        const std::size_t last = numbers.size();
        if (op == Op("q"))
        {
            if (saved.size() < kMaxSavedStates)
                saved.push_back(state);
        }
        else if (op == Op("Q"))
        {
            if (!saved.empty())
            {
                state = std::move(saved.back());
                saved.pop_back();
            }
        }
        else if (op == Op("cm"))
        {
            if (many)
            {
                Matrix m;
                std::copy(numbers.end() - 6, numbers.end(), m.m);
                state.ctm = m.Then(state.ctm);
            }
            else
                state.placed = false;
        }
        else if (op == Op("w"))
            state.lineWidth = numbers.empty() ? 1 : std::fabs(numbers.back());
        else if (op == Op("m") || op == Op("l"))
        {
            if (two)
                point(last - 2);
        }
        else if (op == Op("c"))
        {
            if (many)
                for (std::size_t at = last - 6; at < last; at += 2)
                    point(at);
        }
        else if (op == Op("v") || op == Op("y"))
        {
            if (last >= 4)
                for (std::size_t at = last - 4; at < last; at += 2)
                    point(at);
        }
        else if (op == Op("re"))
        {
            if (last >= 4)
            {
                const double x = numbers[last - 4], y = numbers[last - 3];
                const double w = numbers[last - 2], h = numbers[last - 1];
                const Area area = state.ctm.Cover(std::min(x, x + w), std::min(y, y + h),
                                                  std::max(x, x + w), std::max(y, y + h));
                path = hasPath ? Area{std::min(path.x0, area.x0), std::min(path.y0, area.y0),
                                      std::max(path.x1, area.x1), std::max(path.y1, area.y1)}
                               : area;
                hasPath = true;
            }
        }
        else if (op == Op("W") || op == Op("W*"))
            clipPending = true;
        else if (op == Op("n"))
            endPath();
        else if (op == Op("g"))
            SetDevice(state.fill, Space::Kind::Gray, 1, numbers);
        else if (op == Op("G"))
            SetDevice(state.stroke, Space::Kind::Gray, 1, numbers);
        else if (op == Op("rg"))
            SetDevice(state.fill, Space::Kind::Rgb, 3, numbers);
        else if (op == Op("RG"))
            SetDevice(state.stroke, Space::Kind::Rgb, 3, numbers);
        else if (op == Op("k"))
            SetDevice(state.fill, Space::Kind::Cmyk, 4, numbers);
        else if (op == Op("K"))
            SetDevice(state.stroke, Space::Kind::Cmyk, 4, numbers);
        else if (op == Op("cs"))
            SetSpace(state.fill, name, resources);
        else if (op == Op("CS"))
            SetSpace(state.stroke, name, resources);
        else if (op == Op("sc") || op == Op("scn"))
            SetColour(state.fill, numbers, name, resources);
        else if (op == Op("SC") || op == Op("SCN"))
            SetColour(state.stroke, numbers, name, resources);
        else if (op == Op("f") || op == Op("F") || op == Op("f*"))
            paintPath(true, false);
        else if (op == Op("S") || op == Op("s"))
            paintPath(false, true);
        else if (op == Op("B") || op == Op("B*") || op == Op("b") || op == Op("b*"))
            paintPath(true, true);
        else if (op == Op("Tr"))
            state.renderMode = numbers.empty() ? 0 : static_cast<int>(numbers.back());
        else if (op == Op("Tf"))
        {
            Handle font = Resource(resources, "/Font", name);
            state.type3 = font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3")
                              ? font
                              : Handle();
            state.spaceIsBlank = SpaceIsBlank(font);
            state.fontSize = numbers.empty() ? 0 : numbers.back();
        }
        else if (op == Op("BT"))
        {
            lineMatrix = Matrix();
            textMatrix = Matrix();
            textKnown = true;
        }
        else if (op == Op("Tm"))
        {
            if (many)
            {
                std::copy(numbers.end() - 6, numbers.end(), lineMatrix.m);
                textMatrix = lineMatrix;
                textKnown = true;
            }
        }
        else if (op == Op("Td") || op == Op("TD"))
        {
            if (two)
            {
                if (op == Op("TD"))
                    state.leading = -numbers[last - 1];
                nextLine(numbers[last - 2], numbers[last - 1]);
            }
        }
        else if (op == Op("TL"))
            state.leading = numbers.empty() ? 0 : numbers.back();
        else if (op == Op("T*"))
            nextLine(0, -state.leading);
        else if (op == Op("Tj") || op == Op("TJ") || op == Op("'") || op == Op("\""))
        {
            if (op == Op("'") || op == Op("\""))
                nextLine(0, -state.leading);
            // Where the text lands, at most: its glyphs a font size square
            // each from where it starts, kerning aside, spacing and all.
            bool shown = true;
            if (state.placed && textKnown)
            {
                const double size = std::max(std::fabs(state.fontSize), 1.0);
                double kerning = 0;
                if (op == Op("TJ"))
                    for (const double k : numbers)
                        kerning += std::fabs(k) / 1000 * size;
                const double width = 2 * size * static_cast<double>(textBytes + 1) + kerning;
                shown = Shown(state, textMatrix.Then(state.ctm).Cover(-size - kerning, -size, width,
                                                                      2 * size));
            }
            textKnown = false; // the text moved on by its glyphs' widths
            // A coloured space (an office program's, after a coloured
            // word) shows nothing.
            if (shown && !(blankText && state.spaceIsBlank))
                Merge(shows, TextShows(state, resources, depth));
        }
        else if (op == Op("gs"))
        {
            Handle parameters = Resource(resources, "/ExtGState", name);
            if (parameters.isDictionary())
                for (const auto& [key, opacity] : {std::make_pair("/ca", &state.fillOpacity),
                                                   std::make_pair("/CA", &state.strokeOpacity)})
                {
                    Handle value = parameters.getKey(key);
                    if (value.isNumber() && std::isfinite(value.getNumericValue()))
                        *opacity = std::min(std::max(value.getNumericValue(), 0.0), 1.0);
                }
        }
        else if (op == Op("sh"))
        {
            // A shading fills the clip.
            if (Shown(state, state.clip))
                Merge(shows, ShadingShows(Resource(resources, "/Shading", name), resources));
        }
        else if (op == Op("Do"))
        {
            Handle object = Resource(resources, "/XObject", name);
            if (object.isStream())
            {
                Handle subtype = object.getDict().getKey("/Subtype");
                if (subtype.isNameAndEquals("/Image"))
                {
                    if (Shown(state, state.ctm.Cover(0, 0, 1, 1)))
                        Merge(shows, ImageShows(object, state, resources, depth));
                }
                else if (subtype.isNameAndEquals("/Form"))
                    Merge(shows, RunForm(object, resources, state, depth));
            }
        }
        else if (op == Op("BI"))
        {
            // The dictionary runs to "ID" and one white-space byte; the data
            // to "EI" between white space (or the end).
            const char* const dictStart = p;
            const char* id = nullptr;
            for (const char* s = p; end - s >= 2; ++s)
                if (s[0] == 'I' && s[1] == 'D' && (s == p || IsWhite(s[-1])) &&
                    (end - s == 2 || IsWhite(s[2])))
                {
                    id = s;
                    break;
                }
            if (id == nullptr)
                return Merge(shows, Shows::Unsure), shows;
            const char* const data = std::min(id + 3, end);
            const char* ei = nullptr;
            for (const char* s = data; end - s >= 2; ++s)
                if (s[0] == 'E' && s[1] == 'I' && (s == data || IsWhite(s[-1])) &&
                    (end - s == 2 || IsWhite(s[2]) || IsDelimiter(s[2])))
                {
                    ei = s;
                    break;
                }
            if (ei == nullptr)
                return Merge(shows, Shows::Unsure), shows;
            m_work += static_cast<std::uint64_t>(ei - dictStart) / 16;
            const char* dataEnd = ei;
            if (dataEnd != data && IsWhite(dataEnd[-1]))
                --dataEnd;
            if (Shown(state, state.ctm.Cover(0, 0, 1, 1)))
                Merge(shows, InlineImageShows(std::string(dictStart, id), data,
                                              static_cast<std::size_t>(dataEnd - data), state,
                                              resources, depth));
            p = ei + 2;
        }
        // Everything else (paths, clips, text positioning, marked content,
        // graphics state parameters) paints nothing itself. A soft mask set
        // by `gs` only masks what is painted.
        operands.clear();
        name.clear();
        blankText = true;
        textBytes = 0;
    }
    return shows;
}

// qpdf's document, as the colour reading reads it.
class QpdfDocument
{
public:
    using Handle = QPDFObjectHandle;

    explicit QpdfDocument(QPDF& pdf) : m_pdf(pdf) {}

    // A stream's data as stored.
    bool Stored(Handle stream, std::string& raw)
    {
        raw.clear();
        Pl_String sink("raw", nullptr, raw);
        bool attempted = false;
        return stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_none, true);
    }

    // A stream's data decoded to `level`; false where a filter is left
    // undone.
    bool Decoded(Handle stream, std::string& out, qpdf_stream_decode_level_e level)
    {
        out.clear();
        Pl_String decoded("decoded", nullptr, out);
        bool filtered = false;
        return stream.pipeStreamData(&decoded, &filtered, 0, level, true) &&
               (filtered || stream.getDict().getKey("/Filter").isNull() ||
                IsEmptyArray(stream.getDict().getKey("/Filter")));
    }

    bool Failed() const { return false; }

    // An inline image as a stream of `dict` and `data`.
    Handle InlineImage(PdfObject dict, std::string data)
    {
        QPDFObjectHandle converted;
        if (!PdfObjectToQpdf(dict, converted))
            return QPDFObjectHandle::newNull();
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&m_pdf, std::move(data));
        stream.replaceDict(converted);
        return stream;
    }

private:
    static bool IsEmptyArray(QPDFObjectHandle object)
    {
        return object.isArray() && object.getArrayNItems() == 0;
    }

    QPDF& m_pdf;
};

// The quick reading's document, as the colour reading reads it.
class QuickDocument
{
public:
    using Handle = QuickPdfHandle;

    explicit QuickDocument(QuickPdfDocument& document) : m_document(document) {}

    bool Stored(const Handle& stream, std::string& raw)
    {
        return stream.isStream() && m_document.Stored(*stream.Node(), raw);
    }

    // Decoded through qpdf's pipeline, which takes the filters as direct
    // objects of its own.
    bool Decoded(const Handle& stream, std::string& out, qpdf_stream_decode_level_e level)
    {
        QPDFObjectHandle filter;
        QPDFObjectHandle parms;
        const Handle dict = stream.getDict();
        if (!Stored(stream, m_stored) || !ToQpdf(dict.getKey("/Filter"), filter, 0) ||
            !ToQpdf(dict.getKey("/DecodeParms"), parms, 0))
            return false;
        const bool noFilter = filter.isNull() || (filter.isArray() && filter.getArrayNItems() == 0);
        return DecodeStoredPdfStream(m_stored, noFilter ? QPDFObjectHandle::newNull() : filter,
                                     parms, level, out);
    }

    bool Failed() const { return m_document.Failed(); }

    Handle InlineImage(PdfObject dict, std::string data)
    {
        auto node = std::make_shared<QuickPdfNode>();
        node->object = std::move(dict);
        node->stream = true;
        node->inlineData = true;
        node->bytes = std::move(data);
        return QuickPdfHandle(&m_document, std::move(node), 0, 0);
    }

private:
    // A filter or its parameters, references resolved. A stream (the
    // globals of a JBIG2 image) is not taken: nothing read here needs one.
    static bool ToQpdf(const Handle& object, QPDFObjectHandle& result, int depth)
    {
        if (depth > 4 || object.isStream())
            return false;
        if (object.isNull())
        {
            result = QPDFObjectHandle::newNull();
            return true;
        }
        if (object.isArray())
        {
            result = QPDFObjectHandle::newArray();
            for (int i = 0; i < object.getArrayNItems(); ++i)
            {
                QPDFObjectHandle item;
                if (!ToQpdf(object.getArrayItem(i), item, depth + 1))
                    return false;
                result.appendItem(item);
            }
            return true;
        }
        if (object.isDictionary())
        {
            result = QPDFObjectHandle::newDictionary();
            for (const std::string& key : object.getKeys())
            {
                QPDFObjectHandle value;
                if (!ToQpdf(object.getKey(key), value, depth + 1))
                    return false;
                result.replaceKey(key, value);
            }
            return true;
        }
        return PdfObjectToQpdf(*object.Object(), result);
    }

    QuickPdfDocument& m_document;
    std::string m_stored;
};

// Reads each page under `root` of `document` into `found` and `bySize`;
// true when the walk went through the whole tree and found `pages` pages.
template <class Document, class EachPage>
bool ReadColours(Document& document, typename Document::Handle root, std::uint32_t pages,
                 PdfDecodeBudget& budget, const EachPage& eachPage, PageColours& found,
                 PageSizeTally& bySize)
{
    using Handle = typename Document::Handle;
    ColourReader<Document> reader(document, budget);
    return root.isDictionary() &&
           eachPage(root, pages,
                    [&](Handle page, const std::string& size, Handle resources)
                    {
                        const PageColour colour = reader.ReadPage(page, resources);
                        found.Add(colour);
                        bySize.Add(size + " " + PageColourName(colour));
                        // Once the quick reading fails, the file is read
                        // again through qpdf.
                        return !document.Failed();
                    });
}

// The pages' colours through the quick reading's own reader. False where it
// does not read the file plainly, to its end: qpdf reads it then.
bool QuickPageColours(InputSource& source, std::uint32_t pages, PdfDecodeBudget& budget,
                      PageColours& found, PageSizeTally& bySize)
{
    qpdf_offset_t length = 0;
    try
    {
        source.seek(0, SEEK_END);
        length = source.tell();
    }
    catch (const std::exception&)
    {
        return false;
    }
    QuickPdfDocument objects(source, length);
    if (!objects.Open())
        return false;
    QuickDocument document(objects);
    const QuickPdfHandle trailer = objects.Trailer();
    const QuickPdfHandle catalog = trailer.getKey("/Root");
    const QuickPdfHandle root = catalog.getKey("/Pages");
    bool walked = false;
    try
    {
        walked = ReadColours(document, root, pages, budget, QuickEachPage, found, bySize);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return walked && !objects.Failed();
}
} // namespace

void ReadPdfPageColours(const std::shared_ptr<InputSource>& source, bool quick, bool repair,
                        std::uint32_t pages, PdfDecodeBudget& budget, PageColours& colours,
                        PageSizeTally* sizes)
{
    PageColours found;
    PageSizeTally bySize;
    if (quick && QuickPageColours(*source, pages, budget, found, bySize))
    {
        colours = std::move(found);
        if (sizes != nullptr)
            *sizes = std::move(bySize);
        return;
    }
    found = PageColours();
    bySize = PageSizeTally();
    budget.Renew(kPdfColourDecodeBudget);
    bool walked = false;
    bool gaveUp = false;
    try
    {
        QPDF pdf;
        SilenceQpdf(pdf);
        pdf.setAttemptRecovery(repair);
        source->seek(0, SEEK_SET);
        pdf.processInputSource(source);
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle catalog = trailer.isDictionary() ? trailer.getKey("/Root") : trailer;
        QPDFObjectHandle root = catalog.isDictionary() ? catalog.getKey("/Pages") : catalog;
        QpdfDocument document(pdf);
        walked = ReadColours(document, root, pages, budget, QpdfEachPage, found, bySize);
    }
    catch (const std::exception&)
    {
        walked = false;
        gaveUp = true;
    }
    // The pages walked before qpdf gave up are the tree's first pages; a
    // tree that gave other than `pages` pages numbers none of them surely.
    if (walked || gaveUp)
        colours = std::move(found);
    if (sizes == nullptr)
        return;
    if (walked)
    {
        *sizes = std::move(bySize);
        return;
    }
    *sizes = SizesOfColour(*sizes, PageColour::Unknown);
}

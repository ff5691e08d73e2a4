// Stream decoders that answer to a budget, in place of qpdf's own.
#include "pdf/pdf_decode_bound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFStreamFilter.hh>

// The command line loads the exact readers with dlopen. A module's
// thread-local variable is then by default a block that glibc allocates on
// each thread's first use and that every access finds through
// __tls_get_addr. Initial-exec puts it in the static TLS that glibc keeps
// spare for such modules, so a charge is a plain load and the module makes
// no dynamic TLS at all: GCC 12's leak checker misreads the bounds of those
// blocks once another module (a gconv converter) was loaded first, and
// crashes at exit.
#if defined(__ELF__)
#define LEAFTALLY_INITIAL_EXEC_TLS __attribute__((tls_model("initial-exec")))
#else
#define LEAFTALLY_INITIAL_EXEC_TLS
#endif

namespace
{
thread_local PdfDecodeBudget* t_budget LEAFTALLY_INITIAL_EXEC_TLS = nullptr;

// A predictor row longer than this is not one a cross-reference or object
// stream would use; the stream is left undecoded instead of allocating it.
constexpr unsigned long long kMaxRowBytes = 1 << 20;

// Passes bytes on after charging them to the thread's budget.
class ChargedBytes : public Pipeline
{
public:
    explicit ChargedBytes(Pipeline* next) : Pipeline("decode budget", next) {}

    void write(unsigned char const* data, size_t len) override
    {
        PdfDecodeBudget::Charge(len);
        getNext()->write(data, len);
    }

    void finish() override { getNext()->finish(); }
};

// A filter that counts in the thread's chain of filters and gives back
// what it held when it goes.
class BudgetedFilter : public QPDFStreamFilter
{
public:
    BudgetedFilter() { PdfDecodeBudget::EnterFilter(kFilterBytes); }
    ~BudgetedFilter() override
    {
        PdfDecodeBudget::Release(m_held);
        PdfDecodeBudget::LeaveFilter(kFilterBytes);
    }
    BudgetedFilter(const BudgetedFilter&) = delete;
    BudgetedFilter& operator=(const BudgetedFilter&) = delete;

protected:
    // Holds `bytes` for as long as the filter lives.
    void Hold(std::size_t bytes)
    {
        PdfDecodeBudget::Hold(bytes);
        m_held += bytes;
    }

    Pipeline* Keep(std::unique_ptr<Pipeline> pipeline)
    {
        m_pipelines.push_back(std::move(pipeline));
        return m_pipelines.back().get();
    }

private:
    // What a filter and its pipelines cost before any data.
    static constexpr std::size_t kFilterBytes = 1024;
    std::size_t m_held = 0;
    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
};

// Collects rows of `rowBytes` (plus `tagBytes` in front of each) and hands
// each full one to DecodeRow(); a last partial row is padded with zeros, as
// qpdf's own predictors do.
class RowPipeline : public Pipeline
{
public:
    RowPipeline(const char* name, Pipeline* next, std::size_t rowBytes, std::size_t tagBytes)
        : Pipeline(name, next), m_rowBytes(rowBytes), m_row(rowBytes + tagBytes, 0),
          m_previous(rowBytes + tagBytes, 0)
    {
    }

    void write(unsigned char const* data, size_t len) override
    {
        while (len > 0)
        {
            const std::size_t n = std::min(len, m_row.size() - m_filled);
            std::copy(data, data + n, m_row.begin() + static_cast<std::ptrdiff_t>(m_filled));
            m_filled += n;
            data += n;
            len -= n;
            if (m_filled == m_row.size())
                EmitRow();
        }
    }

    void finish() override
    {
        if (m_filled > 0)
            EmitRow();
        std::fill(m_previous.begin(), m_previous.end(), 0);
        getNext()->finish();
    }

protected:
    // Turns m_row into the decoded row, whose last `m_rowBytes` bytes are
    // then passed on; m_previous holds the previous row as decoded.
    virtual void DecodeRow() = 0;

    std::size_t m_rowBytes;
    std::vector<unsigned char> m_row;
    std::vector<unsigned char> m_previous;

private:
    void EmitRow()
    {
        DecodeRow();
        getNext()->write(m_row.data() + (m_row.size() - m_rowBytes), m_rowBytes);
        m_row.swap(m_previous);
        std::fill(m_row.begin(), m_row.end(), 0);
        m_filled = 0;
    }

    std::size_t m_filled = 0;
};

// PNG predictors: each row starts with the number of the filter that made it.
class PngRows : public RowPipeline
{
public:
    PngRows(Pipeline* next, std::size_t rowBytes, std::size_t pixelBytes)
        : RowPipeline("png rows", next, rowBytes, 1), m_pixelBytes(pixelBytes)
    {
    }

private:
    void DecodeRow() override
    {
        unsigned char* const row = m_row.data() + 1;
        const unsigned char* const above = m_previous.data() + 1;
        const int filter = m_row[0];
        for (std::size_t i = 0; i < m_rowBytes; ++i)
        {
            const int left = i >= m_pixelBytes ? row[i - m_pixelBytes] : 0;
            const int up = above[i];
            const int upLeft = i >= m_pixelBytes ? above[i - m_pixelBytes] : 0;
            int add = 0;
            switch (filter)
            {
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                add = (left + up) / 2;
                break;
            case 4:
            {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left);
                const int pb = std::abs(p - up);
                const int pc = std::abs(p - upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: // 0 and unknown filters leave the row as it is
                break;
            }
            row[i] = static_cast<unsigned char>(row[i] + add);
        }
    }

    std::size_t m_pixelBytes;
};

// The TIFF predictor for 8-bit samples: each sample adds the one a pixel
// before it.
class TiffRows : public RowPipeline
{
public:
    TiffRows(Pipeline* next, std::size_t rowBytes, std::size_t colors)
        : RowPipeline("tiff rows", next, rowBytes, 0), m_colors(colors)
    {
    }

private:
    void DecodeRow() override
    {
        for (std::size_t i = m_colors; i < m_rowBytes; ++i)
            m_row[i] = static_cast<unsigned char>(m_row[i] + m_row[i - m_colors]);
    }

    std::size_t m_colors;
};

// LZW with codes of 9 to 12 bits, 256 clearing the table and 257 ending the
// data; /EarlyChange 1 (the default) widens the codes one entry early.
class LzwDecoder : public Pipeline
{
public:
    LzwDecoder(Pipeline* next, bool earlyChange)
        : Pipeline("lzw decode", next), m_early(earlyChange ? 1 : 0)
    {
        Clear();
    }

    void write(unsigned char const* data, size_t len) override
    {
        for (size_t i = 0; i < len && !m_ended; ++i)
        {
            m_bits = (m_bits << 8) | data[i];
            m_bitCount += 8;
            while (m_bitCount >= m_width && !m_ended)
            {
                m_bitCount -= m_width;
                Code(static_cast<unsigned>(m_bits >> m_bitCount) & ((1u << m_width) - 1));
            }
        }
    }

    void finish() override { getNext()->finish(); }

private:
    static constexpr unsigned kClear = 256;
    static constexpr unsigned kEnd = 257;
    static constexpr unsigned kTableSize = 4096;

    struct Entry
    {
        unsigned prefix; // kTableSize for the single bytes
        unsigned char last;
        unsigned char first;
    };

    void Clear()
    {
        m_table.clear();
        for (unsigned i = 0; i < 258; ++i)
            m_table.push_back(
                {kTableSize, static_cast<unsigned char>(i), static_cast<unsigned char>(i)});
        m_width = 9;
        m_previous = kTableSize;
    }

    void Code(unsigned code)
    {
        if (code == kClear)
        {
            Clear();
            return;
        }
        if (code == kEnd)
        {
            m_ended = true;
            return;
        }
        if (code > m_table.size() || (code == m_table.size() && m_previous == kTableSize))
            throw std::runtime_error("bad LZW code");
        if (m_previous != kTableSize && m_table.size() < kTableSize)
        {
            // The new entry is the previous string and the first byte of
            // this one (of the previous one when this is the new entry).
            const unsigned char first =
                code < m_table.size() ? m_table[code].first : m_table[m_previous].first;
            m_table.push_back({m_previous, first, m_table[m_previous].first});
            const std::size_t next = m_table.size() + m_early;
            if (next >= 512 && m_width == 9)
                m_width = 10;
            else if (next >= 1024 && m_width == 10)
                m_width = 11;
            else if (next >= 2048 && m_width == 11)
                m_width = 12;
        }
        m_out.clear();
        for (unsigned at = code; at != kTableSize; at = m_table[at].prefix)
            m_out.push_back(m_table[at].last);
        std::reverse(m_out.begin(), m_out.end());
        getNext()->write(m_out.data(), m_out.size());
        m_previous = code;
    }

    unsigned m_early;
    std::vector<Entry> m_table;
    std::vector<unsigned char> m_out;
    unsigned m_width = 9;
    unsigned m_previous = kTableSize;
    unsigned long m_bits = 0;
    unsigned m_bitCount = 0;
    bool m_ended = false;
};

// /FlateDecode and /LZWDecode with their predictors, every decoded byte
// charged before a predictor or qpdf sees it.
class BoundedFlateLzw : public BudgetedFilter
{
public:
    explicit BoundedFlateLzw(bool lzw) : m_lzw(lzw) {}

    bool setDecodeParms(QPDFObjectHandle parms) override
    {
        if (parms.isNull())
            return true;
        if (!parms.isDictionary())
            return false;
        for (const std::string& key : parms.getKeys())
        {
            QPDFObjectHandle value = parms.getKey(key);
            int* field = key == "/Predictor"              ? &m_predictor
                         : key == "/Columns"              ? &m_columns
                         : key == "/Colors"               ? &m_colors
                         : key == "/BitsPerComponent"     ? &m_bits
                         : m_lzw && key == "/EarlyChange" ? &m_early
                                                          : nullptr;
            if (field == nullptr)
                continue;
            if (!value.isInteger() || !value.getValueAsInt(*field))
                return false;
        }
        if (m_early != 0 && m_early != 1)
            return false;
        if (m_predictor == 1)
            return true;
        if (m_columns < 1 || m_colors < 1 || m_colors > 32)
            return false;
        const int bits = m_bits;
        if (m_predictor == 2)
            return bits == 8 && RowBytes() <= kMaxRowBytes;
        return m_predictor >= 10 && m_predictor <= 15 &&
               (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
               RowBytes() <= kMaxRowBytes;
    }

    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        // A predictor keeps two rows; the inflater, its output buffer.
        if (m_predictor != 1)
            Hold(static_cast<std::size_t>(2 * (RowBytes() + 1)));
        if (!m_lzw)
            Hold(kInflateBuffer);
        if (m_predictor == 2)
            next = Keep(
                std::make_unique<TiffRows>(next, RowBytes(), static_cast<std::size_t>(m_colors)));
        else if (m_predictor >= 10)
            next = Keep(std::make_unique<PngRows>(
                next, RowBytes(), (static_cast<std::size_t>(m_colors) * m_bits + 7) / 8));
        next = Keep(std::make_unique<ChargedBytes>(next));
        if (m_lzw)
            return Keep(std::make_unique<LzwDecoder>(next, m_early == 1));
        // Returned as itself: qpdf hands Flate's complaints to its warnings.
        return Keep(
            std::make_unique<Pl_Flate>("inflate", next, Pl_Flate::a_inflate, kInflateBuffer));
    }

private:
    unsigned long long RowBytes() const
    {
        return (static_cast<unsigned long long>(m_columns) * static_cast<unsigned>(m_colors) *
                    static_cast<unsigned>(m_bits) +
                7) /
               8;
    }

    static constexpr unsigned kInflateBuffer = 1 << 16;

    bool m_lzw;
    int m_predictor = 1;
    int m_columns = 1;
    int m_colors = 1;
    int m_bits = 8;
    int m_early = 1;
};

// /RunLengthDecode: up to 128 bytes out for every 2 in.
class BoundedRunLength : public BudgetedFilter
{
public:
    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        next = Keep(std::make_unique<ChargedBytes>(next));
        return Keep(
            std::make_unique<Pl_RunLength>("run-length decode", next, Pl_RunLength::a_decode));
    }

    bool isSpecializedCompression() override { return true; }
};

// A decoder that puts out a few bytes per character or group gathers them
// and passes them on a kilobyte at a time (within what a filter is charged
// for): a call down the pipeline per byte or per "z" cost more than all the
// decoding, and 32 MiB of "z" took a third of a second.
class GatheringDecoder : public Pipeline
{
public:
    GatheringDecoder(const char* name, Pipeline* next) : Pipeline(name, next) {}

    void write(unsigned char const* data, size_t len) final
    {
        Decode(data, len);
        PassOn();
    }

protected:
    // Decodes `data`, handing its output to Put() and PutZeros().
    virtual void Decode(unsigned char const* data, size_t len) = 0;

    void Put(const unsigned char* bytes, std::size_t count)
    {
        if (sizeof m_out - m_used < count)
            PassOn();
        std::memcpy(m_out + m_used, bytes, count);
        m_used += count;
    }

    void PutZeros(std::size_t count)
    {
        while (count > 0)
        {
            if (m_used == sizeof m_out)
                PassOn();
            const std::size_t n = std::min(count, sizeof m_out - m_used);
            std::memset(m_out + m_used, 0, n);
            m_used += n;
            count -= n;
        }
    }

    void PassOn()
    {
        if (m_used == 0)
            return;
        const std::size_t used = m_used;
        // Emptied first: the next pipeline may throw (over budget).
        m_used = 0;
        getNext()->write(m_out, used);
    }

private:
    unsigned char m_out[1024];
    std::size_t m_used = 0;
};

// ASCII85: five characters for four bytes, "z" for four zeros, "~>" at the
// end.
class Ascii85Decoder : public GatheringDecoder
{
public:
    explicit Ascii85Decoder(Pipeline* next) : GatheringDecoder("ascii85 decode", next) {}

    void finish() override
    {
        if (m_count == 1)
            throw std::runtime_error("ASCII85 data ends in a lone character");
        if (m_count > 0)
        {
            const int bytes = m_count - 1;
            while (m_count < 5)
                m_group[m_count++] = 84; // 'u'
            Emit(bytes);
        }
        PassOn();
        m_ended = false;
        getNext()->finish();
    }

private:
    void Decode(unsigned char const* data, size_t len) override
    {
        for (size_t i = 0; i < len && !m_ended; ++i)
        {
            const unsigned char c = data[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0')
                continue;
            if (c == '~')
            {
                m_ended = true;
            }
            else if (c == 'z' && m_count == 0)
            {
                // A run of them at once: "z" is how a bomb makes the most
                // of the fewest bytes.
                std::size_t run = 1;
                while (i + run < len && data[i + run] == 'z')
                    ++run;
                PutZeros(4 * run);
                i += run - 1;
            }
            else if (c >= '!' && c <= 'u')
            {
                m_group[m_count++] = static_cast<unsigned>(c - '!');
                if (m_count == 5)
                    Emit(4);
            }
            else
            {
                throw std::runtime_error("bad ASCII85 character");
            }
        }
    }

    void Emit(int bytes)
    {
        unsigned long long value = 0;
        for (unsigned digit : m_group)
            value = value * 85 + digit;
        if (value > 0xFFFFFFFFull)
            throw std::runtime_error("ASCII85 group out of range");
        const unsigned char out[4] = {
            static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        Put(out, static_cast<std::size_t>(bytes));
        m_count = 0;
    }

    unsigned m_group[5] = {};
    int m_count = 0;
    bool m_ended = false;
};

// ASCIIHex: two digits a byte, ">" at the end, a lone last digit as if
// followed by 0.
class AsciiHexDecoder : public GatheringDecoder
{
public:
    explicit AsciiHexDecoder(Pipeline* next) : GatheringDecoder("asciihex decode", next) {}

    void finish() override
    {
        if (m_high >= 0)
        {
            const auto byte = static_cast<unsigned char>(m_high << 4);
            Put(&byte, 1);
        }
        PassOn();
        m_high = -1;
        m_ended = false;
        getNext()->finish();
    }

private:
    void Decode(unsigned char const* data, size_t len) override
    {
        for (size_t i = 0; i < len && !m_ended; ++i)
        {
            const unsigned char c = data[i];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else if (c == '>')
                m_ended = true;
            else if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'))
                throw std::runtime_error("bad ASCIIHex character");
            if (digit < 0)
                continue;
            if (m_high < 0)
            {
                m_high = digit;
                continue;
            }
            const auto byte = static_cast<unsigned char>(m_high << 4 | digit);
            Put(&byte, 1);
            m_high = -1;
        }
    }

    int m_high = -1;
    bool m_ended = false;
};

// The text encodings, ASCII85 (which makes four bytes of one "z") and
// ASCIIHex.
class BoundedAscii : public BudgetedFilter
{
public:
    explicit BoundedAscii(bool base85) : m_base85(base85) {}

    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        next = Keep(std::make_unique<ChargedBytes>(next));
        if (m_base85)
            return Keep(std::make_unique<Ascii85Decoder>(next));
        return Keep(std::make_unique<AsciiHexDecoder>(next));
    }

private:
    bool m_base85;
};

// JPEG, which only images use: decoded as qpdf would, but charged, and
// counted in the chain.
class BoundedDct : public BudgetedFilter
{
public:
    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        next = Keep(std::make_unique<ChargedBytes>(next));
        return Keep(std::make_unique<Pl_DCT>("dct decode", next));
    }

    bool isSpecializedCompression() override { return true; }
    bool isLossyCompression() override { return true; }
};
} // namespace

void InstallBoundedPdfDecoders()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       auto flate = [] { return std::make_shared<BoundedFlateLzw>(false); };
                       auto lzw = [] { return std::make_shared<BoundedFlateLzw>(true); };
                       auto runLength = [] { return std::make_shared<BoundedRunLength>(); };
                       for (const char* name : {"/FlateDecode", "/Fl"})
                           QPDF::registerStreamFilter(name, flate);
                       for (const char* name : {"/LZWDecode", "/LZW"})
                           QPDF::registerStreamFilter(name, lzw);
                       for (const char* name : {"/RunLengthDecode", "/RL"})
                           QPDF::registerStreamFilter(name, runLength);
                       auto ascii85 = [] { return std::make_shared<BoundedAscii>(true); };
                       auto asciiHex = [] { return std::make_shared<BoundedAscii>(false); };
                       auto dct = [] { return std::make_shared<BoundedDct>(); };
                       for (const char* name : {"/ASCII85Decode", "/A85"})
                           QPDF::registerStreamFilter(name, ascii85);
                       for (const char* name : {"/ASCIIHexDecode", "/AHx"})
                           QPDF::registerStreamFilter(name, asciiHex);
                       for (const char* name : {"/DCTDecode", "/DCT"})
                           QPDF::registerStreamFilter(name, dct);
                   });
}

PdfDecodeBudget::PdfDecodeBudget(std::uint64_t bytes) : m_left(bytes)
{
    t_budget = this;
}

PdfDecodeBudget::~PdfDecodeBudget()
{
    t_budget = nullptr;
}

std::uint64_t PdfDecodeBudget::Left()
{
    const PdfDecodeBudget* const budget = t_budget;
    return budget == nullptr ? UINT64_MAX : budget->m_left;
}

void PdfDecodeBudget::Release(std::size_t bytes)
{
    PdfDecodeBudget* const budget = t_budget;
    if (budget != nullptr && !budget->m_exceeded)
        budget->m_left += bytes;
}

void PdfDecodeBudget::EnterFilter(std::size_t bytes)
{
    PdfDecodeBudget* const budget = t_budget;
    if (budget == nullptr)
        return;
    if (budget->m_filters >= kMaxFilters)
    {
        budget->m_exceeded = true;
        budget->m_left = 0;
        throw std::length_error("filter chain over budget");
    }
    Charge(bytes);
    ++budget->m_filters;
}

void PdfDecodeBudget::CheckChain(std::size_t filters)
{
    PdfDecodeBudget* const budget = t_budget;
    if (budget == nullptr || filters + static_cast<std::size_t>(budget->m_filters) <=
                                 static_cast<std::size_t>(kMaxFilters))
        return;
    budget->m_exceeded = true;
    budget->m_left = 0;
    throw std::length_error("filter chain over budget");
}

void PdfDecodeBudget::LeaveFilter(std::size_t bytes)
{
    PdfDecodeBudget* const budget = t_budget;
    if (budget == nullptr || budget->m_filters == 0)
        return;
    --budget->m_filters;
    Release(bytes);
}

void PdfDecodeBudget::Charge(std::size_t bytes)
{
    PdfDecodeBudget* const budget = t_budget;
    if (budget == nullptr)
        return;
    if (budget->m_exceeded || bytes > budget->m_left)
    {
        budget->m_exceeded = true;
        budget->m_left = 0;
        throw std::length_error("decoded stream data over budget");
    }
    budget->m_left -= bytes;
}

WholeStreamInflater::~WholeStreamInflater()
{
    if (m_inflater != nullptr)
        libdeflate_free_decompressor(m_inflater);
}

bool WholeStreamInflater::Inflate(const std::string& data, std::string& out, std::size_t expected)
{
    // Past this, or past what the budget has left, the stream is no longer
    // inflated whole: the pipeline decodes it piece by piece instead.
    constexpr std::uint64_t kMostAtOnce = std::uint64_t{256} << 20;
    constexpr std::size_t kFirstRoom = 64 << 10;
    // Room `out` may keep for the next stream beyond what this one needed.
    constexpr std::size_t kKeptRoom = 1 << 20;
    // Made for the first stream: most files have none to inflate.
    if (m_inflater == nullptr)
        m_inflater = libdeflate_alloc_decompressor();
    if (m_inflater == nullptr)
        return false;
    const std::uint64_t left = PdfDecodeBudget::Left();
    const auto most = static_cast<std::size_t>(std::min(left, kMostAtOnce));
    // Object streams inflate to a few times their size, up to eight: the
    // room grows fourfold, within the budget, until the data fits, and
    // each try inflates again from the start. With the size expected, it
    // starts a byte more than that, so that data that goes on past it is
    // seen to, and doubles.
    std::size_t room = expected != 0 ? std::min(most, expected + 1)
                                     : std::min(most, std::max(kFirstRoom, data.size() * 8));
    const std::size_t growth = expected != 0 ? 2 : 4;
    for (;;)
    {
        // Inflated straight into `out`, whose room is kept from stream to
        // stream by its owner; a large stream's goes with it.
        out.resize(room);
        std::size_t size = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(
            m_inflater, data.data(), data.size(), out.data(), room, &size);
        if (result == LIBDEFLATE_SUCCESS)
        {
            PdfDecodeBudget::Charge(size);
            out.resize(size);
            if (out.capacity() > kKeptRoom && out.capacity() > 2 * size)
                out.shrink_to_fit();
            return true;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
            return false;
        if (room == most)
        {
            // The pipeline would have run out of budget at the same byte.
            if (most == left)
                PdfDecodeBudget::Charge(most + 1);
            return false;
        }
        room = room > most / growth ? most : room * growth;
    }
}

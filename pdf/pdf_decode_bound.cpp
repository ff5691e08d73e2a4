// Stream decoders that answer to a budget, in place of qpdf's own.
#include "pdf/pdf_decode_bound.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFStreamFilter.hh>

namespace
{
thread_local PdfDecodeBudget* t_budget = nullptr;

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
class BoundedFlateLzw : public QPDFStreamFilter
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
        return Keep(std::make_unique<Pl_Flate>("inflate", next, Pl_Flate::a_inflate));
    }

private:
    unsigned long long RowBytes() const
    {
        return (static_cast<unsigned long long>(m_columns) * static_cast<unsigned>(m_colors) *
                    static_cast<unsigned>(m_bits) +
                7) /
               8;
    }

    Pipeline* Keep(std::unique_ptr<Pipeline> pipeline)
    {
        m_pipelines.push_back(std::move(pipeline));
        return m_pipelines.back().get();
    }

    bool m_lzw;
    int m_predictor = 1;
    int m_columns = 1;
    int m_colors = 1;
    int m_bits = 8;
    int m_early = 1;
    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
};

// /RunLengthDecode: up to 128 bytes out for every 2 in.
class BoundedRunLength : public QPDFStreamFilter
{
public:
    Pipeline* getDecodePipeline(Pipeline* next) override
    {
        m_charged = std::make_unique<ChargedBytes>(next);
        m_decoder = std::make_unique<Pl_RunLength>("run-length decode", m_charged.get(),
                                                   Pl_RunLength::a_decode);
        return m_decoder.get();
    }

    bool isSpecializedCompression() override { return true; }

private:
    std::unique_ptr<ChargedBytes> m_charged;
    std::unique_ptr<Pl_RunLength> m_decoder;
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

// The stream decoders the exact PDF counter puts in place of qpdf's: what
// they decode, and the budget they answer to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_decode_bound.h"
#include "tests/hostile_files.h"

namespace
{
std::string Decode(const std::string& data, const std::string& filter,
                   const std::string& parms = "null")
{
    InstallBoundedPdfDecoders();
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, data);
    stream.replaceDict(
        QPDFObjectHandle::parse("<< /Filter " + filter + " /DecodeParms " + parms + " >>"));
    const std::shared_ptr<Buffer> decoded = stream.getStreamData(qpdf_dl_specialized);
    return std::string(reinterpret_cast<const char*>(decoded->getBuffer()), decoded->getSize());
}

std::string RandomBytes(std::size_t n, unsigned seed, int spread)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes +=
            static_cast<char>('a' + static_cast<int>(random() % static_cast<unsigned>(spread)));
    return bytes;
}

// PNG-predicts `rows` of `width` bytes (pixels of `pixel` bytes), row i with
// filter i % 5, as an encoder would.
std::string PngEncode(const std::string& raw, std::size_t width, std::size_t pixel)
{
    std::string out;
    std::string previous(width, '\0');
    for (std::size_t row = 0; row * width < raw.size(); ++row)
    {
        const std::string line = raw.substr(row * width, width);
        const int filter = static_cast<int>(row % 5);
        out += static_cast<char>(filter);
        for (std::size_t i = 0; i < width; ++i)
        {
            const int x = static_cast<unsigned char>(line[i]);
            const int left = i >= pixel ? static_cast<unsigned char>(line[i - pixel]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i >= pixel ? static_cast<unsigned char>(previous[i - pixel]) : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = left;
            else if (filter == 2)
                predicted = up;
            else if (filter == 3)
                predicted = (left + up) / 2;
            else if (filter == 4)
            {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            out += static_cast<char>(x - predicted);
        }
        previous = line;
    }
    return out;
}

// LZW as PDF writers encode it: 9- to 12-bit codes, most significant bit
// first, widened one code early, the table cleared when full.
std::string LzwEncode(const std::string& raw)
{
    std::string out;
    unsigned long bits = 0;
    int bitCount = 0;
    int width = 9;
    auto put = [&](unsigned code)
    {
        bits = (bits << width) | code;
        bitCount += width;
        while (bitCount >= 8)
        {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    };
    std::map<std::string, unsigned> table;
    auto reset = [&]
    {
        table.clear();
        for (unsigned i = 0; i < 256; ++i)
            table[std::string(1, static_cast<char>(i))] = i;
        width = 9;
    };
    reset();
    put(256);
    std::string current;
    for (char c : raw)
    {
        if (table.count(current + c) != 0)
        {
            current += c;
            continue;
        }
        put(table[current]);
        const unsigned next = static_cast<unsigned>(table.size()) + 2;
        table[current + c] = next;
        if (next + 1 >= 4096)
        {
            put(256);
            reset();
        }
        else if (next + 1 >= 2048)
            width = 12;
        else if (next + 1 >= 1024)
            width = 11;
        else if (next + 1 >= 512)
            width = 10;
        current = std::string(1, c);
    }
    if (!current.empty())
        put(table[current]);
    put(257);
    if (bitCount > 0)
        out += static_cast<char>((bits << (8 - bitCount)) & 0xFF);
    return out;
}
} // namespace

TEST(BoundedPdfDecoders, DecodeWhatWritersEncode)
{
    const std::string text = RandomBytes(20000, 7, 6);
    const std::string rows = RandomBytes(7 * 400, 8, 256);
    EXPECT_EQ(Decode(hostile::Deflate(text), "/FlateDecode"), text);
    EXPECT_EQ(Decode(hostile::Deflate(hostile::Deflate(text)), "[/FlateDecode /Fl]"), text);
    for (int pixel : {1, 3})
    {
        SCOPED_TRACE(pixel);
        const int columns = 7 / pixel;
        const std::string parms = "<< /Predictor 12 /Columns " + std::to_string(columns) +
                                  " /Colors " + std::to_string(pixel) + " >>";
        const auto width = static_cast<std::size_t>(columns * pixel);
        const std::string raw = rows.substr(0, width * 400);
        EXPECT_EQ(Decode(hostile::Deflate(PngEncode(raw, width, static_cast<std::size_t>(pixel))),
                         "/FlateDecode", parms),
                  raw);
    }
    // The TIFF predictor: each byte adds the one before it in its row.
    EXPECT_EQ(Decode(hostile::Deflate(std::string("\x01\x01\x01\x05\x00\x01", 6)), "/FlateDecode",
                     "<< /Predictor 2 /Columns 3 >>"),
              std::string("\x01\x02\x03\x05\x05\x06", 6));
    // Long enough to widen the codes to 12 bits and clear the table.
    const std::string lzwText = RandomBytes(200000, 9, 4);
    EXPECT_EQ(Decode(LzwEncode(lzwText), "/LZWDecode"), lzwText);
    EXPECT_EQ(Decode(std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "/LZWDecode"),
              "-----A---B");
    EXPECT_EQ(Decode(std::string("\x02"
                                 "abc"
                                 "\xFE"
                                 "z"
                                 "\x80",
                                 7),
                     "/RunLengthDecode"),
              "abczzz");
    EXPECT_EQ(Decode("87cURD_*#M@:s-oFE1r(+TMKB!+B=~>", "/ASCII85Decode"),
              std::string("Hello, page tree!\0\0\0\0ab", 23));
    EXPECT_EQ(Decode("z 9jqo^\nz~>", "/A85"), std::string("\0\0\0\0Man \0\0\0\0", 12));
    EXPECT_EQ(Decode("48 65 6c6C 6f>", "/ASCIIHexDecode"), "Hello");
    EXPECT_EQ(Decode("4>", "/AHx"), "@"); // a lone last digit and a 0
    EXPECT_EQ(Decode(hostile::Deflate("4865>"), "[/FlateDecode /AHx]"), "He");
    // Output of many kilobytes, passed on in pieces, comes whole and in order.
    EXPECT_EQ(Decode(std::string(3000, 'z') + "9jqo^~>", "/A85"),
              std::string(12000, '\0') + "Man ");
    const std::string bytes = RandomBytes(5000, 11, 256);
    std::string hex;
    for (const char c : bytes)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
        hex += hex.size() % 61 == 0 ? "\n" : "";
    }
    EXPECT_EQ(Decode(hostile::Deflate(hex + ">"), "[/FlateDecode /AHx]"), bytes);
}

TEST(BoundedPdfDecoders, StopAtTheBudgetOfTheirThread)
{
    const std::string zeros = hostile::DeflatedZeros(1 << 20);
    {
        PdfDecodeBudget budget((1 << 20) - 1);
        EXPECT_ANY_THROW(Decode(zeros, "/FlateDecode"));
        EXPECT_TRUE(budget.Exceeded());
        // Once out, nothing more is decoded, however small.
        EXPECT_ANY_THROW(Decode(hostile::Deflate("x"), "/FlateDecode"));
    }
    {
        // The inflater's buffer is held from the budget while it decodes.
        PdfDecodeBudget budget((1 << 20) + (1 << 17));
        EXPECT_EQ(Decode(zeros, "/FlateDecode").size(), std::size_t{1} << 20);
        EXPECT_FALSE(budget.Exceeded());
    }
    // Predictor rows are held before a byte is decoded: two filters of
    // rows of a megabyte want four.
    {
        PdfDecodeBudget budget(std::uint64_t{3} << 20);
        const std::string parms = "<< /Predictor 12 /Columns 1048575 >>";
        EXPECT_ANY_THROW(Decode(hostile::Deflate(hostile::Deflate("x")), "[/Fl /Fl]",
                                "[" + parms + " " + parms + "]"));
        EXPECT_TRUE(budget.Exceeded());
    }
    // A row wider than any stream a count needs is refused as it is set up,
    // before its memory is asked for, however much budget is left: qpdf
    // then cannot decode the stream, and no allocation of hundreds of
    // gigabytes fails or succeeds.
    for (const char* parms :
         {"<< /Predictor 12 /Columns 2147483647 /Colors 32 /BitsPerComponent 16 >>",
          "<< /Predictor 2 /Columns 2147483647 /Colors 32 >>",
          "<< /Predictor 12 /Columns 1048577 >>"})
    {
        SCOPED_TRACE(parms);
        PdfDecodeBudget budget(std::uint64_t{1} << 62);
        try
        {
            Decode(hostile::Deflate("x"), "/FlateDecode", parms);
            ADD_FAILURE() << "decoded";
        }
        catch (const std::bad_alloc&)
        {
            ADD_FAILURE() << "the rows were allocated";
        }
        catch (const std::exception&)
        {
        }
        EXPECT_FALSE(budget.Exceeded());
    }
    // So are the filters of a chain, however little each holds.
    {
        PdfDecodeBudget budget(std::uint64_t{1} << 30);
        std::string chain = "[";
        for (int i = 0; i < PdfDecodeBudget::kMaxFilters; ++i)
            chain += "/AHx ";
        EXPECT_EQ(Decode(">", chain + "]"), "");
        EXPECT_FALSE(budget.Exceeded());
        EXPECT_ANY_THROW(Decode(">", chain + "/AHx]"));
        EXPECT_TRUE(budget.Exceeded());
    }
    // Text filters draw on it too: ASCII85 makes four bytes of each "z".
    {
        PdfDecodeBudget budget(1 << 20);
        EXPECT_ANY_THROW(Decode(std::string(1 << 18, 'z') + "~>", "/A85"));
        EXPECT_TRUE(budget.Exceeded());
    }
    // A thread without a budget decodes without a limit.
    EXPECT_EQ(Decode(zeros, "/FlateDecode").size(), std::size_t{1} << 20);
}

// Object streams are inflated whole, in one go, within the same budget; data
// the fast inflater does not take cleanly is left to qpdf's pipeline.
TEST(BoundedPdfDecoders, InflateWholeStreamsWithinTheBudget)
{
    const std::string text = RandomBytes(20000, 12, 6);
    const std::string zeros = hostile::DeflatedZeros(1 << 20);
    WholeStreamInflater inflater;
    std::string out;
    // Text, and zeros that inflate to far more than the first room.
    EXPECT_TRUE(inflater.Inflate(hostile::Deflate(text), out));
    EXPECT_EQ(out, text);
    EXPECT_TRUE(inflater.Inflate(zeros, out));
    EXPECT_EQ(out, std::string(std::size_t{1} << 20, '\0'));
    // Bytes after the end of the stream are no part of it, as for qpdf.
    EXPECT_TRUE(inflater.Inflate(hostile::Deflate(text) + "\r\nendstream", out));
    EXPECT_EQ(out, text);
    // Cut short, or with a wrong check value: left to the pipeline.
    std::string deflated = hostile::Deflate(text);
    EXPECT_FALSE(inflater.Inflate(deflated.substr(0, deflated.size() / 2), out));
    deflated.back() = static_cast<char>(deflated.back() ^ 1);
    EXPECT_FALSE(inflater.Inflate(deflated, out));
    EXPECT_FALSE(inflater.Inflate("not zlib at all", out));
    {
        PdfDecodeBudget budget(1 << 20);
        EXPECT_TRUE(inflater.Inflate(zeros, out));
        EXPECT_EQ(PdfDecodeBudget::Left(), 0u);
        EXPECT_FALSE(budget.Exceeded());
    }
    {
        PdfDecodeBudget budget((1 << 20) - 1);
        EXPECT_THROW(inflater.Inflate(zeros, out), std::length_error);
        EXPECT_TRUE(budget.Exceeded());
        EXPECT_THROW(inflater.Inflate(hostile::Deflate("x"), out), std::length_error);
    }
}

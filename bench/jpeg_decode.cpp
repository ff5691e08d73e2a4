// Decodes the JPEG files named on the command line, each as the colour
// reading would, so that /usr/bin/time -v can weigh one way against the
// other on the same files:
//
//   --qpdf          whole, through qpdf's DCT decoding (the samples at 1/1)
//   --scaled N      by DecodeJpegScaled, at least N pixels across (1024 by
//                   default), within a budget of 24 MiB
//
//   find /usr/share -name '*.jpg' | xargs build/bench/bench/leaftally_jpeg_decode --scaled 1024
//
// Prints the files decoded, refused, the samples made, and the CPU time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include <qpdf/Pl_Count.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_Discard.hh>

#include "pdf/pdf_jpeg.h"

namespace
{
bool ReadFile(const char* path, std::string& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The byte count of qpdf's samples, or -1 where it refuses the data.
long long QpdfSamples(const std::string& data)
{
    try
    {
        Pl_Discard discard;
        Pl_Count count("count", &discard);
        Pl_DCT dct("dct", &count);
        dct.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        dct.finish();
        return count.getCount();
    }
    catch (const std::exception&)
    {
        return -1;
    }
}
} // namespace

int main(int argc, char** argv)
{
    bool qpdf = false;
    std::uint64_t leastAcross = 1024;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--qpdf") == 0)
    {
        qpdf = true;
        first = 2;
    }
    else if (argc > 2 && std::strcmp(argv[1], "--scaled") == 0)
    {
        leastAcross = std::strtoull(argv[2], nullptr, 10);
        first = 3;
    }
    const std::uint64_t budget = std::uint64_t{24} << 20;
    unsigned long decoded = 0;
    unsigned long refused = 0;
    unsigned long long samples = 0;
    std::chrono::duration<double> spent{};
    std::string data;
    for (int i = first; i < argc; ++i)
    {
        if (!ReadFile(argv[i], data))
        {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        long long made = -1;
        if (qpdf)
            made = QpdfSamples(data);
        else
        {
            JpegImage image;
            if (DecodeJpegScaled(data, leastAcross, budget, image))
                made = static_cast<long long>(image.samples.size());
        }
        spent += std::chrono::steady_clock::now() - start;
        if (made < 0)
            ++refused;
        else
        {
            ++decoded;
            samples += static_cast<unsigned long long>(made);
        }
    }
    std::printf("%s: %lu decoded, %lu refused, %llu bytes of samples, %.3f s decoding\n",
                qpdf ? "qpdf, whole" : "scaled", decoded, refused, samples, spent.count());
    return 0;
}

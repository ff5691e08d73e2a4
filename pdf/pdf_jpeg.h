#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// JPEG images (a PDF's /DCTDecode), decoded through libjpeg for the colour
// reading, scaled down in the DCT domain: the colour of an image is judged
// in averaged blocks, and libjpeg's 1/2, 1/4 and 1/8 scales are close to an
// average of those pixels already, at a fraction of a full decode's cost.

struct JpegImage
{
    std::uint64_t width = 0;  // as decoded, scaled
    std::uint64_t height = 0; // as decoded, scaled
    // 1 grey, 3 RGB, 4 CMYK, as libjpeg puts them out by default (an image of
    // another number of components comes as it is).
    std::size_t components = 0;
    std::string samples; // 8 bits a sample, interleaved, rows top to bottom, no padding
};

// Decodes the JPEG `data` (baseline or progressive) at the smallest scale
// libjpeg offers (1/1, 1/2, 1/4, 1/8) that still leaves its longer side at
// least `leastAcross` pixels (the full size when it is smaller than that),
// holding no more than `budget` bytes (a smaller scale is taken where that
// would not hold it, and false where even 1/8 does not). The budget holds the
// samples handed on and libjpeg's own working memory: a progressive or
// multi-scan image keeps the coefficients of the whole image at full size,
// whatever the scale. The size is read from the header before anything is
// decoded. Colours are libjpeg's defaults, as qpdf's DCT decoding has them:
// grey stays grey, YCbCr becomes RGB, Adobe CMYK and YCCK become CMYK; at 1/1
// the samples are qpdf's byte for byte.
//
// False (and `out` unspecified) for data libjpeg cannot read, and, as with
// qpdf, for data that ends before libjpeg has read all it needs; a warning (a
// damaged image that still decodes) is not an error. Throws nothing.
bool DecodeJpegScaled(const std::string& data, std::uint64_t leastAcross, std::uint64_t budget,
                      JpegImage& out);

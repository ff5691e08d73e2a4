#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// JPEG 2000 images (a PDF's /JPXDecode), decoded through openjpeg for the
// colour reading, at a reduced resolution: the colour of an image is judged
// in blocks of about 1,024 across its longer side, so the levels of the
// wavelet above that are not decoded.

// What the image's own header says its samples are in.
enum class JpxSpace : std::uint8_t
{
    Gray,
    Rgb,
    Cmyk,
    Unknown,
};

struct JpxImage
{
    std::uint64_t width = 0;  // as decoded, reduced
    std::uint64_t height = 0; // as decoded, reduced
    std::size_t components = 0;
    JpxSpace space = JpxSpace::Unknown; // sYCC comes as RGB
    // Eight bits a sample, components interleaved, rows without padding.
    std::string samples;
};

// The longest side a JPEG 2000 image is decoded to where its resolution
// levels allow; less where the budget would not hold that.
inline constexpr std::uint64_t kJpxLongestSide = 1024;

// Decodes the JP2 file or raw codestream `data` into `image`. Refuses (false)
// a codestream that is damaged, or whose decoding would hold more than
// `budget` bytes, before decoding any of it; throws nothing.
bool DecodeJpx(const std::string& data, std::uint64_t budget, JpxImage& image);

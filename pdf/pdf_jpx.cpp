// JPEG 2000 images through openjpeg.
#include "pdf/pdf_jpx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include <openjpeg.h>

namespace
{
// The codestream in memory, read by openjpeg through its stream callbacks.
struct Reader
{
    // Borrowed from the caller's string, never copied or freed here, so that string has to outlive
    // the stream.
    const unsigned char* data;
    std::size_t size;
    // Never passes size: Read, Skip and Seek each check or clamp before moving it, so size - at
    // cannot wrap below zero.
    std::size_t at = 0;
};

// Hands over what is left when that is less than asked: with 100 bytes, at 90, a request for 64
// gives 10 and leaves at at 100.
OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* const reader = static_cast<Reader*>(user);
    const std::size_t left = reader->size - reader->at;
    // openjpeg takes -1, not 0, as the end of the stream.
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(bytes, left);
    std::memcpy(buffer, reader->data + reader->at, n);
    reader->at += n;
    return n;
}

// Moves either way from the current place and returns the distance moved. A step back before the
// start is refused and moves nothing; a step past the end stops there, so from 90 of 100 a skip of
// 20 returns 10.
OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* user)
{
    auto* const reader = static_cast<Reader*>(user);
    if (bytes < 0)
    {
        const auto back = static_cast<std::size_t>(-bytes);
        if (back > reader->at)
            return -1;
        reader->at -= back;
        return bytes;
    }
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(bytes), reader->size - reader->at);
    reader->at += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user)
{
    auto* const reader = static_cast<Reader*>(user);
    // The sign is tested first, as a negative offset would turn into a huge one in the cast. An
    // offset equal to size is allowed: the next Read then reports the end.
    if (to < 0 || static_cast<std::uint64_t>(to) > reader->size)
        return OPJ_FALSE;
    reader->at = static_cast<std::size_t>(to);
    return OPJ_TRUE;
}

// openjpeg's messages are about damaged files, which the caller reads as
// "not decoded"; none is shown.
void Quiet(const char*, void*) {}

struct CodecCloser
{
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamCloser
{
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageCloser
{
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Tells a JP2 file, which wraps the codestream in boxes, from a bare codestream. Whatever lacks
// the signature is tried as the latter and fails at its header if it is neither.
bool IsJp2(const std::string& data)
{
    static const unsigned char kSignature[] = {0,   0,   0,    0x0c, 'j',  'P',
                                               ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    return data.size() >= sizeof kSignature &&
           std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

// A sample of `comp` as 0-255, from its precision and sign.
unsigned char Sample(const opj_image_comp_t& comp, std::size_t index)
{
    // Most images hold unsigned 8-bit samples: those are read as they are.
    if (comp.prec == 8 && comp.sgnd == 0)
        return static_cast<unsigned char>(std::min(std::max(comp.data[index], 0), 255));
    // Kept within 1 to 31, so that the range computed below is never zero and the division by it
    // is sound.
    const int prec = std::min<int>(std::max<int>(static_cast<int>(comp.prec), 1), 31);
    double value = comp.data[index];
    const double most = std::ldexp(1.0, prec) - 1;
    // Signed samples move up by half their range: at 8 bits -128, 0 and 127 become 0, 128 and 255.
    if (comp.sgnd != 0)
        value += std::ldexp(1.0, prec - 1);
    // Scaled by the largest value of that precision: a 12-bit 2048 is 2048 / 4095 of full, which
    // gives 128, and a 1-bit 1 gives 255.
    value = std::min(std::max(value / most, 0.0), 1.0);
    return static_cast<unsigned char>(std::lround(value * 255));
}

// The limits apply before the half is added, so the largest value cast is 255.5, which becomes
// 255.
unsigned char Clamp(double value)
{
    // Rounded half up, as lround() rounds what is not negative.
    return static_cast<unsigned char>(std::min(std::max(value, 0.0), 255.0) + 0.5);
}
} // namespace

// Reads the header, picks a resolution level from it, decodes, then turns the components into
// interleaved 8-bit samples. Nothing is written to out before the last check that returns false,
// but an allocation failing after that leaves it partly filled.
bool DecodeJpx(const std::string& data, std::uint64_t budget, JpxImage& out)
{
    try
    {
        if (data.size() < 2)
            return false;
        // Declared before the stream and the image, so it is destroyed after both.
        std::unique_ptr<opj_codec_t, CodecCloser> codec(
            opj_create_decompress(IsJp2(data) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            return false;
        opj_set_error_handler(codec.get(), Quiet, nullptr);
        opj_set_warning_handler(codec.get(), Quiet, nullptr);
        opj_set_info_handler(codec.get(), Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return false;

        // Lives on this frame and is declared before the stream that points at it, so it outlasts
        // the stream.
        Reader reader{reinterpret_cast<const unsigned char*>(data.data()), data.size()};
        std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(1 << 16, OPJ_TRUE));
        if (!stream)
            return false;
        // No free function is given, as the reader is not openjpeg's to release.
        opj_stream_set_user_data(stream.get(), &reader, nullptr);
        // openjpeg works out from this length how many bytes are still to come.
        opj_stream_set_user_data_length(stream.get(), data.size());
        opj_stream_set_read_function(stream.get(), Read);
        opj_stream_set_skip_function(stream.get(), Skip);
        opj_stream_set_seek_function(stream.get(), Seek);

        opj_image_t* header = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &header))
        {
            // No owner holds the header yet, so it is released by hand; it may still be null,
            // which openjpeg accepts.
            opj_image_destroy(header);
            return false;
        }
        std::unique_ptr<opj_image_t, ImageCloser> image(header);
        // The corners are unsigned: without this test an inverted pair would wrap to a huge width
        // or height.
        if (image->numcomps == 0 || image->numcomps > 32 || image->x1 <= image->x0 ||
            image->y1 <= image->y0)
            return false;
        const std::uint64_t width = image->x1 - image->x0;
        const std::uint64_t height = image->y1 - image->y0;

        // The fewest resolution levels of any component bound the reduction.
        std::uint32_t levels = 1;
        if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get()))
        {
            // Stands for "no component gave a count" and falls back to 1 below, which rules out
            // any reduction.
            levels = 33;
            const opj_tile_info_v2_t& tile = info->m_default_tile_info;
            for (std::uint32_t c = 0; c < info->nbcomps && tile.tccp_info != nullptr; ++c)
                levels = std::min(levels, tile.tccp_info[c].numresolutions);
            if (levels == 33)
                levels = 1;
            opj_destroy_cstr_info(&info);
        }
        // openjpeg holds 32 bits a sample of every component as it decodes,
        // and about as much again for its tile; the samples handed on take
        // a byte each. The image is decoded at the finest level no more
        // than kJpxLongestSide across that the budget holds, as far as its
        // levels go.
        const std::uint64_t longest = std::max(width, height);
        // Halves a side by times, rounding up: 1001 reduced by 2 is 1004 / 4 = 251.
        const auto reduced = [](std::uint64_t side, std::uint32_t by)
        { return (side + (std::uint64_t{1} << by) - 1) >> by; };
        // For 2000 x 1000 pixels in 3 components, a reduction of 1 gives 1000 * 500 * 3 * 9 =
        // 13,500,000 bytes.
        const auto held = [&](std::uint32_t by)
        { return reduced(width, by) * reduced(height, by) * image->numcomps * (4 + 4 + 1); };
        std::uint32_t reduce = 0;
        // One level must remain, so 6 levels allow a reduction of 5 at most. Running out of levels
        // while the side is still too long is accepted; being over the budget is not.
        while (reduce + 1 < levels && reduce < 31 &&
               (reduced(longest, reduce) > kJpxLongestSide || held(reduce) > budget))
            ++reduce;
        if (held(reduce) > budget)
            return false;
        // Has to come after the header is read and before the decode.
        if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), reduce))
            return false;
        if (!opj_decode(codec.get(), stream.get(), image.get()) ||
            !opj_end_decompress(codec.get(), stream.get()))
            return false;

        const opj_image_comp_t* const comps = image->comps;
        const opj_image_comp_t& first = comps[0];
        // Checked again on the decoded sizes: the estimate came from the image's outer corners,
        // while a component has its own grid, and decoding a JP2 palette can change the number of
        // components.
        if (first.w == 0 || first.h == 0 || first.data == nullptr ||
            static_cast<std::uint64_t>(first.w) * first.h * image->numcomps * 9 > budget)
            return false;
        // The loops below read every component and subtract 1 from its sides, so none may be
        // empty.
        for (std::uint32_t c = 0; c < image->numcomps; ++c)
            if (comps[c].data == nullptr || comps[c].w == 0 || comps[c].h == 0)
                return false;

        // The first component's grid sets the output size; the others are fitted to it.
        out.width = first.w;
        out.height = first.h;
        out.components = image->numcomps;
        // Such an image is reported as Rgb because its pixels are converted in the last loop.
        const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && image->numcomps >= 3;
        switch (image->color_space)
        {
        case OPJ_CLRSPC_GRAY:
            out.space = JpxSpace::Gray;
            break;
        case OPJ_CLRSPC_SRGB:
        case OPJ_CLRSPC_SYCC:
            out.space = image->numcomps >= 3 ? JpxSpace::Rgb : JpxSpace::Unknown;
            break;
        case OPJ_CLRSPC_CMYK:
            out.space = image->numcomps >= 4 ? JpxSpace::Cmyk : JpxSpace::Unknown;
            break;
        case OPJ_CLRSPC_UNSPECIFIED:
        case OPJ_CLRSPC_UNKNOWN:
            // A bare codestream, or a JP2 file with an ICC profile: by the
            // number of components (a second or a fifth is alpha).
            out.space = image->numcomps <= 2                                  ? JpxSpace::Gray
                        : image->numcomps <= 3                                ? JpxSpace::Rgb
                        : image->numcomps == 4 && image->icc_profile_len == 0 ? JpxSpace::Rgb
                                                                              : JpxSpace::Cmyk;
            break;
        default:
            out.space = JpxSpace::Unknown;
            break;
        }
        const std::size_t n = out.components;
        out.samples.assign(static_cast<std::size_t>(out.width * out.height * n), '\0');
        auto* const samples = reinterpret_cast<unsigned char*>(&out.samples[0]);
        for (std::size_t c = 0; c < n; ++c)
        {
            const opj_image_comp_t& comp = comps[c];
            // Left for the pixel loop below, which maps coordinates.
            if (comp.w != first.w || comp.h != first.h)
                continue;
            // A component of the image's own size, most often all of them,
            // is read sample after sample.
            const std::size_t count = static_cast<std::size_t>(out.width * out.height);
            for (std::size_t i = 0; i < count; ++i)
                samples[i * n + c] = Sample(comp, i);
        }
        bool subsampled = false;
        for (std::size_t c = 0; c < n; ++c)
            subsampled |= comps[c].w != first.w || comps[c].h != first.h;
        // Skipped altogether when each component has the first one's size and no colour conversion
        // is due.
        for (std::uint64_t y = 0; (subsampled || ycc) && y < out.height; ++y)
            for (std::uint64_t x = 0; x < out.width; ++x)
            {
                unsigned char* const pixel = samples + (y * out.width + x) * n;
                for (std::size_t c = 0; c < n; ++c)
                {
                    // A subsampled component (the chroma of sYCC) is read
                    // at the pixel's place on its own grid.
                    const opj_image_comp_t& comp = comps[c];
                    if (comp.w == first.w && comp.h == first.h)
                        continue;
                    // Takes one sample without interpolating: with 50 chroma columns for 100
                    // pixels, x = 5 reads column 2.
                    const std::uint64_t cx =
                        std::min<std::uint64_t>(x * comp.w / first.w, comp.w - 1);
                    const std::uint64_t cy =
                        std::min<std::uint64_t>(y * comp.h / first.h, comp.h - 1);
                    pixel[c] = Sample(comp, static_cast<std::size_t>(cy * comp.w + cx));
                }
                // Runs once all components of the pixel are in place, since each result mixes
                // several of them.
                if (ycc)
                {
                    // The three inputs are copied out before pixel is overwritten. Chroma is
                    // centred on 128, for signed components too, as Sample has shifted them. Luma
                    // 100, cb 128 and cr 228 give 240, 29 and 100.
                    const double luma = pixel[0];
                    const double cb = pixel[1] - 128.0;
                    const double cr = pixel[2] - 128.0;
                    pixel[0] = Clamp(luma + 1.402 * cr);
                    pixel[1] = Clamp(luma - 0.344136 * cb - 0.714136 * cr);
                    pixel[2] = Clamp(luma + 1.772 * cb);
                }
            }
        return true;
    }
    catch (const std::exception&)
    {
        // Reached when an allocation fails, for instance; the owners above have released
        // openjpeg's objects by then.
        return false;
    }
}

// JPEG images through libjpeg, scaled in the DCT domain.
#include "pdf/pdf_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <limits>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace
{
// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the decode, past libjpeg's C frames (no C++ exception
// goes through them).
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// A damaged image is the caller's "not decoded", or a warning that changes
// nothing; none is shown.
void Quiet(j_common_ptr) {}

// The whole image is in memory. Data that ends before libjpeg is done is an
// error, as it is to qpdf's decoder, rather than libjpeg's usual warning
// and made-up end of image.
void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    info->err->msg_code = JERR_INPUT_EOF;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    return FALSE;
}

void SkipInput(j_decompress_ptr info, long bytes)
{
    jpeg_source_mgr* const source = info->src;
    if (bytes <= 0)
        return;
    const auto n = static_cast<unsigned long>(bytes);
    if (n <= source->bytes_in_buffer)
    {
        source->next_input_byte += n;
        source->bytes_in_buffer -= n;
    }
    else
    {
        source->next_input_byte += source->bytes_in_buffer;
        source->bytes_in_buffer = 0;
    }
}

void TermSource(j_decompress_ptr) {}

// Owns the decompressor, so that it is destroyed on every path, the jump
// back from an error included.
struct Decompressor
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_source_mgr source{};

    Decompressor()
    {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = ErrorExit;
        errors.pub.output_message = Quiet;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// What libjpeg itself holds whatever the scale: a progressive image, or one
// whose components come in scans of their own, keeps every coefficient of
// the whole image (64 of 16 bits a block); any image keeps a few rows of
// blocks of each component, bounded here by 16 rows of full width, and its
// tables and pools, well under kTables.
constexpr std::uint64_t kTables = 256 * 1024;
std::uint64_t WorkingBytes(const jpeg_decompress_struct& info)
{
    std::uint64_t bytes = kTables + std::uint64_t{info.image_width} *
                                        static_cast<std::uint64_t>(info.num_components) * 16;
    if (info.progressive_mode || info.comps_in_scan < info.num_components)
        for (int c = 0; c < info.num_components; ++c)
        {
            const jpeg_component_info& comp = info.comp_info[c];
            const auto roundUp = [](std::uint64_t n, int by)
            {
                const auto step = static_cast<std::uint64_t>(std::max(by, 1));
                return (n + step - 1) / step * step;
            };
            bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                     roundUp(comp.height_in_blocks, comp.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
        }
    return bytes;
}

// The decode itself. setjmp is here and no object with a destructor lives
// in this frame, so the jump back skips nothing that needs undoing; the
// caller's Decompressor releases libjpeg's memory.
bool Decode(Decompressor& d, const std::string& data, std::uint64_t leastAcross,
            std::uint64_t budget, JpegImage& out)
{
    jpeg_decompress_struct& info = d.info;
    if (setjmp(d.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    d.source.init_source = InitSource;
    d.source.fill_input_buffer = FillInput;
    d.source.skip_input_data = SkipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = TermSource;
    d.source.next_input_byte = reinterpret_cast<const JOCTET*>(data.data());
    d.source.bytes_in_buffer = data.size();
    info.src = &d.source;

    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;

    // The coarsest scale that leaves the longer side at least leastAcross,
    // then coarser while the budget would not hold it.
    const std::uint64_t longest = std::max(info.image_width, info.image_height);
    unsigned denom = 1;
    while (denom < 8 && (longest + denom * 2 - 1) / (denom * 2) >= leastAcross)
        denom *= 2;
    const std::uint64_t working = WorkingBytes(info);
    for (;;)
    {
        info.scale_num = 1;
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        const std::uint64_t held = std::uint64_t{info.output_width} * info.output_height *
                                   static_cast<std::uint64_t>(info.output_components);
        if (held + working <= budget && held <= out.samples.max_size())
            break;
        if (denom == 8)
            return false;
        denom *= 2;
    }
    // libjpeg's own allocations go no further than the budget either.
    info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(
        budget, static_cast<std::uint64_t>(std::numeric_limits<long>::max())));

    const std::size_t stride =
        std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    out.width = info.output_width;
    out.height = info.output_height;
    out.components = static_cast<std::size_t>(info.output_components);
    out.samples.assign(stride * info.output_height, '\0');

    if (!jpeg_start_decompress(&info))
        return false;
    // The size is the one computed above; libjpeg is not asked to change it.
    if (info.output_width != out.width || info.output_height != out.height ||
        static_cast<std::size_t>(info.output_components) != out.components)
        return false;
    auto* const samples = reinterpret_cast<unsigned char*>(&out.samples[0]);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = samples + std::size_t{info.output_scanline} * stride;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    return jpeg_finish_decompress(&info) == TRUE;
}
} // namespace

bool DecodeJpegScaled(const std::string& data, std::uint64_t leastAcross, std::uint64_t budget,
                      JpegImage& out)
{
    try
    {
        if (data.empty())
            return false;
        Decompressor d;
        return Decode(d, data, leastAcross, budget, out);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

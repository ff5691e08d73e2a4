// Exact PowerPoint slide counts: libgsf opens the compound file, our own
// record reader does the rest.
#include "pages/exact_page_count.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "pages/ppt_stream_reader.h"
#include "pages/read_only_file.h"

namespace
{
// The CurrentUserAtom takes a few dozen bytes; anything after the first
// kilobytes is no part of it.
constexpr std::size_t kCurrentUserLimit = 4096;

// The presentation stream is read whole. It holds the slides' records and
// embedded objects, not the pictures; past this size the file is left to the
// estimate instead of tying up that much memory.
constexpr gsf_off_t kDocumentLimit = gsf_off_t{256} << 20;

constexpr unsigned char kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

const char* const kNotPpt = "not a PowerPoint 97-2003 file";
const char* const kDamaged = "damaged past repair";

ExactPageCount NotExact(const char* reason)
{
    ExactPageCount result;
    result.reason = reason;
    return result;
}

void DiscardLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// gsf_init is not meant to run twice, and libgsf says what it thinks of a
// damaged file through GLib's log: both are settled once for the process.
void InitialiseGsf()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       gsf_init();
                       const auto levels = static_cast<GLogLevelFlags>(
                           G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
                       for (const char* domain : {"libgsf", "libgsf:msole"})
                           g_log_set_handler(domain, levels, DiscardLogMessage, nullptr);
                   });
}

// Drops one reference to a GObject on every way out.
template <typename T> struct GObjectRef
{
    T* object = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* owned) : object(owned) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef()
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};

// Reads the first `limit` bytes of a stream, or all of it when shorter.
bool ReadStream(GsfInput* input, gsf_off_t limit, std::vector<unsigned char>& bytes)
{
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size < limit ? size : limit));
    return bytes.empty() || gsf_input_read(input, bytes.size(), bytes.data()) != nullptr;
}

bool HasCompoundFileSignature(const ReadOnlyFile& file)
{
    unsigned char head[sizeof kCompoundFileSignature];
    return file.ReadAt(head, sizeof head, 0) == static_cast<std::int64_t>(sizeof head) &&
           std::memcmp(head, kCompoundFileSignature, sizeof head) == 0;
}

ExactPageCount CountOpenPpt(ReadOnlyFile opened, const wxString& path)
{
    if (!HasCompoundFileSignature(opened))
        return NotExact(kNotPpt);
    FILE* const file = ::fdopen(opened.Descriptor(), "rb");
    if (file == nullptr)
        return NotExact("cannot be opened");
    opened.Release(); // the FILE* closes it now

    InitialiseGsf();
    // The input takes the file over and closes it when it goes.
    GObjectRef<GsfInput> source(gsf_input_stdio_new_FILE(path.utf8_str(), file, FALSE));
    if (source.object == nullptr)
    {
        std::fclose(file);
        return NotExact("cannot be opened");
    }
    GObjectRef<GsfInfile> ole(gsf_infile_msole_new(source.object, nullptr));
    if (ole.object == nullptr)
        return NotExact(kDamaged);

    GObjectRef<GsfInput> documentStream(
        gsf_infile_child_by_name(ole.object, "PowerPoint Document"));
    GObjectRef<GsfInput> userStream(gsf_infile_child_by_name(ole.object, "Current User"));
    if (documentStream.object == nullptr || userStream.object == nullptr)
        return NotExact(kNotPpt);
    if (gsf_input_size(documentStream.object) > kDocumentLimit)
        return NotExact("presentation stream too large");

    std::vector<unsigned char> currentUser;
    std::vector<unsigned char> document;
    if (!ReadStream(userStream.object, kCurrentUserLimit, currentUser) ||
        !ReadStream(documentStream.object, kDocumentLimit, document))
        return NotExact(kDamaged);
    return CountPptSlidesInStreams(currentUser.data(), currentUser.size(), document.data(),
                                   document.size());
}
} // namespace

ExactPageCount CountPptSlidesExact(const wxString& path)
{
    try
    {
        std::string reason;
        ReadOnlyFile file;
        if (!file.Open(path, reason))
            return NotExact(reason.c_str());
        return CountOpenPpt(std::move(file), path);
    }
    catch (const std::bad_alloc&)
    {
        return NotExact("out of memory");
    }
    catch (...)
    {
        return NotExact(kDamaged);
    }
}

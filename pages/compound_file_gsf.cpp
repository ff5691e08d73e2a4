// Compound files through libgsf.
#include "pages/compound_file.h"

#include <cstdio>
#include <mutex>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

namespace
{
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
} // namespace

struct CompoundFile::Impl
{
    GObjectRef<GsfInput> source;
    GObjectRef<GsfInfile> ole;
};

CompoundFile::CompoundFile() : m_impl(new Impl) {}

CompoundFile::~CompoundFile() = default;

bool CompoundFile::Open(ReadOnlyFile file, const wxString& path)
{
    FILE* const stream = ::fdopen(file.Descriptor(), "rb");
    if (stream == nullptr)
        return false;
    file.Release(); // the FILE* closes it now

    InitialiseGsf();
    // The input takes the FILE* over and closes it when it goes.
    m_impl->source.object = gsf_input_stdio_new_FILE(path.utf8_str(), stream, FALSE);
    if (m_impl->source.object == nullptr)
    {
        std::fclose(stream);
        return false;
    }
    m_impl->ole.object = gsf_infile_msole_new(m_impl->source.object, nullptr);
    return m_impl->ole.object != nullptr;
}

CompoundFile::Stream CompoundFile::ReadStream(const wchar_t* name, std::size_t limit,
                                              std::size_t refuseAbove,
                                              std::vector<unsigned char>& bytes)
{
    bytes.clear();
    GObjectRef<GsfInput> input(
        gsf_infile_child_by_name(m_impl->ole.object, wxString(name).utf8_str()));
    if (input.object == nullptr)
        return Stream::Missing;
    const gsf_off_t size = gsf_input_size(input.object);
    if (size < 0)
        return Stream::Damaged;
    if (static_cast<std::uint64_t>(size) > refuseAbove)
        return Stream::TooLarge;
    bytes.resize(static_cast<std::size_t>(size) < limit ? static_cast<std::size_t>(size) : limit);
    if (!bytes.empty() && gsf_input_read(input.object, bytes.size(), bytes.data()) == nullptr)
        return Stream::Damaged;
    return Stream::Read;
}

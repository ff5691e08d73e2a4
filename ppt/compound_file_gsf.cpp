// Compound files through libgsf.
#include "ppt/compound_file.h"

#include <cstdio>
#include <cstring>

#include <dlfcn.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

namespace
{
// libgsf, and GLib under it, are loaded with the first compound file, not
// with the program: they bring a dozen more libraries, whose loading and
// initialisers cost the command line more at every start than a count of
// a few dozen PDFs. A run that meets no PowerPoint file never loads them.
// The build names the library as the linker would find it.
struct GsfLibrary
{
    decltype(&gsf_init) init = nullptr;
    decltype(&g_log_set_handler) setLogHandler = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&gsf_input_stdio_new_FILE) inputFromFile = nullptr;
    decltype(&gsf_infile_msole_new) openCompoundFile = nullptr;
    decltype(&gsf_infile_child_by_name) childByName = nullptr;
    decltype(&gsf_input_size) size = nullptr;
    decltype(&gsf_input_read) read = nullptr;
};

template <typename F> bool Bind(void* library, const char* name, F& function)
{
    void* const symbol = ::dlsym(library, name);
    static_assert(sizeof symbol == sizeof function, "a function pointer fits no object pointer");
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}

void DiscardLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Loads the library once for the process (it stays loaded until exit: GLib
// cannot be unloaded), initialises it and silences what libgsf says of a
// damaged file through GLib's log. Null when it cannot be loaded.
const GsfLibrary* Gsf()
{
    static const GsfLibrary* const gsf = []() -> const GsfLibrary*
    {
        void* const library = ::dlopen(LEAFTALLY_GSF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        static GsfLibrary loaded;
        if (!Bind(library, "gsf_init", loaded.init) ||
            !Bind(library, "g_log_set_handler", loaded.setLogHandler) ||
            !Bind(library, "g_object_unref", loaded.unref) ||
            !Bind(library, "gsf_input_stdio_new_FILE", loaded.inputFromFile) ||
            !Bind(library, "gsf_infile_msole_new", loaded.openCompoundFile) ||
            !Bind(library, "gsf_infile_child_by_name", loaded.childByName) ||
            !Bind(library, "gsf_input_size", loaded.size) ||
            !Bind(library, "gsf_input_read", loaded.read))
        {
            ::dlclose(library);
            return nullptr;
        }
        loaded.init();
        const auto levels =
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"libgsf", "libgsf:msole"})
            loaded.setLogHandler(domain, levels, DiscardLogMessage, nullptr);
        return &loaded;
    }();
    return gsf;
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
            Gsf()->unref(object); // only made once the library is there
    }
};
} // namespace

struct CompoundFile::Impl
{
    GObjectRef<GsfInput> source;
    GObjectRef<GsfInfile> ole;
};

CompoundFile::CompoundFile() : m_impl(new Impl) {}

bool CompoundFile::Available()
{
    return Gsf() != nullptr;
}

CompoundFile::~CompoundFile() = default;

bool CompoundFile::Open(ReadOnlyFile file, const wxString& path)
{
    FILE* const stream = ::fdopen(file.Descriptor(), "rb");
    if (stream == nullptr)
        return false;
    file.Release(); // the FILE* closes it now

    const GsfLibrary* const gsf = Gsf();
    if (gsf == nullptr)
    {
        std::fclose(stream);
        return false;
    }
    // The input takes the FILE* over and closes it when it goes.
    m_impl->source.object =
        gsf->inputFromFile(ReadOnlyFile::NameForLibraries(path).c_str(), stream, FALSE);
    if (m_impl->source.object == nullptr)
    {
        std::fclose(stream);
        return false;
    }
    m_impl->ole.object = gsf->openCompoundFile(m_impl->source.object, nullptr);
    return m_impl->ole.object != nullptr;
}

CompoundFile::Stream CompoundFile::ReadStream(const wchar_t* name, std::size_t limit,
                                              std::size_t refuseAbove,
                                              std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (m_impl->ole.object == nullptr)
        return Stream::Damaged;
    const GsfLibrary* const gsf = Gsf();
    GObjectRef<GsfInput> input(gsf->childByName(m_impl->ole.object, wxString(name).utf8_str()));
    if (input.object == nullptr)
        return Stream::Missing;
    const gsf_off_t size = gsf->size(input.object);
    if (size < 0)
        return Stream::Damaged;
    if (static_cast<std::uint64_t>(size) > refuseAbove)
        return Stream::TooLarge;
    bytes.resize(static_cast<std::size_t>(size) < limit ? static_cast<std::size_t>(size) : limit);
    if (!bytes.empty() && gsf->read(input.object, bytes.size(), bytes.data()) == nullptr)
        return Stream::Damaged;
    return Stream::Read;
}

// The exact readers loaded from their module (exact_readers.h), which lies
// at LEAFTALLY_EXACT_MODULE from the folder of the running program: from
// bin/ to the library folder in an installed tree, and the same way in the
// build tree.
#include "count/exact_readers.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

namespace
{
// The folder of the running program, without a final '/', or empty.
std::string ProgramFolder()
{
    std::string path(4096, '\0');
    for (;;)
    {
        const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
        if (got < 0)
            return {};
        if (static_cast<std::size_t>(got) < path.size())
        {
            path.resize(static_cast<std::size_t>(got));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// `relative` from `folder`, its leading "../" taken off the folder's end, so
// that a message names the module as a user would.
std::string Join(std::string folder, std::string relative)
{
    while (relative.compare(0, 3, "../") == 0 && folder.rfind('/') != std::string::npos)
    {
        folder.erase(folder.rfind('/'));
        relative.erase(0, 3);
    }
    return folder + "/" + relative;
}

struct Loaded
{
    ExactCountFn count = nullptr;
    std::string problem;
};

Loaded Load()
{
    Loaded loaded;
    const std::string folder = ProgramFolder();
    if (folder.empty())
    {
        loaded.problem = "--exact cannot find its readers: where this program lies is unknown";
        return loaded;
    }
    const std::string path = Join(folder, LEAFTALLY_EXACT_MODULE);
    const auto fail = [&](const std::string& why)
    {
        loaded.problem = "--exact cannot load its readers from " + path + ": " + why;
        return loaded;
    };
    // Never closed: the readers serve until the program ends.
    void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        const char* const error = ::dlerror();
        std::string why = error != nullptr ? error : "unknown error";
        // The loader names the file first, as this message does already.
        if (why.compare(0, path.size() + 2, path + ": ") == 0)
            why.erase(0, path.size() + 2);
        return fail(why);
    }
    const auto entryOf =
        reinterpret_cast<ExactReadersEntryFn>(::dlsym(module, LEAFTALLY_EXACT_READERS_NAME));
    const ExactReadersEntry* const entry = entryOf != nullptr ? entryOf() : nullptr;
    if (entry == nullptr || entry->count == nullptr)
        return fail("it is not this program's module");
    if (std::strcmp(entry->build, LEAFTALLY_BUILD_ID) != 0 ||
        entry->countSize != sizeof(ExactPageCount) || entry->fileSize != sizeof(ReadOnlyFile) ||
        entry->stringSize != sizeof(wxString))
        return fail(std::string("it comes from another build (") + entry->build + ")");
    loaded.count = entry->count;
    return loaded;
}
} // namespace

ExactCountFn ExactReaders(std::string& problem)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    problem = loaded.problem;
    return loaded.count;
}

// Compound files through Windows' own structured storage (ole32), reading
// the file through the handle our opener gave, never by its name again.
#include "ppt/compound_file.h"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// Releases one COM reference on every way out.
template <typename T> struct ComRef
{
    // Public so that a call handing back an interface can write straight into it through its
    // address; the reference written there is then owned here, and null means there is nothing to
    // release.
    T* object = nullptr;
    ComRef() = default;
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (object != nullptr)
            object->Release();
    }
};

// The bytes of the open file as structured storage asks for them: read-only,
// at given offsets, never written, locked or grown.
class FileLockBytes final : public ILockBytes
{
public:
    // The file moves in and lives exactly as long as this object, which the reference count
    // decides.
    explicit FileLockBytes(ReadOnlyFile file) : m_file(std::move(file)) {}
    virtual ~FileLockBytes() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ILockBytes))
        {
            *object = static_cast<ILockBytes*>(this);
            // The pointer handed out counts as a new reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&m_references); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const LONG left = ::InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size,
                                     ULONG* read) override
    {
        ULONG total = 0;
        // A read may deliver less than asked, so it repeats until the request is filled or the
        // file ends. With 4096 bytes asked for and 1000 left, the first pass gets 1000, the second
        // gets 0, and the call succeeds with 1000 reported.
        while (total < size)
        {
            const std::int64_t got =
                m_file.ReadAt(static_cast<char*>(buffer) + total, size - total,
                              static_cast<std::int64_t>(offset.QuadPart) + total);
            if (got < 0)
            {
                if (read != nullptr)
                    *read = total;
                return STG_E_READFAULT;
            }
            if (got == 0)
                break;
            total += static_cast<ULONG>(got);
        }
        if (read != nullptr)
            *read = total;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER, const void*, ULONG, ULONG* written) override
    {
        if (written != nullptr)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* info, DWORD) override
    {
        if (info == nullptr)
            return STG_E_INVALIDPOINTER;
        const std::int64_t length = m_file.Length();
        if (length < 0)
            return STG_E_READFAULT;
        // The zeroed structure leaves the name pointer null, so the caller has no string to free,
        // whatever the flags asked for.
        std::memset(info, 0, sizeof *info);
        info->type = STGTY_LOCKBYTES;
        info->cbSize.QuadPart = static_cast<ULONGLONG>(length);
        info->grfMode = STGM_READ;
        return S_OK;
    }

private:
    ReadOnlyFile m_file;
    // Starts at one for whoever creates the object: Open stores the new pointer in a ComRef
    // without calling AddRef.
    LONG m_references = 1;
};
} // namespace

struct CompoundFile::Impl
{
    // Null until Open succeeds. ReadStream goes through it without a check, so it may be called
    // only after Open has returned true.
    ComRef<IStorage> storage;
};

CompoundFile::CompoundFile() : m_impl(new Impl) {}

bool CompoundFile::Available()
{
    return true; // ole32 is part of the system
}

CompoundFile::~CompoundFile() = default;

bool CompoundFile::Open(ReadOnlyFile file, const wxString&)
{
    ComRef<ILockBytes> bytes;
    // This reference is dropped when Open returns; an opened storage holds its own, which keeps
    // the file open until the storage is released.
    bytes.object = new FileLockBytes(std::move(file));
    // Direct, read-only, nobody else's writes shut out: the storage is only
    // ever read through our handle.
    return SUCCEEDED(::StgOpenStorageOnILockBytes(bytes.object, nullptr,
                                                  STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                                  &m_impl->storage.object)) &&
           m_impl->storage.object != nullptr;
}

CompoundFile::Stream CompoundFile::ReadStream(const wchar_t* name, std::size_t limit,
                                              std::size_t refuseAbove,
                                              std::vector<unsigned char>& bytes)
{
    bytes.clear();
    ComRef<IStream> stream;
    const HRESULT opened = m_impl->storage.object->OpenStream(
        name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream.object);
    // Tested ahead of the general failure, which would otherwise report an absent stream as
    // damage.
    if (opened == STG_E_FILENOTFOUND)
        return Stream::Missing;
    if (FAILED(opened) || stream.object == nullptr)
        return Stream::Damaged;

    STATSTG info;
    // Without the name, Stat allocates no string that would have to be freed here.
    if (FAILED(stream.object->Stat(&info, STATFLAG_NONAME)))
        return Stream::Damaged;
    // Judged by the full size and before anything is allocated. With a limit of 4 and a refusal
    // above 20, a stream of 10 bytes yields its first 4, and one of 21 yields none.
    if (info.cbSize.QuadPart > refuseAbove)
        return Stream::TooLarge;
    bytes.resize(static_cast<std::size_t>(
        std::min<ULONGLONG>(info.cbSize.QuadPart, static_cast<ULONGLONG>(limit))));
    std::size_t total = 0;
    while (total < bytes.size())
    {
        ULONG got = 0;
        // Read counts in 32 bits, so each request is capped at 1 GiB: 2.5 GiB takes at least three
        // passes.
        const auto wanted =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - total, 1u << 30));
        if (FAILED(stream.object->Read(bytes.data() + total, wanted, &got)))
            return Stream::Damaged;
        // Also what ends the loop, since a read that succeeds with nothing would repeat for ever.
        if (got == 0)
            return Stream::Damaged; // shorter than the directory says
        total += got;
    }
    return Stream::Read;
}

/*
 * Implements a pull-mode file source. Load opens a regular file read-only and records its path and
 * size, and the output pin answers IAsyncReader calls with pread on that descriptor. Each read
 * passes its own offset, so readers never share a file position. lock_ guards Load and GetCurFile,
 * while reads reach the descriptor through Descriptor() without taking it.
 */
#include "platform/media/FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"

namespace {
// Returned by Load when open fails with ENOENT.
constexpr HRESULT kFileNotFound = MakeHResult(0x80070002);
const AMOVIESETUP_MEDIATYPE kStreamType{&MEDIATYPE_Stream, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {{u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, &kStreamType}};
}  // namespace

// MERIT_UNLIKELY ranks this filter low when the graph searches for sources by merit.
const AMOVIESETUP_FILTER g_FileSourceSetup{&CLSID_AsyncReader, u"File Source (Async.)", MERIT_UNLIKELY, 1, kPins};

CFileSourcePin::CFileSourcePin(CFileSource* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin("File source pin", filter, lock, phr, u"Output", PINDIR_OUTPUT), source_(filter) {}

HRESULT CFileSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAsyncReader) return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFileSourcePin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    return pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileSourcePin::GetMediaType(int position, CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Stream;
    pmt->subtype = GUID_NULL;
    pmt->bFixedSizeSamples = TRUE;
    pmt->lSampleSize = 1;
    return S_OK;
}

// The output count is zeroed first. pread is repeated until the whole length is read, the file
// ends, or an error occurs, and EINTR is retried. A short read at the end of the file returns
// S_FALSE: reading 50 bytes at offset 80 of a 100-byte file gives 20. An error returns E_FAIL and
// leaves *read at 0.
HRESULT CFileSourcePin::SyncRead(LONGLONG position, LONG length, BYTE* buffer, LONG* read) {
    if (read) *read = 0;
    if (!buffer && length > 0) return E_POINTER;
    if (position < 0 || length < 0) return E_INVALIDARG;
    const int fd = source_->Descriptor();
    // A negative descriptor, meaning no file has been loaded, is reported as not connected.
    if (fd < 0) return VFW_E_NOT_CONNECTED;
    LONG done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, buffer + done, static_cast<std::size_t>(length - done), position + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        if (n == 0) break;
        done += static_cast<LONG>(n);
    }
    if (read) *read = done;
    return done == length ? S_OK : S_FALSE;
}

// Both values are the size recorded at Load, so the whole file counts as available.
HRESULT CFileSourcePin::Length(LONGLONG* total, LONGLONG* available) {
    if (!total && !available) return E_POINTER;
    if (source_->Descriptor() < 0) return VFW_E_NOT_CONNECTED;
    if (total) *total = source_->FileLength();
    if (available) *available = source_->FileLength();
    return S_OK;
}

CFileSource::CFileSource(IUnknown* outer, HRESULT* phr)
    : CBaseFilter("File source", outer, &lock_, CLSID_AsyncReader, phr), pin_(this, &lock_, phr) {}

CFileSource::~CFileSource() = default;

CUnknown* CFileSource::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CFileSource(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CFileSource::GetSetupData() { return &g_FileSourceSetup; }

// A second Load is refused while a descriptor is held. An open error other than ENOENT becomes
// E_ACCESSDENIED, and anything that is not a regular file is an invalid format. The members are
// set only after every check passes, so a failed Load changes nothing.
HRESULT CFileSource::Load(LPCWSTR fileName, const AM_MEDIA_TYPE*) {
    if (!fileName) return E_POINTER;
    CAutoLock lock(&lock_);
    if (fd_) return E_UNEXPECTED;
    const std::string path = ToUtf8(fileName);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? kFileNotFound : E_ACCESSDENIED;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return VFW_E_INVALID_FILE_FORMAT;
    path_ = fileName;
    length_ = st.st_size;
    fd_ = std::move(fd);
    return S_OK;
}

// The caller owns the CoTaskMemAlloc copy, which includes the terminator. Before a Load, the call
// fails with *fileName set to null. The type filled into pmt is a bare stream type with no format
// block.
HRESULT CFileSource::GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) {
    if (!fileName) return E_POINTER;
    CAutoLock lock(&lock_);
    *fileName = nullptr;
    if (path_.empty()) return E_FAIL;
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((path_.size() + 1) * sizeof(char16_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path_.c_str(), (path_.size() + 1) * sizeof(char16_t));
    *fileName = copy;
    if (pmt) {
        *pmt = AM_MEDIA_TYPE{};
        pmt->majortype = MEDIATYPE_Stream;
        pmt->bFixedSizeSamples = TRUE;
        pmt->lSampleSize = 1;
    }
    return S_OK;
}

/*
 * Writes a byte stream into one file at the offsets it is given, as a renderer-style filter with a
 * single input pin. Data arrives either as samples on the pin, whose start time is taken as the
 * byte offset, or through the pin's IByteSink calls. Both routes end in CFileWriter's Open, Write
 * and Close, which share path_, fd_ and endSent_ under fileMutex_. A file name must be set before
 * the first write opens the file, and it cannot change while the file is open. End of stream
 * closes the file and reports completion once per run.
 */
#include "platform/media/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/MediaGuids.h"

namespace {
const AMOVIESETUP_MEDIATYPE kStreamType{&MEDIATYPE_Stream, &GUID_NULL};
// One rendered input pin, not an output, that accepts a stream of any subtype.
const AMOVIESETUP_PIN kPins[] = {{u"in", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kStreamType}};
}  // namespace

// MERIT_DO_NOT_USE keeps intelligent connection from choosing this filter by itself.
const AMOVIESETUP_FILTER g_FileWriterSetup{&CLSID_FileWriter, u"File writer", MERIT_DO_NOT_USE, 1, kPins};

// writer_ keeps the owning filter, and every write from this pin goes through it.
CFileWriterPin::CFileWriterPin(CFileWriter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("File writer input", filter, lock, phr, u"in"), writer_(filter) {}

HRESULT CFileWriterPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IByteSink is answered by the pin, not by the filter.
    if (riid == IID_IByteSink) return GetInterface(static_cast<IByteSink*>(this), ppv);
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFileWriterPin::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    return pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFileWriterPin::Receive(IMediaSample* sample) {
    // Any result of the base check other than S_OK, S_FALSE included, is returned and nothing is
    // written.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    REFERENCE_TIME start = 0, stop = 0;
    // Samples without a time are refused, since their start time is the only offset there is.
    if (FAILED(sample->GetTime(&start, &stop))) return VFW_E_SAMPLE_TIME_NOT_SET;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Open does nothing once the file is open, so only the first sample opens it. A sample
    // starting at 4096 is written at byte 4096.
    hr = writer_->Open();
    if (FAILED(hr)) return hr;
    return writer_->Write(start, data, sample->GetActualDataLength());
}

HRESULT CFileWriterPin::EndOfStream() {
    // Close runs before Finished, so the data is synced and the file closed before completion is
    // reported.
    writer_->Close();
    writer_->Finished();
    return S_OK;
}

HRESULT CFileWriterPin::OpenSink() { return writer_->Open(); }
HRESULT CFileWriterPin::WriteAt(LONGLONG offset, const BYTE* data, LONG length) { return writer_->Write(offset, data, length); }
HRESULT CFileWriterPin::CloseSink() { return writer_->Close(); }

CFileWriter::CFileWriter(IUnknown* outer, HRESULT* phr)
    : CBaseFilter("File writer", outer, &lock_, CLSID_FileWriter, phr), pin_(this, &lock_, phr) {
    // Seeking requests pass through the input pin to the upstream filter.
    position_ = std::make_unique<CPosPassThru>("File writer seeking", static_cast<IBaseFilter*>(this), phr, &pin_);
}

CFileWriter::~CFileWriter() { Close(); }

CUnknown* CFileWriter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CFileWriter(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CFileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IFileSinkFilter2) return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (riid == IID_IMediaSeeking) return position_->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CFileWriter::GetSetupData() { return &g_FileWriterSetup; }

HRESULT CFileWriter::Pause() {
    if (IsStopped()) {
        std::lock_guard lock(fileMutex_);
        // Only a pause from the stopped state clears the flag, so each new run can send
        // EC_COMPLETE again; a pause from running keeps it.
        endSent_ = false;
    }
    return CBaseFilter::Pause();
}

HRESULT CFileWriter::SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE*) {
    if (!fileName) return E_POINTER;
    if (!*fileName) return E_INVALIDARG;
    std::lock_guard lock(fileMutex_);
    // The path cannot change while a file is open.
    if (fd_) return VFW_E_WRONG_STATE;
    path_ = fileName;
    return S_OK;
}

HRESULT CFileWriter::GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) {
    if (!fileName) return E_POINTER;
    std::lock_guard lock(fileMutex_);
    *fileName = nullptr;
    if (pmt) *pmt = AM_MEDIA_TYPE{};
    if (path_.empty()) return S_OK;
    // The copy includes the terminator and comes from CoTaskMemAlloc, so the caller frees it with
    // CoTaskMemFree. An empty path gives a null name and S_OK.
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((path_.size() + 1) * sizeof(char16_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path_.c_str(), (path_.size() + 1) * sizeof(char16_t));
    *fileName = copy;
    return S_OK;
}

HRESULT CFileWriter::SetMode(DWORD flags) {
    // Only the AM_FILE_OVERWRITE bit may be set; zero clears it.
    if (flags & ~AM_FILE_OVERWRITE) return E_INVALIDARG;
    std::lock_guard lock(fileMutex_);
    mode_ = flags;
    return S_OK;
}

HRESULT CFileWriter::GetMode(DWORD* flags) {
    if (!flags) return E_POINTER;
    std::lock_guard lock(fileMutex_);
    *flags = mode_;
    return S_OK;
}

HRESULT CFileWriter::Open() {
    std::lock_guard lock(fileMutex_);
    if (fd_) return S_OK;
    if (path_.empty()) return VFW_E_WRONG_STATE;
    // The whole file is rewritten: a shorter output leaves nothing of an older one.
    fd_.Reset(::open(ToUtf8(path_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // Every open failure is reported as E_ACCESSDENIED, whatever errno says.
    return fd_ ? S_OK : E_ACCESSDENIED;
}

HRESULT CFileWriter::Write(LONGLONG offset, const BYTE* data, LONG length) {
    // Arguments are checked before locking. A null buffer is allowed only with length 0, which
    // writes nothing and succeeds.
    if (offset < 0 || length < 0 || (!data && length > 0)) return E_INVALIDARG;
    std::lock_guard lock(fileMutex_);
    if (!fd_) return VFW_E_WRONG_STATE;
    LONG done = 0;
    // pwrite may write less than asked, so the loop resumes at offset + done until all length
    // bytes are out.
    while (done < length) {
        ssize_t n = ::pwrite(fd_.Get(), data + done, static_cast<std::size_t>(length - done), offset + done);
        if (n < 0) {
            // An interrupted call is retried rather than failing the write.
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        done += static_cast<LONG>(n);
    }
    return S_OK;
}

HRESULT CFileWriter::Close() {
    std::lock_guard lock(fileMutex_);
    // S_FALSE means no file was open, so repeated closes, as from EndOfStream and then the
    // destructor, return without effect.
    if (!fd_) return S_FALSE;
    // EINVAL from fsync, which a file that cannot be synced gives, is not counted as a failure.
    const bool ok = ::fsync(fd_.Get()) == 0 || errno == EINVAL;
    const bool closed = fd_.Close();
    return ok && closed ? S_OK : E_FAIL;
}

void CFileWriter::Finished() {
    {
        std::lock_guard lock(fileMutex_);
        // The flag lets EC_COMPLETE go out at most once per run.
        if (endSent_) return;
        endSent_ = true;
    }
    // The event is sent after the lock is released.
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

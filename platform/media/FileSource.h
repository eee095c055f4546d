// The file source ("File Source (Async.)"): opens a file by path and offers
// its bytes on one output pin "Output" of type MEDIATYPE_Stream through
// IAsyncReader. The parser connected to that pin (the splitter) pulls what
// it needs; the source itself has no thread. The file stays open until the
// filter is destroyed.
#pragma once
#include "platform/base/UniqueFd.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BasePin.h"
#include "platform/media/AsyncReader.h"

LX_IID(CLSID_AsyncReader, 0xE436EBB5, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
LX_IID(IID_IFileSourceFilter, 0x56A868A6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

struct IFileSourceFilter : IUnknown {
    // Opens the file (UTF-16 path); a second Load fails with E_UNEXPECTED.
    virtual HRESULT Load(LPCWSTR fileName, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) = 0;

protected:
    ~IFileSourceFilter() = default;
};
LX_DECLARE_IID(IFileSourceFilter, IID_IFileSourceFilter);

class CFileSource;

class CFileSourcePin final : public CBasePin, public IAsyncReader {
public:
    CFileSourcePin(CFileSource* filter, CCritSec* lock, HRESULT* phr);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }

    HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer, LONG* read) override;
    HRESULT Length(LONGLONG* total, LONGLONG* available) override;

private:
    CFileSource* source_;
};

class CFileSource final : public CBaseFilter, public IFileSourceFilter {
public:
    CFileSource(IUnknown* outer, HRESULT* phr);
    ~CFileSource() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

    HRESULT Load(LPCWSTR fileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) override;

    int Descriptor() const { return fd_.Get(); }
    LONGLONG FileLength() const { return length_; }

private:
    CCritSec lock_;
    CFileSourcePin pin_;
    WString path_;
    UniqueFd fd_;  // set once by Load, read-only afterwards
    LONGLONG length_ = 0;
};

extern const AMOVIESETUP_FILTER g_FileSourceSetup;

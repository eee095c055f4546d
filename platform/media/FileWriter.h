// The file writer (CLSID_FileWriter, IFileSinkFilter2): one input pin "in"
// of MEDIATYPE_Stream. A multiplexer upstream writes through IByteSink on
// that pin; other filters may deliver samples whose start time is the byte
// offset of their data. At end of stream the file is closed and EC_COMPLETE
// sent. Seeking passes upstream, so a writing graph keeps its duration and
// position.
#pragma once
#include <memory>
#include <mutex>

#include "platform/base/UniqueFd.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/ByteSink.h"

class CFileWriter;

class CFileWriterPin final : public CBaseInputPin, public IByteSink {
public:
    CFileWriterPin(CFileWriter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return NonDelegatingAddRef(); }
    ULONG Release() override { return NonDelegatingRelease(); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

    HRESULT OpenSink() override;
    HRESULT WriteAt(LONGLONG offset, const BYTE* data, LONG length) override;
    HRESULT CloseSink() override;

private:
    CFileWriter* writer_;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter2, public IAMFilterMiscFlags {
public:
    CFileWriter(IUnknown* outer, HRESULT* phr);
    ~CFileWriter() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
    HRESULT Pause() override;

    HRESULT SetFileName(LPCWSTR fileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPWSTR* fileName, AM_MEDIA_TYPE* pmt) override;
    HRESULT SetMode(DWORD flags) override;
    HRESULT GetMode(DWORD* flags) override;

    // File side (any thread).
    HRESULT Open();
    HRESULT Write(LONGLONG offset, const BYTE* data, LONG length);
    HRESULT Close();
    void Finished();

private:
    CCritSec lock_;
    CFileWriterPin pin_;
    std::unique_ptr<CPosPassThru> position_;
    std::mutex fileMutex_;
    WString path_;
    DWORD mode_ = 0;
    UniqueFd fd_;
    bool endSent_ = false;
};

extern const AMOVIESETUP_FILTER g_FileWriterSetup;

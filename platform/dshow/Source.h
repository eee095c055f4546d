// Push sources: CSource holds the output pins; each CSourceStream pin runs
// its own streaming thread (a CAMThread) that fills delivery buffers with
// FillBuffer and delivers them until FillBuffer returns S_FALSE (end of
// stream), an error, or the filter stops. Stop decommits the pin's allocator
// first, so a thread waiting in GetBuffer returns at once.
//
// A live source that has nothing yet (a network receiver) returns another
// success code from FillBuffer: the sample goes back unsent and OnNoData
// runs, by default a wait of up to 10 ms that a command ends at once. A
// source never copies the loop; a FillBuffer that blocks on something else
// also watches RequestEvent().
#pragma once
#include <vector>

#include "platform/dshow/AMThread.h"
#include "platform/dshow/BaseOutputPin.h"

class CSourceStream;

class CSource : public CBaseFilter {
public:
    CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr = nullptr);
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    int FindPinNumber(IPin* pin);

    // Pins add themselves when constructed and remove themselves when deleted.
    HRESULT AddPin(CSourceStream* pin);
    HRESULT RemovePin(CSourceStream* pin);
    // Deletes every pin (the filter must be stopped).
    void DeletePins();

    CCritSec* pStateLock() { return &m_cStateLock; }

protected:
    CCritSec m_cStateLock;
    std::vector<CSourceStream*> m_paStreams;  // owned
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName);
    ~CSourceStream() override;

    // Fills the sample; S_OK delivers it, S_FALSE ends the stream.
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;

    // Thread hooks.
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // After FillBuffer returned fillResult, a success code other than S_OK
    // and S_FALSE (nothing to send yet). S_OK goes on with the loop; a
    // failure ends the stream as a FillBuffer failure does.
    virtual HRESULT OnNoData(HRESULT fillResult);
    virtual HRESULT DoBufferProcessingLoop();

    // Media types: the one-type form is used when the positional one is not overridden.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    virtual HRESULT GetMediaType(CMediaType* pmt);

    HRESULT Active() override;
    HRESULT Inactive() override;

    enum Command : DWORD { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    HRESULT Init() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
    HRESULT Exit() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
    HRESULT Run() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
    HRESULT Pause() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
    HRESULT Stop() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }
    using CBaseOutputPin::Run;

protected:
    DWORD ThreadProc() override;
    Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
    bool CheckRequest(Command* command) {
        DWORD c = 0;
        bool pending = CAMThread::CheckRequest(&c);
        if (pending && command) *command = static_cast<Command>(c);
        return pending;
    }

    CSource* m_pFilter;
};

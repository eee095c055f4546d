// The infinite pin tee (CLSID_InfTee): one input "Input", any number of
// outputs "Output1", "Output2", ...; there is always one free output pin. Every
// sample goes to every connected output, each as a read-only sample of the
// input's buffers where the downstream pin takes them, else as a copy.
// Seeking passes upstream from the first connected output only, so a graph
// with a tee keeps its duration, position and seeks, and a seek reaches the
// source once.
#pragma once
#include <memory>
#include <vector>

#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/BaseOutputPin.h"
#include "platform/dshow/PosPassThru.h"

LX_IID(CLSID_InfTee, 0xF8388A40, 0xD5BB, 0x11D0, 0xBE, 0x5A, 0x00, 0x80, 0xC7, 0x06, 0x56, 0x8E);

class CInfTee;

class CTeeInputPin : public CBaseInputPin {
public:
    CTeeInputPin(CInfTee* tee, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CInfTee* tee_;
};

class CTeeOutputPin : public CBaseOutputPin {
public:
    CTeeOutputPin(CInfTee* tee, HRESULT* phr, LPCWSTR name);
    ~CTeeOutputPin() override;
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    // Sends the sample on, copied into an own buffer when the downstream pin uses its own allocator.
    HRESULT DeliverShared(IMediaSample* sample);

private:
    CInfTee* tee_;
    bool sharesInputBuffers_ = false;
    std::unique_ptr<CPosPassThru> seeking_;  // made on first request
};

class CInfTee : public CBaseFilter {
public:
    CInfTee(IUnknown* outer, HRESULT* phr);
    ~CInfTee() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    const AMOVIESETUP_FILTER* GetSetupData() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    CTeeInputPin* Input() { return input_.get(); }
    // Adds a free output pin when none is left.
    void EnsureFreeOutput();
    std::vector<CTeeOutputPin*> ConnectedOutputs();
    // The connected output that passes seeking upstream (the first one), or null.
    CTeeOutputPin* SeekingOutput();

    CCritSec m_Lock;
    CCritSec m_ReceiveLock;

private:
    std::unique_ptr<CTeeInputPin> input_;
    std::vector<std::unique_ptr<CTeeOutputPin>> outputs_;
    int nextOutput_ = 1;
};

/*
 * Negotiates connections and answers pin queries. Connect runs AgreeMediaType, then TryMediaTypes,
 * then AttemptConnection. AttemptConnection calls the hooks CheckConnect, CheckMediaType and
 * SetMediaType, then the peer's ReceiveConnection and this pin's CompleteConnect, and calls
 * BreakConnect to undo after any failure. ReceiveConnection is the same sequence seen from the
 * peer. A pin's reference count is its filter's. CEnumMediaTypes reads a pin's GetMediaType
 * positions on demand and keeps the pin, and so the filter, alive.
 */
#include "platform/dshow/BasePin.h"

#include <cstring>

#include "platform/com/ComApi.h"

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName,
                   PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr, phr), m_pName(pinName ? pinName : u""), m_dir(dir), m_pLock(lock), m_pFilter(filter) {}

CBasePin::~CBasePin() {
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
    // IUnknown is answered with the IPin pointer, so both queries return the same identity.
    if (riid == IID_IUnknown) return GetInterface(static_cast<IPin*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt) {
    if (!receivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    // A running or paused filter may still connect when a subclass sets m_bCanReconnectWhenActive.
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    if (pmt) {
        CMediaType wanted(*pmt);
        return AgreeMediaType(receivePin, &wanted);
    }
    return AgreeMediaType(receivePin, nullptr);
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* pmt) {
    // A fully specified type is tried alone. A partial type or none leads to enumeration, where a
    // partial type filters the candidates.
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(receivePin, pmt);
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    // With m_bTryMyTypesFirst false, pass 0 uses the receiver's types and pass 1 this pin's own;
    // setting the flag swaps the order.
    for (int i = 0; i < 2; ++i) {
        ComPtr<IEnumMediaTypes> types;
        HRESULT hr = (i == (m_bTryMyTypesFirst ? 1 : 0)) ? receivePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())
                                                         : EnumMediaTypes(types.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !types) continue;
        hr = TryMediaTypes(receivePin, pmt, types.Get());
        if (SUCCEEDED(hr)) return S_OK;
        // A specific error from either pass replaces the generic no-types result; a later specific
        // error overwrites an earlier one.
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES) failure = hr;
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* pmt, IEnumMediaTypes* types) {
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) {
            DeleteMediaType(next);
            break;
        }
        // The candidate is copied before the enumerator's allocation is freed.
        CMediaType candidate(*next);
        DeleteMediaType(next);
        if (pmt && !candidate.MatchesPartial(pmt)) continue;
        HRESULT hr = AttemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr)) return S_OK;
        // Plain rejections leave the result unchanged, so the caller sees the most informative
        // error. AttemptConnection maps CheckMediaType's S_FALSE and generic codes to
        // VFW_E_TYPE_NOT_ACCEPTED for exactly this filter.
        if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) failure = hr;
    }
    return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        // The peer is recorded before SetMediaType and ReceiveConnection, so the hooks and
        // CompleteConnect can see it.
        m_Connected = receivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = receivePin->ReceiveConnection(this, pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(receivePin);
                if (SUCCEEDED(hr)) return hr;
                // The peer has already accepted the connection, so it is told to disconnect when
                // this side's CompleteConnect fails.
                receivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // m_Connected is set only on the S_OK path, so it may be null here.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    // BreakConnect runs on every failure path. This lets subclasses drop state taken in
    // CheckConnect, such as the output pin's IMemInputPin.
    BreakConnect();
    return hr;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) {
    if (!connector || !pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt);
    hr = CheckMediaType(&mt);
    // S_FALSE from CheckMediaType also counts as a rejection, not as success.
    if (hr != S_OK) {
        BreakConnect();
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    m_Connected = connector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(connector);
        if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

HRESULT CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
    CAutoLock lock(m_pLock);
    if (!m_Connected) return S_FALSE;
    HRESULT hr = BreakConnect();
    // When BreakConnect fails, the connection and its reference stay in place.
    if (FAILED(hr)) return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    CAutoLock lock(m_pLock);
    *pin = m_Connected;
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        *pmt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    // The caller receives a counted filter reference and must release it.
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    info->dir = m_dir;
    CopyU16(std::span<char16_t>(info->achName, MAX_PIN_NAME), m_pName);
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* dir) {
    if (!dir) return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    // The size includes the terminator. The caller owns the buffer and frees it with
    // CoTaskMemFree.
    auto* text = static_cast<char16_t*>(CoTaskMemAlloc((m_pName.size() + 1) * sizeof(char16_t)));
    if (!text) return E_OUTOFMEMORY;
    std::memcpy(text, m_pName.c_str(), (m_pName.size() + 1) * sizeof(char16_t));
    *id = text;
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CMediaType mt(*pmt);
    HRESULT hr = CheckMediaType(&mt);
    // Errors from CheckMediaType are folded into S_FALSE, so QueryAccept only ever answers yes or
    // no.
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) CEnumMediaTypes(this);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Only the segment lock is taken, so the Current* accessors never wait on the pin lock.
    std::lock_guard lock(m_SegmentLock);
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = m_mt.Set(*pmt);
    // The version rises even when Set fails; enumerators record it when created and on Reset.
    IncrementTypeVersion();
    return hr;
}

// The base pin offers no preferred types: anything other than S_OK ends an enumeration at once.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }
HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION dir;
    HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr)) return hr;
    // Two pins with the same direction, for example two outputs, cannot connect.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin) : pin_(pin), version_(pin->GetMediaTypeVersion()) { pin_->AddRef(); }

CEnumMediaTypes::CEnumMediaTypes(const CEnumMediaTypes& other)
    : IEnumMediaTypes(), pin_(other.pin_), position_(other.position_), version_(other.version_) {
    pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

HRESULT CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// refs_ starts at 1, so the creator owns the first reference.
ULONG CEnumMediaTypes::AddRef() { return static_cast<ULONG>(++refs_); }
ULONG CEnumMediaTypes::Release() {
    long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types) return E_POINTER;
    // A single-item request may omit fetched; larger ones need it to report a partial result.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count) {
        CMediaType mt;
        // The position advances only past types that exist. For example, with two types, Next(3)
        // fills two entries, sets fetched to 2 and returns S_FALSE.
        HRESULT hr = pin_->GetMediaType(position_, &mt);
        if (hr != S_OK) break;
        ++position_;
        // Each returned type is a separate allocation that the caller frees with DeleteMediaType,
        // as TryMediaTypes does.
        types[n] = CreateMediaType(&mt);
        if (!types[n]) break;
        ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG count) {
    // The position moves first, then the last skipped position is probed. For example, with two
    // types from position 0, Skip(2) probes 1 and returns S_OK, while Skip(3) probes 2 and returns
    // S_FALSE with the position left at 3.
    position_ += static_cast<int>(count);
    CMediaType mt;
    return pin_->GetMediaType(position_ - 1, &mt) == S_OK ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Reset() {
    position_ = 0;
    version_ = pin_->GetMediaTypeVersion();
    return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) CEnumMediaTypes(*this);
    return *out ? S_OK : E_OUTOFMEMORY;
}

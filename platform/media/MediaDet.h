// The media detector (CLSID_MediaDet, IMediaDet): opens a file with
// libavformat and tells its streams (count, major type, media type, length,
// frame rate) without building a graph.
#pragma once
#include <mutex>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/StreamInterfaces.h"

LX_IID(CLSID_MediaDet, 0x65BD0711, 0x24D2, 0x4FF7, 0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA);
LX_IID(IID_IMediaDet, 0x65BD0710, 0x24D2, 0x4FF7, 0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA);

struct IMediaDet : IUnknown {
    // Opens the file; its audio and video streams become the output streams.
    virtual HRESULT put_Filename(LPCWSTR fileName) = 0;
    virtual HRESULT get_OutputStreams(long* count) = 0;
    virtual HRESULT put_CurrentStream(long stream) = 0;
    virtual HRESULT get_CurrentStream(long* stream) = 0;
    // Major type of the current stream.
    virtual HRESULT get_StreamType(GUID* type) = 0;
    // Media type of the current stream (the caller frees it with FreeMediaType).
    virtual HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) = 0;
    // Seconds.
    virtual HRESULT get_StreamLength(double* seconds) = 0;
    virtual HRESULT get_FrameRate(double* fps) = 0;

protected:
    ~IMediaDet() = default;
};
LX_DECLARE_IID(IMediaDet, IID_IMediaDet);

class CMediaDet final : public CUnknown, public IMediaDet {
public:
    CMediaDet(IUnknown* outer, HRESULT* phr);
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT put_Filename(LPCWSTR fileName) override;
    HRESULT get_OutputStreams(long* count) override;
    HRESULT put_CurrentStream(long stream) override;
    HRESULT get_CurrentStream(long* stream) override;
    HRESULT get_StreamType(GUID* type) override;
    HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT get_StreamLength(double* seconds) override;
    HRESULT get_FrameRate(double* fps) override;

private:
    struct StreamInfo {
        CMediaType type;
        double seconds = 0;
        double fps = 0;
    };
    std::mutex mutex_;
    std::vector<StreamInfo> streams_;
    long current_ = 0;
};

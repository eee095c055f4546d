// CHathermoorPin: an output pin of the multicast source that reads cast
// datagrams from its own non-blocking group socket on its streaming thread.
// Its media type comes from the MediaTypeBlock it was given, not from the
// data, so it connects before anything arrives.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "filters/common/CastMediaTypeBlock.h"
#include "filters/common/CastRecvSocket.h"
#include "filters/Hathermoor/HathermoorDelivery.h"
#include "platform/dshow/Source.h"

class CHathermoor;

class CHathermoorPin : public CSourceStream {
public:
    CHathermoorPin(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName);
    ~CHathermoorPin() override;

    // Joins group:(port + 4000) with a 64 KB receive buffer and makes the
    // socket non-blocking. A failure is not reported: the pin then receives nothing.
    virtual HRESULT SetAddress(const char* group, int port);
    // Copies the first 200 bytes of the block; E_INVALIDARG (type stays
    // unknown) when they hold no complete type (cbFormat above 128).
    virtual HRESULT SetMediaTypeBlock(const BYTE* block);

    bool IsReceiving() const { return m_socket.IsOpen(); }

protected:
    // Joins group:port as SetAddress does; false when the pin cannot receive.
    bool JoinGroup(const char* group, UINT port);
    // Ends the streaming thread; a subclass's destructor calls it while its
    // FillBuffer still exists.
    void EndStreamingThread();
    // The media type of the block, under the filter's state lock; E_FAIL before SetMediaTypeBlock.
    HRESULT BlockMediaType(CMediaType* pmt);
    // Sets the allocator to count buffers of size bytes; E_FAIL when smaller buffers are granted.
    HRESULT RequestBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props, long count, long size);
    // Reads one datagram into the receive buffer, waiting up to 10 ms for
    // one: the bytes received, 0 when none came.
    std::size_t ReceiveDatagram();
    std::span<const std::uint8_t> Received(std::size_t length) const { return {m_buffer.get(), length}; }
    // Zeroes what the last datagram left in the receive buffer.
    void ClearReceived(std::size_t length);

    // Takes one datagram (while receiving) and lets deliver copy what it
    // carries into the sample: S_OK with the sample's length and flags set,
    // S_CAST_NODATA when nothing usable came (the source loop's OnNoData
    // then waits up to 10 ms before the next try).
    using DeliverFn = std::function<CastDelivery(std::span<const std::uint8_t> datagram, std::span<std::uint8_t> sample)>;
    HRESULT FillFromDatagram(IMediaSample* sample, bool receiving, const DeliverFn& deliver);

private:
    CCastRecvSocket m_socket;
    std::unique_ptr<std::uint8_t[]> m_buffer;  // kCastReceiveBuffer bytes
    sockaddr_in m_from{};
    socklen_t m_fromLength = 0;
    std::array<std::uint8_t, kMediaTypeBlockCopySize> m_typeCopy{};
    CMediaType m_blockType;
    bool m_bTypeKnown = false;
};

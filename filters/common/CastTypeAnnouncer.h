// Announces the media type of a channel-numbered stream: every second the
// type packet goes three times in a row to the stream's type group, so a
// receiver that joins late learns the type within a second.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "filters/common/CastAddress.h"
#include "filters/common/CastMediaTypePacket.h"
#include "filters/common/CastSocket.h"
#include "platform/sound/PeriodicTimer.h"

class CCastTypeAnnouncer {
public:
    static constexpr unsigned kPeriodMs = 1000;
    static constexpr int kRepeats = 3;

    // The packet to announce now, or nothing (output not connected, or a
    // type that does not fit the packet). Called on the timer's thread.
    using TypeSource = std::function<std::optional<CastMediaTypePacket>()>;

    explicit CCastTypeAnnouncer(TypeSource source,
                                std::unique_ptr<sound::PeriodicTimer> timer = std::make_unique<sound::ThreadPeriodicTimer>());
    ~CCastTypeAnnouncer();
    CCastTypeAnnouncer(const CCastTypeAnnouncer&) = delete;
    CCastTypeAnnouncer& operator=(const CCastTypeAnnouncer&) = delete;

    // (Re)opens the sender for the type group (TTL 3, loop on), also while
    // announcements run. False (and nothing sent) when it cannot be made.
    bool Open(const CastEndpoint& typeGroup);
    // Starts the periodic announcements.
    void Start();
    // Stops them; when an announcement is running, returns after it ended,
    // so the type source is never called afterwards. Not from the source itself.
    void Stop();
    // One announcement: the source's packet, three times. Timer thread.
    void Announce();

private:
    TypeSource m_source;
    std::unique_ptr<sound::PeriodicTimer> m_timer;
    std::mutex m_mutex;  // the sender: reopened on the caller's thread, used on the timer's
    CCastSocket m_sender;
};

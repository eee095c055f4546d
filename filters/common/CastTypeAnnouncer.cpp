/*
 * On each timer tick, asks the source for a packet and sends it three times. Open can replace the
 * sender meanwhile, guarded by the same mutex.
 */
#include "filters/common/CastTypeAnnouncer.h"

namespace {

constexpr UINT kTtl = 3;
// Loop on lets receivers on the sending host hear the announcements.
constexpr int kLoop = 1;

}  // namespace

CCastTypeAnnouncer::CCastTypeAnnouncer(TypeSource source, std::unique_ptr<sound::PeriodicTimer> timer)
    : m_source(std::move(source)), m_timer(std::move(timer)) {}

// Stopping here ends the timer before the source and sender members are destroyed.
CCastTypeAnnouncer::~CCastTypeAnnouncer() { Stop(); }

bool CCastTypeAnnouncer::Open(const CastEndpoint& typeGroup) {
    std::lock_guard lock(m_mutex);
    return m_sender.CreateSendSocket(typeGroup.group.c_str(), typeGroup.port, kTtl, kLoop, 0);
}

void CCastTypeAnnouncer::Start() {
    m_timer->Start(kPeriodMs, [this] { Announce(); });
}

void CCastTypeAnnouncer::Stop() { m_timer->Kill(); }

void CCastTypeAnnouncer::Announce() {
    // The source may take the filter's lock: never call it under m_mutex.
    const std::optional<CastMediaTypePacket> packet = m_source();
    if (!packet) return;
    std::lock_guard lock(m_mutex);
    // Send results are ignored; a lost copy is covered by the other two and by the next second's
    // announcement.
    for (int i = 0; i < kRepeats; ++i) m_sender.Send(std::span<const std::uint8_t>(*packet));
}

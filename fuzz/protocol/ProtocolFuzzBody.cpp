/*
 * Runs each input two ways. First it goes whole through a PacketDelivery filter, whose owner
 * callback checks the type and minimum body size of every packet let through and passes the body
 * to ReadBody. Then it goes as a bare body, with the first byte choosing the type. ReadBody
 * dispatches by type; most branches parse a command body against its magic and then try every
 * argument reader on the same args, checking the length limit each one promises. The filter and
 * its owner slot are built once and reused.
 */
#include "ProtocolFuzzBody.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ExamPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/MediaPackets.h"
#include "station/protocol/PacketDelivery.h"

namespace protofuzz {
namespace {

using namespace classroom;

void Check(bool promise) {
    if (!promise) std::abort();
}

// Reads every field of what a reader gave, so that a bad span is touched.
std::uint32_t Touch(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    // Summing reads every byte, so a span reaching past its buffer is reported by the sanitizer.
    for (std::uint8_t b : bytes) sum += b;
    return sum;
}

std::uint32_t Touch(const WString& text) { return static_cast<std::uint32_t>(text.size()); }

void ReadControl(std::span<const std::uint8_t> body) {
    auto c = ParseCommandBody(body, kMagicControl);
    if (!c) return;
    // Each reader runs on the same args, whether or not an earlier one accepted them.
    if (auto login = ReadLoginRequest(c->args)) Check(login->computerName.size() < kComputerNameChars);
    if (auto reply = ReadLoginReply(c->args)) Check(reply->entry.displayName.size() <= 63);
    if (auto join = ReadLateJoin(c->args)) Check(join->master.fileName.size() <= 262);
    (void)ReadAddressArg(c->args);
}

void ReadCommand(std::span<const std::uint8_t> body) {
    auto c = ParseCommandBody(body, kMagicCommand);
    if (!c) return;
    (void)ReadU32Arg(c->args);
    (void)ReadTwoU32Args(c->args);
    if (auto r = ReadReclaimRequest(c->args)) Check(r->path.size() <= 261);
    if (auto r = ReadReclaimInfo(c->args)) Check(r->block.path.size() <= 261);
    if (auto d = ReadDirectories(c->args))
        for (const auto& p : *d) Check(p.size() <= 263);
    if (auto l = ReadLanguage(c->args)) Check(l->name.size() <= 259);
    if (auto p = ReadPathArg(c->args)) Check(p->path.size() <= 263);
    if (auto s = ReadSoundOptions(c->args)) Check(s->firstMixer.size() <= 31 && s->secondLine.size() <= 31);
    if (auto s = ReadLoginState(c->args)) Check(s->entry.computerName.size() <= 63);
}

void ReadMedia(std::span<const std::uint8_t> body) {
    (void)ParseMediaInfo(body);
    // The envelope buffer the piece is written into, as the media window does.
    static std::vector<std::uint8_t> envelope(4096);
    if (auto piece = ParseWavePiece(body, envelope.size())) {
        Check(piece->offset + piece->bytes.size() <= envelope.size());
        // Really writing the bytes makes a bad offset an out-of-bounds write the sanitizer
        // catches.
        std::copy(piece->bytes.begin(), piece->bytes.end(), envelope.begin() + piece->offset);
    }
}

void ReadItems(std::span<const std::uint8_t> body) {
    auto c = ParseCommandBody(body, kMagicItems);
    if (!c) return;
    if (auto t = ReadTextItem(c->args)) Check(t->text.size() <= 2999);
    if (auto l = ReadItemList(c->args)) Check(l->times.size() <= kMaxItems);
    if (auto ch = ReadChat(c->args)) Check(Touch(ch->line) <= 2999);
    if (auto n = ReadNotice(c->args)) Check(Touch(n->text) <= 2999);
}

void ReadBody(int type, std::span<const std::uint8_t> body) {
    switch (type) {
    case kTypeControl: ReadControl(body); break;
    case kTypeCommand: ReadCommand(body); break;
    case kTypeVolume:
        if (auto c = ParseCommandBody(body, kMagicVolume)) {
            (void)ReadVolumeValue(c->args);
            (void)ReadPlayRange(c->args);
        }
        break;
    case kTypeMedia: ReadMedia(body); break;
    case kTypeExam:
        if (auto c = ParseCommandBody(body, kMagicExam)) {
            (void)ReadExamState(c->args);
            if (auto a = ReadExamAnswer(c->args)) Check(a->studentName.size() <= 63);
        }
        break;
    case kTypeStep: (void)ParseStepRecord(body); break;
    case kTypeFormats: (void)ParseFormats(body); break;
    case kTypeMarks:
        if (auto m = ParseMarkList(body)) Check(m->size() <= kMaxMarks);
        break;
    case kTypeSteps:
        if (auto s = ParseStepList(body)) Check(s->size() <= kMaxStepCodes);
        break;
    case kTypeItems: ReadItems(body); break;
    // Types without a reader still have every byte read.
    default: (void)Touch(body); break;
    }
}

PacketDelivery& Delivery() {
    static auto owner = [] {
        auto slot = std::make_shared<OwnerSlot>();
        slot->Set([](const ClassPacket& p) {
            // Whatever the filter lets through must have a known type and at least that type's
            // minimum body size.
            Check(p.type >= 0 && p.type < kPacketTypeCount);
            Check(p.body.size() >= MinimumBodySize(p.type));
            ReadBody(p.type, p.body);
        });
        return slot;
    }();
    static PacketDelivery delivery = [] {
        DeliveryModes modes;
        // Every packet type is delivered directly.
        modes.fill(DeliveryMode::Direct);
        // owner is a shared_ptr held by the static, so the slot outlives each call.
        return PacketDelivery(0, 0x0501A8C0, modes, owner);
    }();
    return delivery;
}

}  // namespace

void RunOne(std::span<const std::uint8_t> data) {
    // Exactly the input's size on the heap, so a read past it is caught.
    std::vector<std::uint8_t> datagram(data.begin(), data.end());
    datagram.shrink_to_fit();
    (void)Delivery().Deliver(datagram, 0x0101A8C0);
    if (!data.empty()) {
        // A separate exact-size copy without the type byte.
        std::vector<std::uint8_t> body(data.begin() + 1, data.end());
        body.shrink_to_fit();
        // The modulo reaches every type index, including those handled only by the default branch.
        ReadBody(data[0] % kPacketTypeCount, body);
    }
}

}  // namespace protofuzz

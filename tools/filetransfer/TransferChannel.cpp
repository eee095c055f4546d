/*
 * Opens a multicast sender and receiver on the classroom's group, with the send and listen ports
 * swapped between teacher and student. Both file packet types go straight to the owner's handler
 * on the receive thread.
 */
#include "tools/filetransfer/TransferChannel.h"

namespace ft {

namespace {
constexpr int kTtl = 3;
}

std::string TransferGroup(int classroom) { return "236.2.7." + std::to_string(classroom); }

classroom::DeliveryModes TransferChannel::DirectSocket::Modes() const {
    auto modes = CMultiCastSocket::Modes();
    // These entries override the base class's modes only for the two file packet types.
    modes[classroom::kTypeFileCommand] = classroom::DeliveryMode::Direct;
    modes[classroom::kTypeFileData] = classroom::DeliveryMode::Direct;
    return modes;
}

bool TransferChannel::Open(int classroom, bool teacher, classroom::DirectHandler handler) {
    // Closing first lets a second Open replace the old sockets and handler.
    Close();
    const std::string group = TransferGroup(classroom);
    // The owner is set before the receiver exists, so the first packet already has a handler.
    receiver_.SetOwner(std::move(handler));
    if (!sender_.CreateSender(group, teacher ? kTeacherSendPort : kStudentSendPort, kTtl, 0, true) ||
        !receiver_.CreateReceiver(HWND{0}, group, teacher ? kStudentSendPort : kTeacherSendPort, true)) {
        // Either failure closes both sides, so nothing stays half open.
        Close();
        return false;
    }
    return true;
}

void TransferChannel::Close() {
    // Delivery stops before the owner is cleared.
    receiver_.CloseReceiver();
    receiver_.SetOwner({});
    sender_.CloseSender();
}

void TransferChannel::Send(const classroom::OutPacket& packet) { sender_.Send(packet); }

}  // namespace ft

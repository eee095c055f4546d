// The class-room channel's sockets: type 11 goes to the owner by a direct
// call on the receive thread (CLangMachine::OnAudioFrame), every other type
// by WM_LM_PACKET.
#pragma once
#include "station/protocol/CMultiCastSocket.h"

class CClassSocket : public CMultiCastSocket {
protected:
    classroom::DeliveryModes Modes() const override;
};

// The file transfer's sockets (group 236.2.7.N): type 11 goes to the owner
// (the file-transfer dialog's command handler) on the receive thread, every
// other type by WM_LM_PACKET to the dialog window.
#pragma once
#include "station/protocol/CMultiCastSocket.h"

class CFileTransSocket : public CMultiCastSocket {
protected:
    classroom::DeliveryModes Modes() const override;
};

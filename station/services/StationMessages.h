// Window ids of the media windows and the registered message name; every
// message id is in station/protocol/WindowMessages.h.
#pragma once
#include "platform/win/Messages.h"
#include "station/protocol/WindowMessages.h"

// Media window ids.
constexpr int kMasterPlayerId = 101;
constexpr int kSlavePlayerId = 102;

// The registered message a station posts to the companion roster program.
inline constexpr const char16_t* kQuorvelMessageName = u"DLLTOQUORVEL";

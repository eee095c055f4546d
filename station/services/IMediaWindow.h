// A media window as the classroom controller owns it (the master player, id
// 101, and the slave player, id 102): its three roles together. The media
// engine's window implements it; the controller holds null while there is
// none and then skips every player operation. Tools take the narrow role
// they use: IMediaPlayer, IWaveformView or IMediaWindowLife.
#pragma once
#include "station/services/IMediaPlayer.h"
#include "station/services/IMediaWindowLife.h"
#include "station/services/IWaveformView.h"

class IMediaWindow : public IMediaPlayer, public IWaveformView, public IMediaWindowLife {};

// The teaching tools the program gives its controller: the score window,
// the two item editors and the notice dialog. (The media windows are added
// here as the media engine provides them.)
#pragma once
#include "station/services/StationServices.h"

StationServices ProgramStationServices();

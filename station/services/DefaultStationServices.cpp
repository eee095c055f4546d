#include "station/services/StationServices.h"

// No media window, editor, score window, file transfer or notice dialog is
// part of the program yet: every slot stays empty.
StationServices DefaultStationServices() { return {}; }

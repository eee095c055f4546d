#include "station/services/StationServices.h"

// Every slot empty: the controller alone (tests, the station harness). The
// program adds its tools with ProgramStationServices (station/app).
StationServices DefaultStationServices() { return {}; }

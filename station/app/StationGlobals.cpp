/*
 * Holds the single StationGlobals object, built on the first call to Station.
 */
#include "station/app/StationGlobals.h"

StationGlobals& Station() {
    static StationGlobals globals;
    return globals;
}

// Voxlore: the teacher station.
#include "station/app/CStationApp.h"

int main(int argc, char** argv) {
    CStationApp app;
    return app.InitInstance(argc, argv);
}

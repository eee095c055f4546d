// Test-only student station: the classroom controller in the student role
// with the program's two media windows, as the station runs them, without
// its main dialog. It logs in to the teacher of its classroom and acts on
// what the teacher sends; the test asks for its state line by line.
//
//   lxstudent_station --classroom N --folder DIR
//
// Prints "ready address=A master=PATH" (PATH: the master track it records),
// then answers "status" with "status loggedin=0|1 class=C mode=M station=S
// master=STATE slave=STATE position=P stop=S timer=0|1 video=0|1" (the
// windows' graph states; the master's recording position, stop, position
// timer and video window) and ends on "quit" or at the end of its input.
#include <QApplication>
#include <cstdio>
#include <sstream>
#include <string>

#include "media/devices/CCaptureDevices.h"
#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/app/CMediaWindowService.h"
#include "station/app/MediaFramework.h"
#include "station/app/ProgramServices.h"
#include "station/controller/CLangMachine.h"
#include "station/protocol/SocketSupport.h"
#include "support/StdinCommands.h"

namespace {

void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int classroom = 5;
    std::string folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--classroom") classroom = std::stoi(argv[i + 1]);
        else if (key == "--folder") folder = argv[i + 1];
    }
    if (!folder.empty()) OverrideProgramFolder(folder);
    InitWinsock();
    InstallMediaFramework();

    // The station's capture devices, as the program makes them at start-up
    // (their enumeration also picks the device sound plays on).
    CCaptureDevices captureDevices(ProgramFolder() + "dll.ini");
    captureDevices.EnumDevices();
    SetProgramCaptureDevices(&captureDevices);
    StationServices services = MediaStationServices(ProgramFolder() + "dll.ini", &captureDevices);
    auto* master = static_cast<CMediaWindowService*>(services.master.get());
    auto* slave = static_cast<CMediaWindowService*>(services.slave.get());
    auto station = std::make_unique<CLangMachine>(nullptr, std::move(services));
    station->Create(Role::Student, nullptr, classroom);
    Print("ready address=" + FormatIPv4(station->LessonCtrl().OwnAddress()) +
          " master=" + ToUtf8(station->MasterTrackPath()));

    auto status = [&] {
        const CLessonCtrl& lesson = station->LessonCtrl();
        std::ostringstream s;
        s << "status loggedin=" << lesson.IsLoggedIn() << " class=" << static_cast<int>(lesson.GetState())
          << " mode=" << static_cast<int>(lesson.GetMode())
          << " station=" << static_cast<int>(lesson.GetStationState()) << " master=" << master->Window().State()
          << " slave=" << slave->Window().State() << " position=" << master->Window().Position()
          << " stop=" << master->Window().StopPosition() << " timer=" << master->Window().TimerRunning()
          << " video=" << master->Window().HasVideoWindow();
        return s.str();
    };

    int rc = 0;
    {
        StdinCommands commands([&](const std::string& line) {
            if (line == "quit") return false;
            if (line == "status") Print(status());
            return true;
        });
        rc = app.exec();
    }
    station->Teardown();
    station.reset();
    SetProgramCaptureDevices(nullptr);
    captureDevices.ReleaseMonikers();
    captureDevices.ResetAudioCaptureFilter();
    captureDevices.ResetVideoCaptureFilter();
    RemoveMediaFramework();
    CleanupWinsock();
    return rc;
}

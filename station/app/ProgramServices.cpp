/*
 * Builds the services handed to the classroom controller. MediaStationServices starts from the
 * defaults and gives the master and slave players each their own media window service over the
 * same settings file and capture devices. ProgramStationServices adds the score, question and
 * sync-text editors and a factory for notices. The capture devices come from a process-wide
 * pointer that is null until SetProgramCaptureDevices sets it, and that null is passed on as it
 * is.
 */
#include "station/app/ProgramServices.h"

#include "media/devices/CCaptureDevices.h"
#include "media/window/CMediaWnd.h"
#include "station/app/CMediaWindowService.h"
#include "station/app/SettingsFile.h"
#include "tools/dialogs/CNoticeDlg.h"
#include "tools/editors/CQuestionDlg.h"
#include "tools/editors/CSyncTextDlg.h"
#include "tools/score/CScoreDlg.h"

namespace {

// Not owned here; it is only stored and read through the two functions below.
CCaptureDevices* g_programCaptureDevices = nullptr;

}  // namespace

StationServices MediaStationServices(const std::string& iniPath, CCaptureDevices* devices) {
    StationServices services = DefaultStationServices();
    services.master = std::make_unique<CMediaWindowService>(iniPath, devices);
    services.slave = std::make_unique<CMediaWindowService>(iniPath, devices);
    services.captureDevices = devices;
    return services;
}

CCaptureDevices* ProgramCaptureDevices() { return g_programCaptureDevices; }

void SetProgramCaptureDevices(CCaptureDevices* devices) { g_programCaptureDevices = devices; }

StationServices ProgramStationServices() {
    StationServices services = MediaStationServices(SettingsFilePath(), ProgramCaptureDevices());
    services.score = std::make_unique<CScoreDlg>();
    services.question = std::make_unique<CQuestionDlg>();
    services.syncText = std::make_unique<CSyncTextDlg>();
    // Without a parent (the controller owns it); shown over the active window.
    services.makeNotice = [] { return std::make_unique<CNoticeDlg>(); };
    return services;
}

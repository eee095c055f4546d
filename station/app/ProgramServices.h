// The services the program gives its controller: the two media windows over
// the process's capture devices, the score window, the two item editors and
// the notice dialog.
#pragma once
#include <string>

#include "station/services/StationServices.h"

class CCaptureDevices;

// The media windows alone: the master (101) and the slave (102), reading
// iniPath (dll.ini), with the capture devices (not owned; null: no capture
// graphs and no capture-device service).
StationServices MediaStationServices(const std::string& iniPath, CCaptureDevices* devices);

// The process's capture devices while the program runs (null before and after).
CCaptureDevices* ProgramCaptureDevices();
void SetProgramCaptureDevices(CCaptureDevices* devices);

// Everything: the media windows over dll.ini beside the program and
// ProgramCaptureDevices(), and the teaching tools.
StationServices ProgramStationServices();

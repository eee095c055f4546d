#include "station/app/ProgramServices.h"

#include "tools/dialogs/CNoticeDlg.h"
#include "tools/editors/CQuestionDlg.h"
#include "tools/editors/CSyncTextDlg.h"
#include "tools/score/CScoreDlg.h"

StationServices ProgramStationServices() {
    StationServices services = DefaultStationServices();
    services.score = std::make_unique<CScoreDlg>();
    services.question = std::make_unique<CQuestionDlg>();
    services.syncText = std::make_unique<CSyncTextDlg>();
    // Without a parent (the controller owns it); shown over the active window.
    services.makeNotice = [] { return std::make_unique<CNoticeDlg>(); };
    return services;
}

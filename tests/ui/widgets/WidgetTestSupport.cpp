/*
 * Implements the widget-test helpers: a Recorder whose message target logs every message it is
 * sent and then answers through the optional function, plus the artifacts folder where widget
 * screenshots are saved as PNG files.
 */
#include "WidgetTestSupport.h"

#include <QPixmap>
#include <cstdlib>
#include <filesystem>

namespace widgettest {

Recorder::Recorder(std::function<LRESULT(UINT, WPARAM, LPARAM)> answer)
    : answer_(std::move(answer)), target_([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
          messages.push_back({m, w, l});
          return answer_ ? answer_(m, w, l) : 0;
      }) {}

std::vector<UINT> Recorder::Ids() const {
    std::vector<UINT> ids;
    for (const auto& m : messages) ids.push_back(m.msg);
    return ids;
}

std::string ArtifactsFolder() {
    const char* build = std::getenv("LX_BUILD_DIR");
    // Without LX_BUILD_DIR the folder is "./artifacts" under the working directory.
    std::string folder = std::string(build != nullptr ? build : ".") + "/artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

bool SaveShot(QWidget& widget, const std::string& name) {
    return widget.grab().save(QString::fromStdString(ArtifactsFolder() + "/" + name + ".png"));
}

}  // namespace widgettest

/*
 * Builds the program folder that every setup test runs in, along with small file helpers. SetUp
 * points the program folder at the temporary directory and writes dll.ini and language.ini with
 * CRLF line ends. It creates two skin folders, each with a flat-coloured 120x84 bitmap preview and
 * a skin.ini, and puts a stray file beside them. It then fills context_ with both ini paths and
 * installs the fake mixer system, and TearDown undoes those hooks in reverse order. ReadFile and
 * ChangedLines let tests compare a settings file before and after a save.
 */
#include "SetupFixture.h"

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/mixer/CMixer.h"
#include "platform/base/Module.h"

namespace setuptest {

// Reads in binary mode, so the CRLF bytes come back unchanged and byte-for-byte comparisons of
// dll.ini are exact.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Compares lines as sets, ignoring order and repeats, so a moved or duplicated line is not
// reported. For example, an added "CollectDir=/srv/collect" and nothing else gives
// {"+CollectDir=/srv/collect"}.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // A trailing carriage return is stripped, so a line written with CRLF equals the same
            // line written with LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    };
    const auto a = lines(before), b = lines(after);
    std::vector<std::string> changed;
    for (const auto& l : a) {
        if (std::find(b.begin(), b.end(), l) == b.end()) changed.push_back("-" + l);
    }
    for (const auto& l : b) {
        if (std::find(a.begin(), a.end(), l) == a.end()) changed.push_back("+" + l);
    }
    return changed;
}

// Falls back to ./artifacts when LX_BUILD_DIR is unset.
std::string ArtifactsFolder() {
    const char* build = std::getenv("LX_BUILD_DIR");
    std::string folder = std::string(build != nullptr ? build : ".") + "/artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

void SetupFixture::SetUp() {
    OverrideProgramFolder(folder_.Str());
    WriteFile(Dll(),
              "[Setting]\r\nSkin=default\r\nSysEnter=Secret\r\nTempDir=c:\\temp\\voxlore\r\nStudentOpenDir=d:\\lessons\r\n"
              "PlayRate=2\r\nExamMode=1\r\nPopupScoreAuto=1\r\nPopupStuScore=0\r\nbSyncTextPreview=1\r\n"
              "[Audio]\r\nnAudioFormat=3\r\n");
    WriteFile(Lang(),
              "[Language]\r\nDefault=English\r\nVersionNum=2\r\nVersion0=English\r\nVersion1=Deutsch\r\n"
              "English=English\r\nDeutsch=Deutsch\r\n[English]\r\nCurrentSchoolCompanyName=North School\r\n"
              "[Deutsch]\r\nCurrentSchoolCompanyName=Nordschule\r\nOperate=Bedienung\r\n");
    // The two skins get different fill colours, so a preview check can tell which bitmap was
    // loaded.
    for (const auto& [skin, colour] : {std::pair{"default", QColor(40, 90, 160)}, std::pair{"blue", QColor(0, 0, 200)}}) {
        const std::string dir = folder_.Str() + "skins/" + skin;
        std::filesystem::create_directories(dir);
        QImage preview(120, 84, QImage::Format_RGB888);
        preview.fill(colour);
        preview.save(QString::fromStdString(dir + "/normal.bmp"), "BMP");
        WriteFile(dir + "/skin.ini", "[Color]\r\nWaveform=0 255 0\r\n");
    }
    // A plain file inside skins/, so the skin list must take only folders.
    WriteFile(folder_.Str() + "skins/readme.txt", "not a skin\n");
    context_.dllIni = Dll();
    context_.languageIni = Lang();
    // Installed last and removed first in TearDown, so no page sees real sound cards.
    CMixer::SetSystem(&mixers_);
}

void SetupFixture::TearDown() {
    CMixer::SetSystem(nullptr);
    OverrideProgramFolder("");
}

}  // namespace setuptest

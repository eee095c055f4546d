/*
 * Appends failure rows to a dated CSV log and formats the file name and date column from a local
 * time; LocalNow supplies the std::tm that both formatters take.
 */
#include "tools/filetransfer/CsvLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ft {

bool WriteCsvLog(WStringView name, WStringView state, WStringView date, WStringView mediaFile,
                 const std::string& csvPath) {
    if (name.empty() && state.empty() && date.empty() && mediaFile.empty() && csvPath.empty()) return true;
    std::error_code ec;
    // Checked before opening, because opening in append mode creates the file; only a file that
    // did not exist yet gets the header row.
    bool existed = std::filesystem::exists(csvPath, ec);
    // Binary mode writes the CR LF line ends byte for byte.
    std::ofstream out(csvPath, std::ios::binary | std::ios::app);
    if (!out) return false;
    if (!existed) out << "Student Name,State,MediaFile,Date\r\n";
    out << ToUtf8(name) << ',' << ToUtf8(state) << ',' << ToUtf8(mediaFile) << ',' << ToUtf8(date) << "\r\n";
    return static_cast<bool>(out.flush());
}

std::string CsvFileName(const std::tm& t) {
    char text[64];
    // std::tm counts years from 1900 and months from 0, hence the two offsets.
    std::snprintf(text, sizeof text, "%4d.%02d.%02d.csv", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

WString CsvDate(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%4d/%02d/%02d   %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return FromUtf8(text);
}

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

}  // namespace ft

// The collection's failure log: a CSV file of 8-bit text (UTF-8 here) with
// CR LF line ends; a new file starts with "Student Name,State,MediaFile,Date".
#pragma once
#include <ctime>
#include <string>

#include "platform/base/Text.h"

namespace ft {

// Appends one row; nothing when all five arguments are empty. False when
// the file cannot be written.
bool WriteCsvLog(WStringView name, WStringView state, WStringView date, WStringView mediaFile,
                 const std::string& csvPath);
// "%4d.%02d.%02d.csv" and "%4d/%02d/%02d   %02d:%02d:%02d" of a local time.
std::string CsvFileName(const std::tm& local);
WString CsvDate(const std::tm& local);
std::tm LocalNow();

}  // namespace ft

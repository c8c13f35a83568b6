#pragma once
// The order log: one file per client and day, <program folder>/<client>/Log/YYYYMMDD.log, one
// coded record per line.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// "YYYY-MM-DD HH:NN:SS", the first field of every record.
std::string FormatLogTime(const std::tm& t);

// The day's file of the client under exeDir (for the day of `now`).
std::string OrderLogPath(const std::string& exeDir, int clientNo, const std::tm& now);

// Appends one record as a coded line ending CR LF, creating missing folders and the day's file;
// a new file's first line starts with the client number and "#13#10" (six characters, not a line
// break). The file is flushed and closed at once. On failure returns false with `error` set;
// never throws.
bool AppendOrderLog(const std::string& exeDir, int clientNo, std::string_view record,
                    const std::array<uint8_t, 3>& mask, const std::tm& now, std::string& error);

/*
 * Appends one coded record to a daily text file kept for each client. AppendOrderLog gets the path
 * from OrderLogPath, creates the folders, opens the file, then codes, writes, flushes and closes
 * in that order. No state is kept between calls, so each call finds out afresh whether the day's
 * file exists.
 */
#include "order_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "log_coding.h"

namespace fs = std::filesystem;

std::string FormatLogTime(const std::tm& t) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string OrderLogPath(const std::string& exeDir, int clientNo, const std::tm& now) {
    char day[40];
    // tm_year counts from 1900 and tm_mon from 0, so tm_year 124, tm_mon 0 and tm_mday 5 give
    // 20240105.
    std::snprintf(day, sizeof day, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    std::string dir = exeDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + std::to_string(clientNo) + "/Log/" + day + ".log";
}

bool AppendOrderLog(const std::string& exeDir, int clientNo, std::string_view record,
                    const std::array<uint8_t, 3>& mask, const std::tm& now, std::string& error) {
    try {
        const std::string path = OrderLogPath(exeDir, clientNo, now);
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (ec) {
            error = "cannot create the folder of " + path + ": " + ec.message();
            return false;
        }

        // Exclusive creation tells whether this record starts the day's file.
        bool created = true;
        // Mode x makes fopen fail with EEXIST when the file is there, so testing and creating are
        // one step and two writers cannot both add the owner prefix.
        std::FILE* f = std::fopen(path.c_str(), "wbx");
        if (!f && errno == EEXIST) {
            created = false;
            f = std::fopen(path.c_str(), "ab");
        }
        if (!f) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }

        std::string plain;
        // For client 12 the text to be coded is 12#13#10 followed directly by the record.
        if (created) plain = std::to_string(clientNo) + "#13#10";
        plain += record;
        const std::string line = EncodeMaskedHex(plain, mask) + "\r\n";

        int writeErrno = 0;
        bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fflush(f) == 0;
        // errno is saved before fclose, which may change it.
        if (!ok) writeErrno = errno;
        if (std::fclose(f) != 0 && ok) {
            ok = false;
            writeErrno = errno;
        }
        if (!ok) {
            error = "cannot write " + path + ": " + std::strerror(writeErrno);
            // A day's file left empty would lose the owner line of its first record.
            if (created) fs::remove(path, ec);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("cannot write the order log: ") + e.what();
        return false;
    }
}

/*
 * Gives each object its own copy of a folder tree under the system's temporary directory and
 * deletes it at the end. Names passed in are relative to that copy. Failures to create, copy or
 * write are reported as test failures, while reading and removing stay quiet.
 */
#include "support/program_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ini_file.h"
#include "support/example_settings.h"

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder(const std::string& from) {
    std::string pattern = (fs::temp_directory_path() / "kestrion-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a temporary folder";
        // path_ stays empty, which tells the destructor that there is nothing to delete.
        return;
    }
    path_ = pattern + "/";
    std::error_code ec;
    fs::copy(from.empty() ? ExamplesDir() : from, path_, fs::copy_options::recursive, ec);
    if (ec) ADD_FAILURE() << "cannot copy the program folder: " << ec.message();
}

ProgramFolder::~ProgramFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ProgramFolder::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here as well, since the stream is then already in
    // a failed state.
    if (!out) ADD_FAILURE() << "cannot write " << file(name);
}

std::string ProgramFolder::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    // A missing file gives an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

void ProgramFolder::setIniValue(std::string_view name, std::string_view section,
                                std::string_view key, std::string_view value) const {
    IniFile ini(file(name));
    std::string error;
    if (!ini.WriteString(section, key, value, &error)) ADD_FAILURE() << error;
}

void ProgramFolder::remove(std::string_view name) const {
    std::error_code ec;
    // Removing a file that does not exist is not an error.
    fs::remove(file(name), ec);
}

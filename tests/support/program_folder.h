#pragma once
// A temporary program folder: a copy of examples/, removed again with the object. Tests change
// its files without touching the shipped ones.
#include <string>
#include <string_view>

class ProgramFolder {
public:
    // A copy of the folder at `from` (examples/ when empty).
    explicit ProgramFolder(const std::string& from = {});
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // The folder, with a trailing '/'.
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + std::string(name); }

    // Replaces the file's content with `bytes`.
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;
    // Sets one ini value of a file of the folder (GBK section, key and value).
    void setIniValue(std::string_view name, std::string_view section, std::string_view key,
                     std::string_view value) const;
    void remove(std::string_view name) const;

private:
    std::string path_;
};

#pragma once
// Ini files of GBK bytes: [section] lines followed by key=value lines.
//
// Section and key names are matched without regard to case (ASCII letters only; the bytes of
// double-byte GBK characters are compared as they stand). Names and values are trimmed; values
// are not unquoted. Lines that are neither a section header nor a key (comments, blank lines,
// anything else) and the order of all lines are kept when the file is written back; lines are
// read with LF or CRLF endings and written with CRLF. Where a name occurs twice, reads see the
// first occurrence.
//
// Saving writes "<path>.tmp" in the same folder, flushes it to disk and renames it over the file,
// so the file is always either the old or the new content.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// False with "<path>: cannot open: <why>" or "<path>: not a file" when `path` is not a file
// that exists: for the settings a program cannot start without.
bool CheckRequiredFile(const std::string& path, std::string& error);

class IniFile {
public:
    // Loads the file when it exists; a missing or unreadable file gives an empty ini.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Reads the file again, dropping unsaved changes. A missing file is an empty ini and
    // returns true; a file that cannot be read returns false, sets `error` and leaves the ini
    // empty.
    bool load(std::string* error = nullptr);
    // The outcome of the last load (the constructor's or load()'s): false with the reason in
    // `error` when the file could not be read.
    bool loaded(std::string* error = nullptr) const;
    // Writes the content through a temporary file and a rename. On failure the old file is
    // left as it was, and `error` names the path.
    bool save(std::string* error = nullptr) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // Decimal with an optional sign; `def` for an empty, non-numeric or out-of-range value.
    int ReadInteger(std::string_view section, std::string_view key, int def = 0) const;
    // An integer value: 0 is false, any other number true; `def` for anything else.
    bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Key names of the section in file order, each once, spelled as in the file.
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

    // Change the value and save at once. False when the name or value is refused (see
    // SetString) or the save fails.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                     std::string* error = nullptr);
    bool WriteInteger(std::string_view section, std::string_view key, int value,
                      std::string* error = nullptr);
    bool WriteBool(std::string_view section, std::string_view key, bool value,
                   std::string* error = nullptr);

    // Change memory only; save() writes. SetString refuses (returns false, changes nothing)
    // names or values that would read back as other lines: a CR or LF anywhere, an empty key,
    // a key holding '=' or starting with '[', ';' or '#', a section name holding ']', a section
    // or key name ending in the lead byte of a double-byte character.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

private:
    bool read(std::string& error);

    struct Line {
        std::string text;   // the line as read (without its line ending)
        std::string key;    // key lines: the key as spelled, trimmed
        std::string value;  // key lines: the value, trimmed
        bool isKey = false;
        bool modified = false;  // written back as key=value instead of text
    };
    struct Section {
        std::string header;  // the header line as read or written
        std::string name;    // trimmed name as spelled
        std::vector<Line> lines;
        std::unordered_map<std::string, size_t> keys;  // folded key -> first line holding it
        void reindex();
    };

    const Section* findSection(std::string_view section) const;
    Section* findSection(std::string_view section);
    const Line* findKey(std::string_view section, std::string_view key) const;
    void reindexSections();
    void parse(std::string_view content);
    std::string serialize() const;

    std::string path_;
    std::string loadError_;       // of the last load; empty when it succeeded
    std::vector<Line> preamble_;  // lines before the first section header
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_;  // folded name -> first section
};

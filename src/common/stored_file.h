#pragma once
// The files the programs keep (ini files, stored lists): read whole, and written whole through
// "<path>.tmp" in the same folder, flushed to disk and renamed over the file, so that a crash or
// a failed write leaves the old content or the new, never part of it.
#include <string>
#include <string_view>
#include <vector>

// Reads the whole file into `content`. A missing file is empty content and returns true; a file
// that cannot be read returns false with "<path>: cannot open: <why>" or "<path>: cannot read:
// <why>" in `error`, and `content` empty.
bool ReadStoredFile(const std::string& path, std::string& content, std::string* error = nullptr);

// Writes `content` through the temporary file and the rename; the file keeps its permissions. On
// failure the old file is left as it was, the temporary file is removed, and `error` names the
// path ("<path>: cannot save: <step>: <why>").
bool SaveStoredFile(const std::string& path, std::string_view content,
                    std::string* error = nullptr);

// The lines of a stored list, without their ends (CR LF or LF); text after the last line end is
// a line too, and an empty content has none.
std::vector<std::string> StoredLines(std::string_view content);

// A stored list of rows, one line each: Row::FromLine(line) reads a row, row.Line() writes it.
// Loading clears `rows` first; a missing file gives none.
template <typename Row>
bool LoadStoredRows(const std::string& path, std::vector<Row>& rows, std::string* error) {
    rows.clear();
    std::string content;
    if (!ReadStoredFile(path, content, error)) return false;
    for (const std::string& line : StoredLines(content)) rows.push_back(Row::FromLine(line));
    return true;
}
// Writes the rows, each ended by CR LF, through the temporary file and the rename.
template <typename Row>
bool SaveStoredRows(const std::string& path, const std::vector<Row>& rows, std::string* error) {
    std::string content;
    for (const Row& row : rows) content += row.Line() + "\r\n";
    return SaveStoredFile(path, content, error);
}

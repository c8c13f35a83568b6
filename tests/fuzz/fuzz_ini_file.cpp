// The ini reader on arbitrary files, then writes, a save and a re-read that must give the same
// values; and the protocol settings read from the same files.
//
// Input: the file's content up to the first two zero bytes; after them, zero-separated writes:
// "D", section, key (DeleteKey); "E", section (EraseSection); otherwise section, key, value
// (SetString).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"
#include "common/protocol_settings.h"
#include "fuzz/fuzz_support.h"

namespace {

// One file per process, in memory where the machine has it (the saves flush to disk); removed
// after each input, since libFuzzer may end the process without running exit handlers.
std::string IniPath() {
    static const std::string path = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    std::string("/kes_fuzz_") + std::to_string(getpid()) + ".ini";
    return path;
}

void WriteFile(const std::string& path, std::string_view content) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, content.data(), content.size()) == ssize_t(content.size()));
    close(fd);
}

std::string ReadFile(const std::string& path) {
    std::string content;
    const int fd = open(path.c_str(), O_RDONLY);
    FUZZ_CHECK(fd >= 0);
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) content.append(buf, size_t(n));
    close(fd);
    return content;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Names of the sections a file may hold: what follows '[' up to the first ']' that is not the
// trail byte of a double-byte character.
std::vector<std::string> SectionNames(std::string_view content) {
    std::vector<std::string> names{""};
    while (!content.empty()) {
        const size_t lf = content.find('\n');
        const std::string_view t = Trim(content.substr(0, lf));
        content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
        if (t.empty() || t.front() != '[') continue;
        for (size_t i = 1; i < t.size();) {
            if (IsGbkLeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size()) {
                i += 2;
            } else if (t[i] == ']') {
                names.emplace_back(Trim(t.substr(1, i - 1)));
                break;
            } else {
                ++i;
            }
        }
    }
    return names;
}

// Everything the readers give for the named sections.
std::vector<std::string> Snapshot(const IniFile& ini, const std::vector<std::string>& sections) {
    std::vector<std::string> out;
    for (const std::string& section : sections) {
        out.push_back(ini.SectionExists(section) ? "+" + section : "-" + section);
        const std::vector<std::string> keys = ini.ReadSection(section);
        const auto values = ini.ReadSectionValues(section);
        FUZZ_CHECK(keys.size() == values.size());
        if (!keys.empty()) FUZZ_CHECK(ini.SectionExists(section));
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string& key = keys[i];
            FUZZ_CHECK(values[i].first == key);
            FUZZ_CHECK(ini.ValueExists(section, key));
            const std::string value = ini.ReadString(section, key, "\x01");
            FUZZ_CHECK(value == values[i].second);
            // Names are matched without regard to ASCII case.
            FUZZ_CHECK(ini.ReadString(UpperCaseAscii(section), UpperCaseAscii(key)) == value);
            const int n = ini.ReadInteger(section, key, -7);
            const bool b = ini.ReadBool(section, key, false);
            if (b != ini.ReadBool(section, key, true)) FUZZ_CHECK(n == -7);
            out.push_back(key + "=" + value + "|" + std::to_string(n) + (b ? "1" : "0"));
        }
    }
    return out;
}

struct Write {
    char kind;  // 'D' DeleteKey, 'E' EraseSection, 'S' SetString
    std::string section, key, value;
};

std::vector<Write> Writes(std::string_view s) {
    std::vector<std::string> tokens;
    while (!s.empty()) {
        const size_t z = s.find('\0');
        tokens.emplace_back(s.substr(0, z));
        s.remove_prefix(z == std::string_view::npos ? s.size() : z + 1);
    }
    std::vector<Write> out;
    for (size_t i = 0; i < tokens.size();) {
        auto arg = [&](size_t k) { return i + k < tokens.size() ? tokens[i + k] : std::string(); };
        if (tokens[i] == "D") {
            out.push_back({'D', arg(1), arg(2), {}});
            i += 3;
        } else if (tokens[i] == "E") {
            out.push_back({'E', arg(1), {}, {}});
            i += 2;
        } else {
            out.push_back({'S', arg(0), arg(1), arg(2)});
            i += 3;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(std::string_view("\0\0", 2));
    const std::string_view content = input.substr(0, split);
    const std::vector<Write> writes =
        Writes(split == std::string_view::npos ? std::string_view() : input.substr(split + 2));
    const std::string path = IniPath();
    WriteFile(path, content);

    std::vector<std::string> sections = SectionNames(content);
    for (const Write& w : writes) sections.push_back(w.section);

    // Settings are read only when every value is valid.
    ProtocolSettings settings;
    std::string error;
    if (LoadProtocolSettings(path, settings, error)) {
        for (uint8_t c : settings.bodyKey) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
        for (size_t i = 0; i < 256; ++i)
            FUZZ_CHECK(settings.substTable[settings.substTable[i]] == i);
        FUZZ_CHECK(settings.scrambleAddend >= 100000 && settings.scrambleAddend <= 999999);
        FUZZ_CHECK(settings.scrambleIncrement <= 65535);
        FUZZ_CHECK(settings.scrambleFailMarker.size() == 27);
    } else {
        FUZZ_CHECK(error.find(path) != std::string::npos);
    }

    // An unchanged file saves, reads back the same, and saves again to the same bytes.
    IniFile ini(path);
    const std::vector<std::string> before = Snapshot(ini, sections);
    FUZZ_CHECK(ini.save(&error));
    const std::string saved = ReadFile(path);
    {
        IniFile reread(path);
        FUZZ_CHECK(Snapshot(reread, sections) == before);
        FUZZ_CHECK(reread.save(&error));
        FUZZ_CHECK(ReadFile(path) == saved);
    }

    // Each write is seen at once, and the saved file reads back as the ini in memory.
    for (const Write& w : writes) {
        if (w.kind == 'D') {
            ini.DeleteKey(w.section, w.key);
            FUZZ_CHECK(!ini.ValueExists(w.section, w.key));
        } else if (w.kind == 'E') {
            ini.EraseSection(w.section);
            FUZZ_CHECK(!ini.SectionExists(w.section));
        } else if (ini.SetString(w.section, w.key, w.value)) {
            FUZZ_CHECK(ini.SectionExists(w.section));
            FUZZ_CHECK(ini.ReadString(w.section, w.key, "\x01") == Trim(w.value));
        }
    }
    const std::vector<std::string> written = Snapshot(ini, sections);
    FUZZ_CHECK(ini.save(&error));
    IniFile reread(path);
    FUZZ_CHECK(Snapshot(reread, sections) == written);
    unlink(path.c_str());
    return 0;
}

#include "ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "gbk.h"
#include "stored_file.h"

namespace {

// CR counts as blank but LF does not. SetString trims before it looks for line breaks, so a value
// ending in a lone CR loses it, while one ending in CRLF is refused.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a view into the caller's bytes. Going byte by byte from the back is sound for GBK, whose
// trail bytes start at 0x40, above the blanks tested here.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Position of the single-byte character `ch` in `s`, skipping double-byte GBK characters
// (whose trail byte may equal ']' or a letter).
size_t findByte(std::string_view s, char ch, size_t from = 0) {
    // `from` must be the start of a character, or lead and trail bytes are paired wrongly from
    // there on.
    for (size_t i = from; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A lead byte that is the last byte has no trail to skip, so it is handled as a single
        // byte and the scan ends.
        if (IsGbkLeadByte(c) && i + 1 < s.size()) {
            i += 2;
        } else if (s[i] == ch) {
            return i;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// Trimmed name with ASCII letters folded to lower case; double-byte characters stay as they are.
std::string foldName(std::string_view name) {
    name = trim(name);
    std::string out(name);
    for (size_t i = 0; i < out.size();) {
        const auto c = static_cast<unsigned char>(out[i]);
        // A trail byte can have the value of 'A' to 'Z'; folding it would turn one double-byte
        // character into another and let different names match.
        if (IsGbkLeadByte(c) && i + 1 < out.size()) {
            i += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
        ++i;
    }
    return out;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// True when s ends in a lead byte without its trail byte: written before the ']' of a header or
// the '=' of a key line, that lead byte would take the ']' or '=' as its trail.
bool endsInLeadByte(std::string_view s) {
    // A lead byte counts as two even at the end, so the sum overshoots the size by one when the
    // trail is absent: "A" plus a lead byte gives 1 + 2 = 3 for 2 bytes, while a complete pair
    // gives 2 for 2.
    size_t i = 0;
    while (i < s.size()) i += IsGbkLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    return i > s.size();
}

// Decimal integer with an optional sign, the whole text and nothing else.
bool parseInt(std::string_view s, int& out) {
    s = trim(s);
    // from_chars accepts a minus but no plus, so the plus is taken off here. "+-5" must then be
    // refused by hand, or it would read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed: 2147483648 sets ec for overflow, while "12a" parses as 12 with `end`
    // stopping at the 'a'. `out` keeps its old value on failure.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace

// emplace leaves an existing entry alone, so the first of several equal keys wins. Needed after
// lines are removed, because the positions behind them shift.
void IniFile::Section::reindex() {
    keys.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey) keys.emplace(foldName(lines[i].key), i);
}

bool CheckRequiredFile(const std::string& path, std::string& error) {
    // stat follows symbolic links, so a link to a regular file passes and a dangling one is
    // reported as missing.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a file";
        return false;
    }
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    // A constructor has no result to return, so a read failure stays in loadError_ until loaded()
    // is asked.
    load(nullptr);
}

bool IniFile::load(std::string* error) {
    loadError_.clear();
    const bool ok = read(loadError_);
    if (!ok && error) *error = loadError_;
    return ok;
}

bool IniFile::loaded(std::string* error) const {
    if (!loadError_.empty() && error) *error = loadError_;
    return loadError_.empty();
}

bool IniFile::read(std::string& error) {
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();

    std::string content;
    if (!ReadStoredFile(path_, content, &error)) return false;
    parse(content);
    return true;
}

void IniFile::parse(std::string_view content) {
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t eol = content.find('\n', pos);
        // The last line may lack its LF. Content that does end in LF yields no extra empty line,
        // because pos then equals the size and the loop stops.
        if (eol == std::string_view::npos) eol = content.size();
        std::string_view raw = content.substr(pos, eol - pos);
        pos = eol + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        const std::string_view t = trim(raw);
        // A '[' line without a closing ']' falls through and is kept as an ordinary line, which
        // may even count as a key line if it holds '='.
        if (!t.empty() && t.front() == '[') {
            const size_t close = findByte(t, ']', 1);
            if (close != std::string_view::npos) {
                Section s;
                // The raw line is kept as the header, so indentation and any text after the ']'
                // survive a save.
                s.header = std::string(raw);
                s.name = std::string(trim(t.substr(1, close - 1)));
                // Must come before push_back, while the size is still the new section's position.
                // For a repeated name the first entry stays, so the later section is written back
                // but lookups do not reach it.
                sectionIndex_.emplace(foldName(s.name), sections_.size());
                sections_.push_back(std::move(s));
                // push_back may move the whole vector, so the pointer is taken again after each
                // new section.
                current = &sections_.back();
                continue;
            }
        }
        Line line;
        line.text = std::string(raw);
        // Lines ahead of the first header have no section to belong to; even "a=1" there is kept
        // just as text.
        if (current && !t.empty() && t.front() != ';' && t.front() != '#') {
            // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c".
            const size_t eq = findByte(t, '=');
            if (eq != std::string_view::npos) {
                const std::string_view key = trim(t.substr(0, eq));
                if (!key.empty()) {
                    line.isKey = true;
                    line.key = std::string(key);
                    line.value = std::string(trim(t.substr(eq + 1)));
                    // The size before the push below is the position this line will take. A
                    // repeated key does not replace the first entry.
                    current->keys.emplace(foldName(key), current->lines.size());
                }
            }
        }
        (current ? current->lines : preamble_).push_back(std::move(line));
    }
}

std::string IniFile::serialize() const {
    std::string out;
    auto put = [&out](const Line& l) {
        // A changed line loses its old spacing: "Key = 1" set to 2 is written as "Key=2".
        // Unchanged lines go out as they were read.
        if (l.modified) {
            out += l.key;
            out += '=';
            out += l.value;
        } else {
            out += l.text;
        }
        out += "\r\n";
    };
    for (const Line& l : preamble_) put(l);
    for (const Section& s : sections_) {
        out += s.header;
        out += "\r\n";
        for (const Line& l : s.lines) put(l);
    }
    return out;
}

bool IniFile::save(std::string* error) const {
    return SaveStoredFile(path_, serialize(), error);
}

const IniFile::Section* IniFile::findSection(std::string_view section) const {
    // The result points into sections_ and becomes invalid once a section is added or removed.
    const auto it = sectionIndex_.find(foldName(section));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section* IniFile::findSection(std::string_view section) {
    // The cast is sound because this overload runs on a non-const object; the lookup itself lives
    // just in the const version.
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

const IniFile::Line* IniFile::findKey(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return nullptr;
    const auto it = s->keys.find(foldName(key));
    return it == s->keys.end() ? nullptr : &s->lines[it->second];
}

// Run in file order so that the first of several equal names gets the entry, as in parse.
void IniFile::reindexSections() {
    sectionIndex_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.emplace(foldName(sections_[i].name), i);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    const Line* l = findKey(section, key);
    // The default stands in for an absent key alone; a key with nothing after '=' gives an empty
    // string.
    return l ? l->value : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const Line* l = findKey(section, key);
    int v = 0;
    return l && parseInt(l->value, v) ? v : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    const Line* l = findKey(section, key);
    int v = 0;
    // "-1" and "2" are true, while "true" or "yes" is not a number and gives `def`.
    return l && parseInt(l->value, v) ? v != 0 : def;
}

bool IniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = findSection(section);
    if (!s) return out;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        // The index names the first line of each key, so comparing it with i drops repeats: "A=1"
        // then "a=2" lists just "A". at() finds an entry because parse, SetString and reindex
        // index each key line.
        if (l.isKey && s->keys.at(foldName(l.key)) == i) out.push_back(l.key);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = findSection(section);
    if (!s) return out;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        // The same first-occurrence test as in ReadSection, so each value listed is the one
        // ReadString returns.
        if (l.isKey && s->keys.at(foldName(l.key)) == i) out.emplace_back(l.key, l.value);
    }
    return out;
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    // Trimming comes before the checks, so " ;x" is refused as a key starting with ';', and the
    // stored text equals what parse would read back.
    section = trim(section);
    key = trim(key);
    value = trim(value);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (findByte(section, ']') != std::string_view::npos) return false;
    if (endsInLeadByte(section) || endsInLeadByte(key)) return false;
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';' || key.front() == '#')
        return false;

    Section* s = findSection(section);
    if (!s) {
        Section ns;
        ns.name = std::string(section);
        ns.header = "[" + ns.name + "]";
        // Indexed before the push, as in parse, so the size is the new section's position.
        sectionIndex_.emplace(foldName(ns.name), sections_.size());
        sections_.push_back(std::move(ns));
        s = &sections_.back();
    }
    std::string folded = foldName(key);
    const auto it = s->keys.find(folded);
    if (it != s->keys.end()) {
        Line& l = s->lines[it->second];
        // Setting an equal value leaves the line unmodified, so its original spacing is kept on
        // save.
        if (l.value != value) {
            l.value = std::string(value);
            l.modified = true;
        }
        return true;
    }
    // After the last key line, so blank lines and comments that close the section stay after it.
    // Only non-key lines move, so the key index stays valid.
    size_t pos = s->lines.size();
    while (pos > 0 && !s->lines[pos - 1].isKey) --pos;
    Line l;
    l.isKey = true;
    l.modified = true;
    l.key = std::string(key);
    l.value = std::string(value);
    // With "a=1", a blank line and a comment, pos goes from 3 down to 1 and the new key lands
    // right after "a=1". A section without keys gets it at 0, just below the header.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(l));
    s->keys.emplace(std::move(folded), pos);
    return true;
}

// When the save fails the new value stays in memory, so a later save will write it. The file is
// rewritten even if the value was equal.
bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value,
                          std::string* error) {
    if (!SetString(section, key, value)) {
        if (error)
            *error = path_ + ": refused to write [" + std::string(section) + "] " +
                     std::string(key) + ": invalid name or value";
        return false;
    }
    return save(error);
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value,
                           std::string* error) {
    return WriteString(section, key, std::to_string(value), error);
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value,
                        std::string* error) {
    // Written as numbers because ReadBool parses an integer and would answer "true" with its
    // default.
    return WriteString(section, key, value ? "1" : "0", error);
}

void IniFile::EraseSection(std::string_view section) {
    const std::string folded = foldName(section);
    // Removes each section of that name; taking just the first would make a later duplicate
    // visible to reads. The comments inside go with it.
    std::erase_if(sections_, [&](const Section& s) { return foldName(s.name) == folded; });
    reindexSections();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::string fs = foldName(section);
    const std::string fk = foldName(key);
    for (Section& s : sections_) {
        if (foldName(s.name) != fs || !s.keys.contains(fk)) continue;
        // Each repeat of the key goes, in each section of the name, so no hidden older value comes
        // to light.
        std::erase_if(s.lines, [&](const Line& l) { return l.isKey && foldName(l.key) == fk; });
        s.reindex();
    }
}

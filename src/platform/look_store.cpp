/*
 * Keeps a tree of keys in a flat ini file by using each key's whole path as a section name. Values
 * are read and written through the ini object, while a separate list of folded section names
 * answers which keys exist and which lie below another. Writes and deletions must keep both in
 * step. Each change is saved at once unless a batch is open, in which case the outermost EndWrites
 * saves them together.
 */
#include "look_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <fstream>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/new_function.h"

namespace {

// The key without '\' at either end, as it is written.
std::string TrimKey(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return std::string(key);
}

bool Refuse(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

std::string FoldLookKey(std::string_view key) {
    return UpperCaseAscii(TrimKey(key));
}

// Both arguments must be folded already. The character after the prefix has to be a separator, so
// for the key "A\B" the path "A\B\C" matches but "A\BC" does not. An empty key matches only an
// empty path, not the whole tree.
bool LookKeyAtOrBelow(const std::string& folded, const std::string& key) {
    if (folded.size() < key.size() || folded.compare(0, key.size(), key) != 0) return false;
    return folded.size() == key.size() || folded[key.size()] == '\\';
}

const std::string& LookRoot() {
    static const std::string root = G("Tarnvik电子有限公司\\Corvantis\\");
    return root;
}

// ---- IniLookStore ----

IniLookStore::IniLookStore(std::string path)
    : path_(std::move(path)), ini_(std::make_unique<IniFile>(path_)) {
    // Needs path_ set, and fills the list that KeyExists and DeleteTree rely on.
    indexSections();
}

IniLookStore::~IniLookStore() = default;

const std::string& IniLookStore::path() const {
    return path_;
}

// IniFile does not list its sections: they are read from the file's header lines.
void IniLookStore::indexSections() {
    sections_.clear();
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = TrimStr(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
            sections_.push_back(FoldLookKey(TrimStr(std::string_view(t).substr(1, t.size() - 2))));
    }
}

bool IniLookStore::KeyExists(std::string_view key) const {
    const std::string k = FoldLookKey(key);
    for (const std::string& s : sections_)
        if (LookKeyAtOrBelow(s, k)) return true;
    return false;
}

std::optional<std::string> IniLookStore::ReadValue(std::string_view key,
                                                   std::string_view name) const {
    const std::string k = TrimKey(key);
    if (!ini_->ValueExists(k, name)) return std::nullopt;
    return ini_->ReadString(k, name);
}

bool IniLookStore::WriteValue(std::string_view key, std::string_view name, std::string_view value,
                              std::string* error) {
    // The folded form serves the emptiness check and the section list; the ini file gets the
    // trimmed key with its case kept.
    const std::string k = FoldLookKey(key);
    if (k.empty() || name.empty()) return Refuse(error, "look store: empty key or value name");
    const QString folder = QFileInfo(QString::fromLocal8Bit(path_.c_str())).absolutePath();
    if (!QDir().mkpath(folder))
        return Refuse(error, "look store: cannot create the folder " + folder.toStdString());
    if (!ini_->SetString(TrimKey(key), name, value))
        return Refuse(error, "look store: the key or value cannot be stored in " + path_);
    // Inside a batch the value stays in memory, so success here does not yet mean it is on disk.
    if (writesDepth_ > 0)
        unsaved_ = true;
    else if (!ini_->save(error))
        return false;
    // The list holds each newly written key once, however many values it gets.
    bool known = false;
    for (const std::string& s : sections_) known = known || s == k;
    if (!known) sections_.push_back(k);
    return true;
}

bool IniLookStore::DeleteTree(std::string_view key, std::string* error) {
    const std::string k = FoldLookKey(key);
    bool changed = false;
    // Erasing returns the next iterator, so the loop advances by itself only when a section is
    // kept.
    for (auto it = sections_.begin(); it != sections_.end();) {
        if (LookKeyAtOrBelow(*it, k)) {
            ini_->EraseSection(*it);
            it = sections_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed && writesDepth_ > 0) {
        unsaved_ = true;
        return true;
    }
    // When no section matched, nothing is saved and the result is true.
    return !changed || ini_->save(error);
}

void IniLookStore::BeginWrites() {
    ++writesDepth_;
}

bool IniLookStore::EndWrites(std::string* error) {
    // Batches nest: after two BeginWrites the first EndWrites only lowers the depth, and the
    // second saves. A surplus call cannot take the depth below zero.
    if (writesDepth_ > 0) --writesDepth_;
    if (writesDepth_ > 0 || !unsaved_) return true;
    unsaved_ = false;
    return ini_->save(error);
}

std::string DefaultLookStorePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (config + QStringLiteral("/Kestrion/looks.ini")).toLocal8Bit().toStdString();
}

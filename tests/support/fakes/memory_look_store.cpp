/*
 * Keeps a flat map from folded key path to values, so the tree exists only through path
 * comparison. Each access folds the key first, and value names are upper-cased, so writes and
 * lookups meet on the same spelling.
 */
#include "memory_look_store.h"

#include "common/new_function.h"

bool MemoryLookStore::KeyExists(std::string_view key) const {
    const std::string k = FoldLookKey(key);
    // A key also counts as present when only something below it was written, as parents get no
    // entry of their own.
    for (const auto& [path, values] : keys_)
        if (LookKeyAtOrBelow(path, k)) return true;
    return false;
}

std::optional<std::string> MemoryLookStore::ReadValue(std::string_view key,
                                                      std::string_view name) const {
    const auto it = keys_.find(FoldLookKey(key));
    if (it == keys_.end()) return std::nullopt;
    const auto v = it->second.find(UpperCaseAscii(name));
    if (v == it->second.end()) return std::nullopt;
    return v->second;
}

bool MemoryLookStore::WriteValue(std::string_view key, std::string_view name,
                                 std::string_view value, std::string* error) {
    const std::string k = FoldLookKey(key);
    // Refused before the map is touched, so a bad call leaves no empty key behind.
    if (k.empty() || name.empty()) {
        if (error) *error = "look store: empty key or value name";
        return false;
    }
    keys_[k][UpperCaseAscii(name)] = std::string(value);
    return true;
}

bool MemoryLookStore::DeleteTree(std::string_view key, std::string*) {
    const std::string k = FoldLookKey(key);
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (LookKeyAtOrBelow(it->first, k))
            it = keys_.erase(it);
        else
            ++it;
    }
    // Deleting a key that is not there succeeds too.
    return true;
}

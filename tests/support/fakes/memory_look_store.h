#pragma once
// The look store kept in memory: keys and value names compare as in the ini store, nothing is
// written to disk.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/look_store.h"

class MemoryLookStore : public LookStore {
public:
    bool KeyExists(std::string_view key) const override;
    std::optional<std::string> ReadValue(std::string_view key,
                                         std::string_view name) const override;
    bool WriteValue(std::string_view key, std::string_view name, std::string_view value,
                    std::string* error = nullptr) override;
    bool DeleteTree(std::string_view key, std::string* error = nullptr) override;

private:
    // Folded key path -> folded value name -> value.
    std::map<std::string, std::map<std::string, std::string>> keys_;
};

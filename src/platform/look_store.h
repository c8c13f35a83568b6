#pragma once
// The place where the main window keeps its list looks between runs: a tree of keys, each holding
// named text values, in the manner of the desktop registry under the current user. Key paths are
// GBK, separated by '\', compared without regard to ASCII case; the looks live under kLookRoot.
//
// IniLookStore keeps the tree in one GBK ini file in the user's configuration folder (one section
// per key, named by its whole path); tests keep it in memory.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile;

// "Tarnvik电子有限公司\Corvantis\" in GBK: the root of every key of the program's looks.
const std::string& LookRoot();

// The key as every store compares it: without '\' at either end, ASCII upper case.
std::string FoldLookKey(std::string_view key);
// True when the folded key `folded` is the folded key `key` or a key below it.
bool LookKeyAtOrBelow(const std::string& folded, const std::string& key);

class LookStore {
public:
    virtual ~LookStore() = default;

    // True when the key exists: it holds a value, or a key below it does.
    virtual bool KeyExists(std::string_view key) const = 0;
    // The value `name` of the key; nothing when the key or the value is absent.
    virtual std::optional<std::string> ReadValue(std::string_view key,
                                                 std::string_view name) const = 0;
    // Writes the value, creating the key. False when it could not be stored (`error` says why).
    virtual bool WriteValue(std::string_view key, std::string_view name, std::string_view value,
                            std::string* error = nullptr) = 0;
    // Removes the key, its values and every key below it.
    virtual bool DeleteTree(std::string_view key, std::string* error = nullptr) = 0;
    // Writes between BeginWrites() and EndWrites() may be kept and stored together at
    // EndWrites() (the close stores every list at once); false when that store failed.
    virtual void BeginWrites() {}
    virtual bool EndWrites(std::string* /*error*/ = nullptr) { return true; }
};

class IniLookStore : public LookStore {
public:
    // The file need not exist; its folder is created with the first write.
    explicit IniLookStore(std::string path);
    ~IniLookStore() override;

    const std::string& path() const;

    bool KeyExists(std::string_view key) const override;
    std::optional<std::string> ReadValue(std::string_view key,
                                         std::string_view name) const override;
    bool WriteValue(std::string_view key, std::string_view name, std::string_view value,
                    std::string* error = nullptr) override;
    bool DeleteTree(std::string_view key, std::string* error = nullptr) override;
    void BeginWrites() override;
    bool EndWrites(std::string* error = nullptr) override;

private:
    void indexSections();

    std::string path_;
    std::unique_ptr<IniFile> ini_;
    std::vector<std::string> sections_;  // folded key paths present in the file
    int writesDepth_ = 0;                // BeginWrites() calls not yet ended
    bool unsaved_ = false;               // a write of the open batch is not on disk yet
};

// The looks file of this user: $XDG_CONFIG_HOME/Kestrion/looks.ini (~/.config/Kestrion/looks.ini
// when the variable is unset).
std::string DefaultLookStorePath();

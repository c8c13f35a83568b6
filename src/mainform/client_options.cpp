/*
 * Keeps the client's options in memory and in step with an INI file, through one table that ties
 * each section and key to a member of NormalOptions. A load fills a fresh set of values from the
 * file and remembers its path, which every later write reopens, so loading comes first. Changes
 * then take one of two ways: the set calls write the file at once and touch memory only after the
 * save succeeded, while the stage and keep calls change memory at once and queue the text until
 * saveStaged writes the queue in one go. The ten quick codes and their types lie outside the table
 * and have their own read and write.
 */
#include "mainform/client_options.h"

#include "common/gbk.h"
#include "common/ini_file.h"

namespace {

using O = NormalOptions;

// An option's value as the file holds it: booleans as "1"/"0", numbers in decimal.
std::string TextOf(bool value) {
    return value ? "1" : "0";
}
std::string TextOf(int value) {
    return std::to_string(value);
}
// A string literal passed to TextOf would pick the bool overload, because pointer to bool is a
// standard conversion and ranks before building a std::string; pass a real std::string.
const std::string& TextOf(const std::string& value) {
    return value;
}

}  // namespace

// The names here are the very keys looked up in the file, so correcting a spelling such as
// "Heigth" would miss the stored value and fall back to the default. Names are UTF-8 and turned
// into GBK at each file access; sections are passed on unconverted, so they have to stay ASCII.
// The vector is built once and never changes, which lets find and the staged list hold pointers to
// its elements.
const std::vector<ClientOptions::Key>& ClientOptions::Keys() {
    static const std::vector<Key> keys = {
        {"FormSize", "ShowTotal", &O::ShowTotal},
        {"FormSize", "EntrustStyle", &O::EntrustStyle},
        {"FormSize", "CombinePrice", &O::CombinePrice},
        {"FormSize", "Heigth", &O::Heigth},
        {"FormSize", "pnlEnTrustBottomHeight", &O::pnlEnTrustBottomHeight},
        {"FormSize", "Width", &O::Width},
        {"FormSize", "Top", &O::Top},
        {"FormSize", "Left", &O::Left},
        {"FormSize", "EntrustHeight", &O::EntrustHeight},
        {"FormSize", "普通委托部分显示", &O::NormalListPartShown},
        {"FormSize", "批量委托部分显示", &O::BatchListPartShown},
        {"FormSize", "代理委托隐藏已撤", &O::AgentHideWithdrawn},
        {"FormSize", "代理委托隐藏已成", &O::AgentHideFilled},
        {"FormSize", "代理委托锁定价格数量", &O::AgentLockPriceAmount},
        {"FormSize", "代理委托确认显示明细", &O::AgentConfirmDetails},
        {"FormSize", "委托查询隐藏已撤", &O::QueryHideWithdrawn},
        {"FormSize", "委托查询隐藏已成", &O::QueryHideFilled},
        {"FormSize", "预委托显示已发送", &O::ParkedShowSent},
        {"FormSize", "预委托显示作废", &O::ParkedShowCancelled},
        {"FormSize", "预委托重复发送", &O::ParkedSendAgain},
        {"FormSize", "是否显示行情", &O::ShowQuotes},
        {"FormSize", "是否显示回报", &O::ShowReturns},
        {"EntrustOrder", "Order", &O::Order},
        {"Configs", "FlashPriceFlag", &O::FlashPriceFlag},
        {"Configs", "ShowPriceLimitFlag", &O::ShowPriceLimitFlag},
        {"Configs", "showDefaultBS", &O::showDefaultBS},
        {"Configs", "bShdlshijia", &O::bShdlshijia},
        {"Configs", "bAutoOrderToHold", &O::bAutoOrderToHold},
        {"Configs", "bNotClearLastOrderData", &O::bNotClearLastOrderData},
        {"Configs", "bCombineOrderNotClearLastOrderData", &O::bCombineOrderNotClearLastOrderData},
        {"Configs", "bbatchOrderNotClearLastOrderData", &O::bbatchOrderNotClearLastOrderData},
        {"Configs", "bcheckDoubleClickPickPrice", &O::bcheckDoubleClickPickPrice},
        {"Configs", "bchkpnlHintexchange", &O::bchkpnlHintexchange},
        {"Configs", "sQueryMode", &O::sQueryMode},
        {"Configs", "bOpenAutoFitDropParmeter", &O::bOpenAutoFitDropParmeter},
        {"Configs", "bShowNewCombineBtn", &O::bShowNewCombineBtn},
        {"Configs", "bshowCombinehold", &O::bshowCombinehold},
        {"Configs", "bshowTray", &O::bshowTray},
        {"Configs", "bEntrustHint", &O::bEntrustHint},
        {"Configs", "bPreEntrustPageTransEntrstPage", &O::bPreEntrustPageTransEntrstPage},
        {"Configs", "PreAllSelectOrNot", &O::PreAllSelectOrNot},
        {"Configs", "LockScreenFlag", &O::LockScreenFlag},
        {"Configs", "LockTime", &O::LockTime},
        {"EntrustFlag", "EntrustPriceChangFlag", &O::EntrustPriceChangFlag},
        {"AlphaBlend", "AlphaBlend", &O::AlphaBlend},
        {"AlphaBlend", "AlphaBlendValue", &O::AlphaBlendValue},
        {"Quick", "QuickCode", &O::QuickCode},
        {"Quick", "QuickCodeType", &O::QuickCodeType},
        {"Quick", "ShowHedge", &O::ShowHedge},
        {"Quick", "DoubleClickWithdrw", &O::DoubleClickWithdrw},
        {"Quick", "WithdrwEntrust", &O::WithdrwEntrust},
        {"Quick", "ShowDropOpen", &O::ShowDropOpen},
        {"Quick", "ShowDropTodayDrop", &O::ShowDropTodayDrop},
        {"Quick", "AllBatchChangePage", &O::AllBatchChangePage},
        {"Sound", "声音来源", &O::SoundType},
        {"Sound", "声音开关", &O::SoundStatus},
        {"Sound", "委托成功", &O::SoundEntrustOk},
        {"Sound", "委托失败", &O::SoundEntrustError},
        {"Sound", "撤单成功", &O::SoundWithdrawOk},
        {"Sound", "撤单失败", &O::SoundWithdrawError},
        {"Sound", "成交回报", &O::SoundRealBack},
        {"Sound", "转帐请求", &O::SoundBankRequest},
        {"Sound", "操作失败", &O::SoundOperatorError},
    };
    return keys;
}

ClientOptions::ClientOptions(QObject* parent) : QObject(parent) {}

void ClientOptions::load(const std::string& iniPath) {
    path_ = iniPath;
    const IniFile ini(iniPath);
    const NormalOptions& defaults = defaults_;
    NormalOptions read;
    for (const Key& k : Keys()) {
        const std::string name = Utf8ToGbk(k.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(read.*member)>;
                // The member pointer's own type picks the reader: bool and int have their
                // branches, and whatever is left is read as a string, so a new value type in the
                // table needs a branch of its own here.
                if constexpr (std::is_same_v<T, bool>)
                    read.*member = ini.ReadBool(k.section, name, defaults.*member);
                else if constexpr (std::is_same_v<T, int>)
                    read.*member = ini.ReadInteger(k.section, name, defaults.*member);
                else
                    read.*member = ini.ReadString(k.section, name, defaults.*member);
            },
            k.member);
    }
    // A pointer to member cannot name a single array element, so the codes are read by hand, under
    // the keys "0" to "9" and without a default from defaults_.
    for (int n = 0; n < 10; ++n) {
        const std::string key = std::to_string(n);
        read.QuickCodes[n] = ini.ReadString("QuickCode", key);
        read.QuickCodeTypes[n] = ini.ReadString("QuickCodeType", key);
    }
    // The values are replaced in one step before either signal, so a listener never sees a
    // half-read set. Unlike the setters, a load emits changed even when no value differs.
    values_ = std::move(read);
    Q_EMIT loaded();
    Q_EMIT changed();
}

bool ClientOptions::setQuickCodes(bool varieties, const std::array<std::string, 10>& codes,
                                  std::string* error) {
    IniFile ini(path_);
    if (!ini.loaded(error)) return false;
    const char* section = varieties ? "QuickCodeType" : "QuickCode";
    for (int n = 0; n < 10; ++n)
        if (!ini.SetString(section, std::to_string(n), codes[n])) {
            if (error) *error = path_ + ": [" + section + "] " + std::to_string(n);
            return false;
        }
    // Memory follows the file: a refused key or a failed save returns earlier and leaves the kept
    // codes as they were. Codes equal to the kept ones are still written, but emit no signal.
    if (!ini.save(error)) return false;
    std::array<std::string, 10>& kept = varieties ? values_.QuickCodeTypes : values_.QuickCodes;
    if (kept == codes) return true;
    kept = codes;
    Q_EMIT changed();
    return true;
}

bool ClientOptions::set(bool NormalOptions::*member, bool value, std::string* error) {
    return setAll({{member, value}}, error);
}
bool ClientOptions::set(int NormalOptions::*member, int value, std::string* error) {
    return setAll({{member, value}}, error);
}
bool ClientOptions::set(std::string NormalOptions::*member, const std::string& value,
                        std::string* error) {
    return setAll({{member, value}}, error);
}

// Holds at most one entry per key, the latest text winning: staging Width as 800 and then as 810
// leaves the single text "810". Comparing addresses is enough, since the keys come from the one
// static table.
void ClientOptions::stageText(const Key& key, std::string text) {
    for (Staged& s : staged_)
        if (s.key == &key) {
            s.text = std::move(text);
            return;
        }
    staged_.push_back({&key, std::move(text)});
}

template <typename T>
void ClientOptions::stageMember(T NormalOptions::*member, const T& value) {
    // The new value is visible to readers at once, without a signal. A member that is not in the
    // table changes in memory only and is never queued for the file.
    values_.*member = value;
    if (const Key* key = find(member)) stageText(*key, TextOf(value));
}

void ClientOptions::stage(bool NormalOptions::*member, bool value) {
    stageMember(member, value);
}
void ClientOptions::stage(int NormalOptions::*member, int value) {
    stageMember(member, value);
}
void ClientOptions::stage(std::string NormalOptions::*member, const std::string& value) {
    stageMember(member, value);
}

template <typename T>
void ClientOptions::keepMember(T NormalOptions::*member, const T& value) {
    // Has to be worked out before stageMember overwrites the old value; afterwards the two would
    // always be equal and changed would never be emitted.
    const bool differs = !(values_.*member == value);
    stageMember(member, value);
    if (differs) Q_EMIT changed();
}

void ClientOptions::keep(bool NormalOptions::*member, bool value) {
    keepMember(member, value);
}
void ClientOptions::keep(int NormalOptions::*member, int value) {
    keepMember(member, value);
}
void ClientOptions::keep(std::string NormalOptions::*member, const std::string& value) {
    keepMember(member, value);
}

// The queue is emptied on every path, so texts that could not be saved are not tried again by the
// next call, while the values in memory stay as staged. With nothing queued the file is not even
// opened.
bool ClientOptions::saveStaged(std::string* error) {
    if (staged_.empty()) return true;
    IniFile ini(path_);
    if (!ini.loaded(error)) {
        staged_.clear();
        return false;
    }
    for (const Staged& s : staged_) ini.SetString(s.key->section, Utf8ToGbk(s.key->name), s.text);
    staged_.clear();
    return ini.save(error);
}

// Two members match only when they have the same value type and point to the same field, as
// std::variant compares the held alternative first.
const ClientOptions::Key* ClientOptions::find(const Member& member) {
    for (const Key& k : Keys())
        if (k.member == member) return &k;
    return nullptr;
}

// All or nothing for memory: the changes are gathered in a copy, and any failure before the end
// leaves values_ untouched. When a member occurs twice in the list, the later value wins.
bool ClientOptions::setAll(const std::vector<Change>& changes, std::string* error) {
    IniFile ini(path_);
    if (!ini.loaded(error)) return false;
    NormalOptions next = values_;
    for (const Change& c : changes) {
        const Key* key = find(c.member);
        if (!key) return false;
        std::string text;
        const bool typed = std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(next.*member)>;
                // The value must hold exactly the member's type; an int given for a bool member
                // yields null here and refuses the whole list instead of being converted.
                const T* value = std::get_if<T>(&c.value);
                if (!value) return false;
                next.*member = *value;
                text = TextOf(*value);
                return true;
            },
            c.member);
        if (!typed) return false;
        if (!ini.SetString(key->section, Utf8ToGbk(key->name), text)) {
            if (error) {
                *error = path_;
                for (const char* part : {": refused to write [", key->section, "] ", key->name,
                                         ": invalid name or value"})
                    error->append(part);
            }
            return false;
        }
    }
    if (!ini.save(error)) return false;
    // Compared while values_ still holds the old set, so this has to stay ahead of the move below.
    // One differing member is enough for a signal, and several changes still give just one.
    bool differs = false;
    for (const Change& c : changes)
        std::visit([&](auto member) { differs = differs || !(values_.*member == next.*member); },
                   c.member);
    values_ = std::move(next);
    if (differs) Q_EMIT changed();
    return true;
}

// Takes effect at the next load, for a key the file does not supply; the current values are not
// touched, so defaults belong before load.
void ClientOptions::setDefault(std::string NormalOptions::*member, std::string value) {
    defaults_.*member = std::move(value);
}

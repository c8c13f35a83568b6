#pragma once
// The client's own options of the main window, kept in LumbrookNormal.ini in the client folder.
// Start-up loads them once; a change made while the window runs writes its one key at once and
// tells every reader through changed(), so pages follow an option without reading the file.
//
// Section and key names are matched without regard to case (the ini file's rule); a missing
// file or key gives the default written below.
#include <QObject>
#include <array>
#include <string>
#include <variant>
#include <vector>

struct NormalOptions {
    // [FormSize]
    bool ShowTotal = true;  // footers with totals on the order and fill query lists
    bool EntrustStyle = false;
    bool CombinePrice = true;
    int Heigth = 610;
    int pnlEnTrustBottomHeight = 50;
    int Width = 700;
    int Top = 0;
    int Left = 0;
    int EntrustHeight = 280;
    // "普通委托部分显示": the order list's "显示可撤", ticked on a client that never closed one.
    bool NormalListPartShown = true;
    bool BatchListPartShown = false;    // "批量委托部分显示"
    bool AgentHideWithdrawn = true;     // "代理委托隐藏已撤"
    bool AgentHideFilled = true;        // "代理委托隐藏已成"
    bool AgentLockPriceAmount = false;  // "代理委托锁定价格数量"
    bool AgentConfirmDetails = true;    // "代理委托确认显示明细"
    bool QueryHideWithdrawn = false;    // "委托查询隐藏已撤"
    bool QueryHideFilled = false;       // "委托查询隐藏已成"
    bool ParkedShowSent = false;        // "预委托显示已发送"
    bool ParkedShowCancelled = false;   // "预委托显示作废"
    bool ParkedSendAgain = false;       // "预委托重复发送"
    bool ShowQuotes = true;             // "是否显示行情"
    bool ShowReturns = true;            // "是否显示回报"
    // [EntrustOrder]
    std::string Order;  // the entry's field order, each name followed by '|' (GBK)
    // [Configs]
    bool FlashPriceFlag = false;
    bool ShowPriceLimitFlag = true;
    bool showDefaultBS = true;
    bool bShdlshijia = false;
    bool bAutoOrderToHold = false;
    bool bNotClearLastOrderData = false;
    bool bCombineOrderNotClearLastOrderData = false;
    bool bbatchOrderNotClearLastOrderData = false;
    bool bcheckDoubleClickPickPrice = false;
    bool bchkpnlHintexchange = false;
    std::string sQueryMode = "0";
    bool bOpenAutoFitDropParmeter = false;
    bool bShowNewCombineBtn = false;
    bool bshowCombinehold = false;
    bool bshowTray = false;
    bool bEntrustHint = false;
    bool bPreEntrustPageTransEntrstPage = false;
    std::string PreAllSelectOrNot = "0";
    bool LockScreenFlag = false;
    int LockTime = 600;  // seconds
    // [EntrustFlag]
    bool EntrustPriceChangFlag = false;
    // [AlphaBlend]
    bool AlphaBlend = false;
    int AlphaBlendValue = 50;
    // [Quick]
    bool QuickCode = true;
    bool QuickCodeType = false;
    bool ShowHedge = true;
    bool DoubleClickWithdrw = true;
    bool WithdrwEntrust = false;
    bool ShowDropOpen = false;
    bool ShowDropTodayDrop = false;
    bool AllBatchChangePage = false;
    // [Sound]; the files' defaults lie in the program folder (set by the sound settings page)
    int SoundType = 0;               // "声音来源": 0 the files, 1 the desktop's beep
    int SoundStatus = 0;             // "声音开关": 0 on, 1 off
    std::string SoundEntrustOk;      // "委托成功" (GBK path, as every file path below)
    std::string SoundEntrustError;   // "委托失败"
    std::string SoundWithdrawOk;     // "撤单成功"
    std::string SoundWithdrawError;  // "撤单失败"
    std::string SoundRealBack;       // "成交回报"
    std::string SoundBankRequest;    // "转帐请求"
    std::string SoundOperatorError;  // "操作失败"
    // [QuickCode] and [QuickCodeType], keys "0" .. "9": the quick contract and the quick variety
    // of each digit (GBK; empty: none).
    std::array<std::string, 10> QuickCodes;
    std::array<std::string, 10> QuickCodeTypes;
};

class ClientOptions : public QObject {
    Q_OBJECT

public:
    using Member = std::variant<bool NormalOptions::*, int NormalOptions::*,
                                std::string NormalOptions::*>;
    struct Key {
        const char* section;
        const char* name;  // UTF-8; the file holds it in GBK
        Member member;
    };
    // Every option with its place in the file.
    static const std::vector<Key>& Keys();

    explicit ClientOptions(QObject* parent = nullptr);

    // Reads every option from `iniPath` (remembered for later writes); then changed().
    void load(const std::string& iniPath);
    const NormalOptions& values() const { return values_; }
    const std::string& path() const { return path_; }

    // Changes one option and writes its key at once; changed() follows when the value differs.
    // False (and the value unchanged) when the file cannot be written; `error` names the path.
    bool set(bool NormalOptions::*member, bool value, std::string* error = nullptr);
    bool set(int NormalOptions::*member, int value, std::string* error = nullptr);
    bool set(std::string NormalOptions::*member, const std::string& value,
             std::string* error = nullptr);

    // Writes the ten keys of [QuickCode] (or [QuickCodeType] for `varieties`) in one save; then
    // changed(). False (and the values unchanged) when the file cannot be written.
    bool setQuickCodes(bool varieties, const std::array<std::string, 10>& codes,
                       std::string* error = nullptr);

    // Options kept for one write (the window's close): staged values are written together by
    // saveStaged(), which gives false (with `error`) when the file cannot be written; the
    // values in memory follow either way, and changed() is not emitted.
    void stage(bool NormalOptions::*member, bool value);
    void stage(int NormalOptions::*member, int value);
    void stage(std::string NormalOptions::*member, const std::string& value);
    bool saveStaged(std::string* error = nullptr);
    // An option the window writes only at its close (or one whose write failed): kept in memory
    // (and staged for the close) at once, and changed() when the value differs.
    void keep(bool NormalOptions::*member, bool value);
    void keep(int NormalOptions::*member, int value);
    void keep(std::string NormalOptions::*member, const std::string& value);

    // Several options with one write of the file; changed() once when a value differs. False
    // (nothing changed) when the file cannot be written or a value is not of its option's type.
    using Value = std::variant<bool, int, std::string>;
    struct Change {
        Member member;
        Value value;
    };
    bool setAll(const std::vector<Change>& changes, std::string* error = nullptr);

    // What a missing key gives for an option whose default is known only at run time (a path
    // in the program folder). Takes effect at the next load().
    void setDefault(std::string NormalOptions::*member, std::string value);

Q_SIGNALS:
    // An option changed (or all of them were loaded).
    void changed();
    // All options were read (start-up), before changed(): controls that keep their state until
    // the close take it from here once.
    void loaded();

private:
    template <typename T>
    void stageMember(T NormalOptions::*member, const T& value);
    template <typename T>
    void keepMember(T NormalOptions::*member, const T& value);
    void stageText(const Key& key, std::string text);

    struct Staged {
        const Key* key;
        std::string text;  // as the file holds it
    };
    std::vector<Staged> staged_;

    static const Key* find(const Member& member);

    NormalOptions values_;
    NormalOptions defaults_;
    std::string path_;
};

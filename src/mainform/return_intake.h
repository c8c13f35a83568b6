#pragma once
// The return side of the main window: the push channel's datagrams (text returns, structured
// returns, system notices), the returns list dxTreeListRealBack with its highlights, the alert
// of each return, and the notices to the push server ("LoginIn", "KeepConnect", "LogOut").
//
// What a return does to the order pages (refreshing the order list, rewriting an order row,
// prefilling a closing order, the contract's limits) goes through hooks that those pages fill.
// Highlights of the returns list keep their rows when older rows are deleted and turn plain
// after 5 s on the steady clock while the order page shows.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/push_frames.h"
#include "mainform/quote_intake.h"

class QByteArray;
class QHostAddress;
class SteadyClock;
class TNewList;
class TfrmMain;
class UdpChannel;

// The alert kind of a return's text, by the first keyword it holds: "撤单成功" 2, "撤单失败" 3,
// "下单成功" 0, "下单废单" 1, "回报" 4; -1 when none.
int ReturnAlertKind(std::string_view gbkText);

class MainReturnIntake : public QObject {
    Q_OBJECT

public:
    static constexpr int kKeptRows = 20;  // rows kept before one is added
    static constexpr int64_t kHighlightMs = 5000;

    // Makes the returns list in the main window's returns panel and registers it.
    MainReturnIntake(TfrmMain& main, const SteadyClock& clock);
    ~MainReturnIntake() override;

    // The push channel (null: none). The push server is TradeHost:PushPort of the operator;
    // datagrams from another host are dropped, and the first of them is told in the list.
    void attach(UdpChannel* channel);

    TNewList* list() const { return dxTreeListRealBack; }
    // The mark of a row; null when it has none.
    const TCellMark* mark(int row) const;

    // Data event of the push channel.
    void WSocketRealBackDataAvailable(const QByteArray& data, const QHostAddress& from,
                                      quint16 port);
    // A return's row: the oldest rows go while more than 20 are there, the new row is
    // highlighted and scrolled into view.
    void AddReturnRow(const std::string& gbkText);
    // A message of the error handlers: no trimming of the list, no highlight.
    void AddErrorRow(const std::string& gbkText);
    // Highlights at least 5 s old turn plain while the order page shows.
    void ExpireMarks(int64_t nowMs);

    // The text of a structured return (empty for a status without text); also keeps the last
    // pushed order, prefills a closing order and rewrites the order's row.
    std::string FormatPushedReturn(std::string_view record);

    // The last structured return again, when it found no row of the order list: the row is
    // rewritten now and the flag cleared. False when none was held.
    bool ApplyHeldReturn();

    // Notices to the push server; false when they did not leave.
    bool SendLoginIn();
    bool SendKeepConnect(const std::string& clientNo);
    bool SendLogOut();
    // The window's first activation: "LoginIn" now, or as soon as the channel is ready.
    void FormActivated();

    const PushIntake& intake() const { return intake_; }

    bool bOpenAutoFitDropParmeter = false;  // option: prefill a closing order
    bool StructuredReturnSeen = false;
    std::string LastPushedEntrustNo;
    std::string LastPushedLots;
    char LastPushedStatus = 0;
    bool PushedRowMissing = false;

    struct Hooks {
        // Rewrites the order's row of the order list (hands as a whole number, status code);
        // false when no row has the number.
        std::function<bool(const std::string& orderNo, const std::string& hands, char status)>
            updateEntrustRow;
        // A system notice's text for the system-information memo.
        std::function<void(const std::string& gbkText)> showSystemNotice;
        // The item texts of the order-query client box; empty: the logged-in client alone.
        std::function<std::vector<std::string>()> clientItems;
    } hooks;

Q_SIGNALS:
    // Refreshes after a text return: the order query page, the order list of the normal entry.
    void queryEntrustsAsked();
    void refreshEntrustListAsked();
    // The contract's limits again (a withdrawal on the normal entry page).
    void refreshCodeInfoAsked();
    // The normal entry prefilled with a closing order.
    void closingOrderPrefill(const ClosingPrefill& prefill);

private:
    void handleText(std::string_view record);
    void handleStructured(std::string_view record);
    void handleNotice(std::string_view record);
    bool normalEntryShows() const;
    bool knownClient(std::string_view clientNo) const;
    void addRow(const std::string& text, bool highlight);
    void warnForeign();
    void alert(const std::string& text);
    void keepClientsConnected();

    TfrmMain& main_;
    const SteadyClock& clock_;
    UdpChannel* channel_ = nullptr;
    TNewList* dxTreeListRealBack = nullptr;
    std::vector<std::optional<TCellMark>> marks_;  // one per row
    PushIntake intake_;
    bool activated_ = false;
    bool loginInSent_ = false;
    bool foreignWarned_ = false;  // the dropping of foreign datagrams has been told
    int keepConnectTicks_ = 0;
};

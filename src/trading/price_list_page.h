#pragma once
// The five-level price window TfrmPriceList ("行情") and its owner. The menu item "行情盘口"
// (F2) opens the window beside the main window or closes it; while it lives, the system timer
// lets it follow the contract of the active entry (filled from that contract's quote row), every
// quote record of its contract refreshes it, and its contract is watched at the quote server.
// Closing it (Esc, F2, the menu) frees it and makes the quote subscription due again.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <array>
#include <string>

#include "mainform/page_services.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QuoteFields;
class QuotePickPage;
class TNewList;
class TfrmMain;

// What the window shows; texts GBK, level 1 first.
struct PriceListValues {
    std::array<std::string, 5> sellPrice, sellAmount, buyPrice, buyAmount;
    std::string lastPrice, upDown, square, businAmount;
    bool previousSettlement = false;  // Label13 reads 前结算, else 均价
};

// From a quote record: depth fields 30-45, best bid and ask, last price, change, volume; the
// average price, or the previous settlement where the exchange shows it.
PriceListValues PriceListValuesOfRecord(const QuoteFields& q);
// From a quote list row (its fields by name); `previousSettlement` as that list shows field 13.
PriceListValues PriceListValuesOfRow(const TNewList& list, const std::string& line,
                                     bool previousSettlement);

class TfrmPriceList : public QDialog {
    Q_OBJECT

public:
    // The start code, which matches no contract.
    static constexpr const char* kNoCode = "~]=+;{";

    explicit TfrmPriceList(QWidget* parent = nullptr);

    const std::string& code() const { return code_; }
    bool hasContract() const { return code_ != kNoCode; }
    // Takes a contract: the title is the code with the name in brackets when given.
    void setContract(const std::string& code, const std::string& name);
    void ShowValues(const PriceListValues& values);

    QLabel* lblCode = nullptr;
    QLabel* Label13 = nullptr;
    std::array<QLabel*, 5> SellPrice{}, SellAmount{}, BuyPrice{}, BuyAmount{};  // level 1 first
    QLabel* LastPrice = nullptr;
    QLabel* UpDown = nullptr;
    QLabel* Square = nullptr;
    QLabel* BusinAmount = nullptr;

Q_SIGNALS:
    // The window closes (it frees itself afterwards).
    void closed();

protected:
    void reject() override;  // Esc
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // F2

private:
    std::string code_ = kNoCode;  // GBK
};

class PriceListPage : public QObject {
    Q_OBJECT

public:
    PriceListPage(TfrmMain& form, const PageServices& services, QuotePickPage& entries);

    // The menu item: nothing while quotes are off; closes the window when it is open, else
    // opens it beside the main window (moving the main window left when the screen is too
    // narrow for both).
    void mnuPriceListClick();
    // Fills the window for `code` from the first quote list row of that code (own selection,
    // 上海, 大连, 郑州, 中金). Gives the code when the window took it; empty when the code is
    // empty, quotes are off, there is no window or it shows the code already. A code without a
    // row is taken with its title alone: its quotes fill it.
    std::string UpdatePriceListForm(const std::string& code);
    // The window's part of a quote record: only for the window's contract.
    void ApplyQuote(const QuoteFields& q);

    TfrmPriceList* window() const { return window_; }
    QAction* mnuPriceList = nullptr;

private:
    TfrmMain& form_;
    const PageServices s_;
    QuotePickPage& entries_;
    QPointer<TfrmPriceList> window_;
};

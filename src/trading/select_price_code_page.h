#pragma once
// The own-quote settings page (系统 / 自选行情, TabSSelectPriceCode) and the contract codes of the
// 5308 answer. The answer gives every variety with its delivery months; the page makes the
// contracts of the coming months from it, fills the four exchange quote lists with one row per
// contract and offers the contracts in "可选行情代码". The user moves codes to "已选行情代码",
// orders them and saves them to SelectPriceCode.ini in the client's folder (one code row per
// line, GBK); the saved codes are the rows of the own quote list (自选行情), read again at start.
#include <QObject>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "mainform/page_services.h"

struct Answer;
class QAction;
class QPushButton;
class TNewList;
class TfrmMain;

class SelectPriceCodePage : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFileName = "SelectPriceCode.ini";

    SelectPriceCodePage(TfrmMain& form, const PageServices& services);

    // The contract codes, once per run after the login (only an answer with return code "0").
    void Answer5308(const Answer& answer);

    void btnPriceRightClick();
    void btnPriceRightAllClick();
    void btnPriceLeftClick();
    void btnPriceLeftAllClick();
    void btnPriceUpClick();
    void btnPriceDownClick();
    void btnPriceSaveClick();
    void dxTreeListUnSelectPriceCodeDblClick();
    void dxTreeListSelectPriceCodeDblClick();
    // Menu "自选行情设置": the 系统 page with its tab 自选行情.
    void mnuPriceConfigClick();

    // SelectPriceCode.ini of the client's folder.
    std::string FilePath() const;

    // The current date the contracts are counted from.
    std::function<std::tm()> localTime;

    TNewList* dxTreeListUnSelectPriceCode = nullptr;  // 可选行情代码
    TNewList* dxTreeListSelectPriceCode = nullptr;    // 已选行情代码
    QPushButton* btnPriceRight = nullptr;
    QPushButton* btnPriceRightAll = nullptr;
    QPushButton* btnPriceLeft = nullptr;
    QPushButton* btnPriceLeftAll = nullptr;
    QPushButton* btnPriceUp = nullptr;
    QPushButton* btnPriceDown = nullptr;
    QPushButton* btnPriceSave = nullptr;
    // In the main popup menu while a quote list has the focus.
    QAction* mnuPriceConfig = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenuItem();
    void loadSelected();
    // Moves the given rows of `from` (ascending) to the end of `to`, in their order.
    void moveRows(TNewList& from, TNewList& to, std::vector<int> rows);
    bool refuseEmpty(const TNewList& list, bool needSelection);
    void showOwnQuotes();

    TfrmMain& form_;
    const PageServices s_;
};

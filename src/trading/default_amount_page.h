#pragma once
// The default amounts on the settings tab 系统 / 委托设置: the list NewListDefaultAmount of the
// client's rows (合约代码, 买入默认手数, 卖出默认手数, 超买超卖价) with 增加, 修改 (also a double
// click) and 删除, each through the dialog TfrmDefaultAmount and written to DefaultAmount.ini at
// once. The group, the list and its buttons are enabled while the quote linkage (行情关联) is on
// and the client has quotes.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/default_amounts.h"

struct Answer;
class DefaultAmountList;
class QGroupBox;
class QPushButton;
class TNewList;
class TfrmDefaultAmount;
class TfrmMain;

class DefaultAmountPage : public QObject {
    Q_OBJECT

public:
    DefaultAmountPage(TfrmMain& form, const PageServices& services, DefaultAmountList& amounts);

    void btnDefaultAmountAddClick();
    void btnDefaultAmountModiClick();
    void btnDefaultAmountDelClick();

    // The dialog while it is open.
    QPointer<TfrmDefaultAmount> frmDefaultAmount;

    QGroupBox* GroupBoxEntrustAmountLimited = nullptr;
    TNewList* NewListDefaultAmount = nullptr;
    QPushButton* btnDefaultAmountAdd = nullptr;
    QPushButton* btnDefaultAmountModi = nullptr;
    QPushButton* btnDefaultAmountDel = nullptr;

private:
    void buildUi();
    void showRows();
    void followOptions();
    // Opens the dialog; `row` is the list row modified, -1 for a new row.
    void openDialog(int row);
    void dialogClosed(bool accepted, int row);
    // The row chosen for a change; -1 after its message when there is none.
    int chosenRow();
    void save(const std::function<bool(std::vector<DefaultAmountRow>&)>& edit);
    void Answer5200(const Answer& answer);

    TfrmMain& form_;
    const PageServices s_;
    DefaultAmountList& amounts_;
};

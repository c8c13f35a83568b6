#pragma once
// The contract information tab of the settings (TabsBail, "合约信息"): the contracts the client
// may trade with their hand size, price tick, least and most hands of an order and margin ratio,
// from the margin settings 5309. The system timer's first tick asks the first page; each answer
// adds its rows and asks the next page from the position of its last record, until a page ends
// without one (or names a position asked before: the server would answer the same pages for
// ever). The list is filled once in the window's life.
//
// The order dialogs ask it for a listed contract's steps.
#include <QObject>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mainform/page_services.h"
#include "trading/core/margin_settings.h"

struct Answer;
class TNewList;
class TfrmMain;

class MarginListPage : public QObject {
    Q_OBJECT

public:
    MarginListPage(TfrmMain& form, const PageServices& services);

    void Answer5309(const Answer& answer);
    // The hand and price steps of a listed contract (the code compared whole, blanks around it
    // dropped); nothing when the list does not hold it.
    std::optional<ContractSteps> StepsOf(std::string_view code) const;

    TNewList* NewListCodeBail = nullptr;

Q_SIGNALS:
    // The last page is in.
    void listComplete();

private:
    void buildUi();

    const PageServices s_;
    std::vector<MarginRecord> listed_;  // the records of the rows, by their keys
    std::set<std::string> askedPositions_;  // the positions of the next pages asked
};

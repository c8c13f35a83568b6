#include "trading/margin_list_page.h"

#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/new_list.h"
#include "mainform/answer_dispatcher.h"
#include "mainform/main_form.h"
#include "trading/query_support.h"

MarginListPage::MarginListPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), s_(services) {
    setObjectName(QStringLiteral("MarginListPage"));
    buildUi();
    form.SetColumnShown("NewListCodeBail", "NewListCodeBailColumn8",
                        s_.op().ShowMarginRatio != "0");
    form.RegisterList(NewListCodeBail, MarginListFieldDefs());
    // The one reader of the margin settings, whoever asked for the page.
    s_.dispatcher.registerHandler("5309", [this](const Answer& a) { Answer5309(a); });
}

void MarginListPage::buildUi() {
    QWidget* page = s_.host.widget(PageId::ContractInfo);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    NewListCodeBail = new TNewList(page);
    NewListCodeBail->setObjectName(QStringLiteral("NewListCodeBail"));
    NewListCodeBail->setAccessibleName(QString::fromUtf8("合约信息"));
    query_support::AddColumns(*NewListCodeBail, {{"交易所", 50},
                                                 {"合约代码", 70},
                                                 {"合约名称", 80},
                                                 {"每手吨数", 60},
                                                 {"最小价差", 60},
                                                 {"最小下单手数", 80},
                                                 {"最大下单手数", 80},
                                                 {"保证金比例", 70}});
    layout->addWidget(NewListCodeBail, 1);
}

void MarginListPage::Answer5309(const Answer& a) {
    // A failed answer has an empty body: it ends the paging.
    std::string position;
    std::vector<std::string> rows;
    std::vector<uint32_t> keys;
    ForEachRecord(a.ok() ? std::string_view(a.text) : std::string_view(), [&](std::string_view line) {
        const MarginRecord record(line);
        position = record.trimmed(MarginField::PositionStr);
        if (const std::optional<std::string> row = MarginListRow(record)) {
            rows.push_back(*row);
            keys.push_back(static_cast<uint32_t>(listed_.size()));
            listed_.push_back(record);
        }
    });
    NewListCodeBail->AddRows(std::move(rows), std::move(keys));
    if (position.empty() || !askedPositions_.insert(position).second) {
        Q_EMIT listComplete();
        return;
    }
    // Unrouted: the pages' answers on their way keep their way back.
    s_.send("5309", MarginSettingsBody(s_.op(), position), Origin::Unrouted());
}

std::optional<ContractSteps> MarginListPage::StepsOf(std::string_view code) const {
    const std::string_view wanted = TrimView(code);
    if (wanted.empty()) return std::nullopt;
    for (const MarginRecord& record : listed_)
        if (record.trimmed(MarginField::Code) == wanted) return MarginSteps(record);
    return std::nullopt;
}

/*
 * Shows one day's order log of the logged-in client in a read-only memo. Both the page refresh,
 * which takes the current day, and the query button, which takes the picked day, end in load(),
 * which finds the day's file, decodes it line by line and checks the client number at the head of
 * the first line before it shows a word.
 */
#include "trading/order_log_page.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/gbk.h"
#include "common/log_coding.h"
#include "common/order_log.h"
#include "common/ui/date_box.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/main_form.h"

namespace {

// These are six plain characters, not a carriage return and line feed: a decoded first line looks
// like "1001#13#10text", with the client number before the mark.
const std::string kFirstLineMark = "#13#10";

}  // namespace

OrderLogPage::OrderLogPage(TfrmMain& form, const PageServices& services)
    : QObject(&form), s_(services) {
    setObjectName(QStringLiteral("OrderLogPage"));
    today = [] { return QDate::currentDate(); };
    QWidget* page = s_.host.widget(PageId::OrderLog);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* line = new QHBoxLayout;
    DateTimePickerOrderLog = new DateBox(page);
    DateTimePickerOrderLog->setObjectName(QStringLiteral("DateTimePickerOrderLog"));
    DateTimePickerOrderLog->setCalendarPopup(true);
    BitBtnQueryOrderLog = new QPushButton(U("查询"), page);
    BitBtnQueryOrderLog->setObjectName(QStringLiteral("BitBtnQueryOrderLog"));
    line->addWidget(new QLabel(U("日期"), page));
    line->addWidget(DateTimePickerOrderLog);
    line->addWidget(BitBtnQueryOrderLog);
    line->addStretch(1);
    outer->addLayout(line);
    mmoOrder = new QPlainTextEdit(page);
    mmoOrder->setObjectName(QStringLiteral("mmoOrder"));
    mmoOrder->setAccessibleName(U("委托日志"));
    mmoOrder->setReadOnly(true);
    outer->addWidget(mmoOrder, 1);

    connect(BitBtnQueryOrderLog, &QPushButton::clicked, this,
            &OrderLogPage::BitBtnQueryOrderLogClick);
    form.SetPageRefresh(s_.host.widget(PageId::OrderLog), [this] { Refresh(); });
}

void OrderLogPage::Refresh() {
    DateTimePickerOrderLog->setDate(today());
    load(today(), false);
}

void OrderLogPage::BitBtnQueryOrderLogClick() {
    load(DateTimePickerOrderLog->date(), true);
}

void OrderLogPage::load(const QDate& day, bool missingMessage) {
    // Emptying the memo first keeps an earlier day's log from standing under a new date when
    // load() returns early.
    mmoOrder->clear();
    MessageService& messages = s_.messages;
    const ProgramContext& ctx = s_.ctx;
    const QString dayText = day.toString(QStringLiteral("yyyyMMdd"));
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 5 March 2024 becomes 124, 2 and 5.
    t.tm_year = day.year() - 1900;
    t.tm_mon = day.month() - 1;
    t.tm_mday = day.day();
    QFile file(QString::fromLocal8Bit(
        OrderLogPath(ctx.ExeDir, ctx.Operator.ClientNo, t).c_str()));
    // Both texts have the form yyyyMMdd, so comparing them as strings orders them by date.
    if (dayText < QStringLiteral("20080501") || !file.open(QIODevice::ReadOnly)) {
        if (missingMessage)
            MsgBoxCentered(messages, U("无该天的委托日志！"), MessageKind::Information);
        return;
    }
    const std::string text = file.readAll().toStdString();
    QStringList lines;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a line end. A closing one adds no empty line, as start then
        // equals the size.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string coded = text.substr(start, end - start);
        if (!coded.empty() && coded.back() == '\r') coded.pop_back();
        start = end + 1;
        std::string decoded = DecodeMaskedHex(coded, ctx.Protocol.logMask);
        // The list is empty just on the first pass, since a pass either returns or adds its line.
        if (lines.isEmpty()) {
            // The log's owner opens its first line.
            const size_t mark = decoded.find(kFirstLineMark);
            if (mark == std::string::npos ||
                decoded.substr(0, mark) != std::to_string(ctx.Operator.ClientNo)) {
                MsgBoxCentered(messages, U("没有权限查看该客户的委托日志!"), MessageKind::Warning);
                return;
            }
            decoded.erase(0, mark + kFirstLineMark.size());
        }
        lines << QStringFromGbk(decoded);
    }
    mmoOrder->setPlainText(lines.join(QLatin1Char('\n')));
}

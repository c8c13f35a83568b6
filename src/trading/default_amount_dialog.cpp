/*
 * Runs the modal dialog for a contract's default buy and sell hands and its price offset. The
 * input registry calls CheckCode for the code, which passes it to the checkContract callback; the
 * owner reports the outcome through ContractAnswered, which puts the price tick into a label. That
 * label is also the store checkOffset reads the tick from when the offset is entered or the dialog
 * confirmed. Confirming only closes the dialog with an accepted result; nothing is saved here.
 */
#include "trading/default_amount_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/input_registry.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/typed_fields.h"
#include "trading/core/default_amounts.h"

namespace {

// A null pattern leaves the edit without a validator. The parent owns the edit and the edit its
// validator, so neither is deleted by hand.
QLineEdit* Edit(QWidget* parent, const char* name, const char* pattern) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (pattern)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(U(pattern)), e));
    return e;
}

// Only an empty text and a plain "0" count as no offset; "0.0" goes on to the tick check.
bool NoOffset(const QString& offset) {
    const QString t = offset.trimmed();
    return t.isEmpty() || t == QStringLiteral("0");
}

}  // namespace

TfrmDefaultAmount::TfrmDefaultAmount(MessageService& messages, InputRegistry& inputs,
                                     std::function<bool(const std::string&)> checkContract,
                                     std::function<void(int)> playAlert, QWidget* parent)
    : QDialog(parent),
      messages_(messages),
      inputs_(inputs),
      checkContract_(std::move(checkContract)),
      playAlert_(std::move(playAlert)) {
    setObjectName(QString::fromLatin1(kChain));
    setWindowTitle(U("默认手数设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Has to come before the registrations below, which use the edits it creates.
    buildUi();
    const QString chain = group();
    // The group name is the same constant for every instance, so entries left under it are removed
    // before new ones are added.
    inputs_.UnregisterGroup(chain);
    inputs_.RegisterInput(chain, edtCode, [this](QWidget* s, bool& a) { CheckCode(s, a); });
    for (QLineEdit* e : {edtCode, edtAmountBuy, edtAmountSell, edtBSPrice}) {
        inputs_.WatchFocus(chain, e);
        e->installEventFilter(this);
    }
    // Enter and the arrows move on from the code and the sell hands; the buy hands and the
    // offset take Enter themselves.
    inputs_.WatchKeys(edtCode);
    inputs_.WatchKeys(edtAmountSell);
    // textEdited fires for the user's typing but not for setText, so values filled in by the
    // program do not mark an edit as changed.
    for (QLineEdit* e : {edtCode, edtAmountBuy, edtAmountSell})
        connect(e, &QLineEdit::textEdited, this,
                [this, e] { inputs_.MarkInputChanged(group(), e); });
}

TfrmDefaultAmount::~TfrmDefaultAmount() {
    // The registered check captures this, so it must leave the registry before the dialog is gone;
    // the registry therefore has to outlive the dialog.
    inputs_.UnregisterGroup(QString::fromLatin1(kChain));
}

void TfrmDefaultAmount::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    edtCode = Edit(this, "edtCode", nullptr);
    edtCode->setMaxLength(6);
    edtAmountBuy = Edit(this, "edtAmountBuy", "[0-9]*");
    edtAmountSell = Edit(this, "edtAmountSell", "[0-9]*");
    // Lets through texts such as "1.2.3", which is why checkOffset still handles NotANumber.
    edtBSPrice = Edit(this, "edtBSPrice", "[0-9.]*");
    // Stays empty until ContractAnswered reports a contract.
    PriceTickText = new QLabel(this);
    PriceTickText->setObjectName(QStringLiteral("PriceTickText"));
    const std::pair<const char*, QLineEdit*> rows[] = {{"合约代码：", edtCode},
                                                       {"买默认手数：", edtAmountBuy},
                                                       {"卖默认手数：", edtAmountSell},
                                                       {"超买超卖价：", edtBSPrice}};
    int row = 0;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(U(caption), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->addWidget(new QLabel(U("最小价差："), this), row, 0);
    grid->addWidget(PriceTickText, row, 1);

    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(U("确认"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    btnCancel = new QPushButton(U("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    setTabOrder(edtCode, edtAmountBuy);
    setTabOrder(edtAmountBuy, edtAmountSell);
    setTabOrder(edtAmountSell, edtBSPrice);
    setTabOrder(edtBSPrice, BtnOk);
    setTabOrder(BtnOk, btnCancel);
    connect(BtnOk, &QPushButton::clicked, this, &TfrmDefaultAmount::BtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmDefaultAmount::group() const {
    return QString::fromLatin1(kChain);
}

void TfrmDefaultAmount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The code edit may be disabled by the time the dialog is shown; the focus then starts at the
    // buy hands.
    if (edtCode->isEnabled())
        edtCode->setFocus();
    else if (edtAmountBuy->isEnabled())
        edtAmountBuy->setFocus();
}

bool TfrmDefaultAmount::eventFilter(QObject* watched, QEvent* event) {
    // Everything but key presses takes the base class's way; of the key presses, only Enter on the
    // keypad or main keyboard is looked at further.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (watched == edtAmountBuy) {
        edtAmountSell->setFocus();
        // Returning true swallows the key. Otherwise the line edit would pass Enter on to the
        // dialog, where it can press the default button.
        return true;
    }
    if (watched == edtAmountSell) {
        edtBSPrice->setFocus();
        return true;
    }
    if (watched == edtBSPrice) {
        edtBSPriceEnter();
        return true;
    }
    // Enter in the code edit ends here unhandled and is left to the registry's key watch.
    return false;
}

void TfrmDefaultAmount::CheckCode(QWidget*, bool& accept) {
    const std::string code = QStringToGbk(edtCode->text());
    // Blanks alone count as empty, but the code handed to checkContract_ below keeps any blanks
    // around it.
    if (TrimView(code).empty()) {
        if (playAlert_) playAlert_(6);
        MsgBoxCentered(messages_, U("输入非法不能为空！"), MessageKind::Warning);
        inputs_.MarkInputChanged(group(), edtCode);
        accept = false;
        return;
    }
    // The first test guards the call, since calling an empty std::function throws; without a
    // callback, every code is refused. When the callback agrees, accept keeps the value it came in
    // with.
    if (!checkContract_ || !checkContract_(code)) {
        accept = false;
        if (playAlert_) playAlert_(6);
        inputs_.MarkInputChanged(group(), edtCode);
    }
}

// On success the tick is converted from GBK for the label; checkOffset converts it back before
// comparing.
void TfrmDefaultAmount::ContractAnswered(bool ok, const std::string& tick) {
    if (ok) {
        PriceTickText->setText(QStringFromGbk(tick));
        return;
    }
    // Marks the code as changed again, as CheckCode does on a refusal, and returns the user to it
    // unless the edit is disabled.
    inputs_.MarkInputChanged(group(), edtCode);
    if (edtCode->isEnabled()) edtCode->setFocus();
}

bool TfrmDefaultAmount::checkOffset() {
    const std::string offset = QStringToGbk(edtBSPrice->text());
    const std::string tick = QStringToGbk(PriceTickText->text());
    QString refusal;
    // Ok returns from inside the switch, so the code after it serves the refusals only: one
    // warning, the focus back on the offset, and false.
    switch (CheckTickMultiple(offset, tick)) {
        case TickCheck::Ok:
            return true;
        case TickCheck::BelowTick:
            refusal = U("超买超卖价小于该合约最小价差！\r\n合约") + edtCode->text().trimmed() +
                      U("最小价差：") + PriceTickText->text();
            break;
        case TickCheck::NotMultiple:
            refusal = U("超买超卖价应为为该合约最小价差的整倍数！");
            break;
        case TickCheck::NotANumber:
            refusal = U("价格输入非法！");
            break;
    }
    MsgBoxCentered(messages_, refusal, MessageKind::Warning);
    edtBSPrice->setFocus();
    return false;
}

void TfrmDefaultAmount::edtBSPriceEnter() {
    // The order matters: with no offset, checkOffset is not called, so no tick is needed and no
    // warning appears. After a refusal the focus stays where checkOffset put it.
    if (NoOffset(edtBSPrice->text()) || checkOffset()) BtnOk->setFocus();
}

void TfrmDefaultAmount::BtnOkClick() {
    // The first failing check ends the click with the dialog still open.
    if (edtCode->text().trimmed().isEmpty()) {
        MsgBoxCentered(messages_, U("代码不能位空！"), MessageKind::Information);
        edtCode->setFocus();
        return;
    }
    // The row is a line of '|'-separated fields.
    if (RefuseBodySeparator(messages_, edtCode, U("合约代码"))) return;
    // Repeats the check made on Enter, because the button can be clicked without Enter ever being
    // pressed in the offset edit.
    if (NoOffset(edtBSPrice->text()) || checkOffset()) accept();
}

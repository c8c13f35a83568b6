/*
 * Builds a modal form of two edits and two buttons and steers its keyboard use through an event
 * filter on the edits. The buttons end the dialog through accept and reject; the edits keep their
 * texts, which the caller reads afterwards as text, not as a number.
 */
#include "trading/enter_fund_pass_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/new_function.h"
#include "common/ui/qt_gbk.h"

TfrmEnterFundPass::TfrmEnterFundPass(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEnterFundPass"));
    setWindowTitle(U("请输入资金密码："));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    edt1 = new QLineEdit(group);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setEchoMode(QLineEdit::Password);
    edt2 = new QLineEdit(group);
    edt2->setObjectName(QStringLiteral("edt2"));
    auto* passCaption = new QLabel(U("资金密码："), group);
    passCaption->setBuddy(edt1);
    auto* amountCaption = new QLabel(U("取款金额："), group);
    amountCaption->setBuddy(edt2);
    grid->addWidget(passCaption, 0, 0);
    grid->addWidget(edt1, 0, 1);
    grid->addWidget(amountCaption, 1, 0);
    grid->addWidget(edt2, 1, 1);
    outer->addWidget(group);
    auto* buttons = new QHBoxLayout;
    btn1 = new QPushButton(U("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn2 = new QPushButton(U("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    // Enter is the edits' own: no button is pressed by it unless it has the focus.
    for (QPushButton* b : {btn1, btn2}) {
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter in an edit
        // would then click one.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    outer->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    edt1->installEventFilter(this);
    edt2->installEventFilter(this);
    edt1->setFocus();
}

std::string TfrmEnterFundPass::FundPassword() const {
    return TrimStr(QStringToGbk(edt1->text()));
}

std::string TfrmEnterFundPass::Amount() const {
    return TrimStr(QStringToGbk(edt2->text()));
}

// Returning true eats the key. Enter therefore never gets from an edit to QDialog, and one press
// moves exactly one step, since the tests look at the edit that got the key and not at the focus
// just moved.
bool TfrmEnterFundPass::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == edt1) edt2->setFocus();
        if (watched == edt2) btn1->setFocus();
        return true;
    }
    // Judged by the text of the key: arrows have none and Backspace gives the control character
    // 0x08, so editing keys pass. 'a' (0x61) is printable and dropped, '5' goes on to the edit.
    // The password takes any character.
    if (watched == edt2) {
        // Printable characters other than digits, the point and blanks are dropped.
        for (const QChar c : key->text()) {
            const char16_t u = c.unicode();
            const bool printable = u >= 0x20 && u != 0x7F;
            if (printable && !(u >= '0' && u <= '9') && u != '.' && u != ' ') return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

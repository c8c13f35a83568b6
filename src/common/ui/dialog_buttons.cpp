/*
 * Builds the button pair as children of the given parent, which deletes them; layout and click
 * handling are left to the caller.
 */
#include "common/ui/dialog_buttons.h"

#include <QPushButton>

#include "common/ui/qt_gbk.h"

OkCancelButtons MakeOkCancelButtons(QWidget* parent) {
    OkCancelButtons buttons;
    buttons.ok = new QPushButton(U("确定"), parent);
    buttons.ok->setObjectName(QStringLiteral("btnOK"));
    buttons.cancel = new QPushButton(U("取消"), parent);
    buttons.cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {buttons.ok, buttons.cancel}) {
        // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in an
        // edit would then press it.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    return buttons;
}

#pragma once
// The 确定 and 取消 buttons of a small dialog, named btnOK and btnCancel. Neither is a default
// button: what Enter does in an edit is the dialog's own, and on a focused button Enter presses
// that button.
class QPushButton;
class QWidget;

struct OkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

OkCancelButtons MakeOkCancelButtons(QWidget* parent);

#pragma once
// The box "登录使用确认按钮" on the settings page "登录信息": whether the login shows its
// "登录" and "退出" buttons, a setting of the program folder's Kestrion.ini, read at start and
// written at every close.
#include <QObject>
#include <string>

#include "mainform/page_services.h"

class QCheckBox;
class TfrmMain;

class ProgramIniOptions : public QObject {
    Q_OBJECT

public:
    ProgramIniOptions(TfrmMain& form, const PageServices& services);

    // The close's write; false with the reason when Kestrion.ini cannot be written.
    bool saveOnClose(std::string* error = nullptr) const;

    QCheckBox* chkLoginButtons = nullptr;  // "登录使用确认按钮"

private:
    std::string path_;  // Kestrion.ini
};

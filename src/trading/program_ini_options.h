#pragma once
// The two settings of the program folder's Kestrion.ini that the main window keeps: the box
// "登录使用确认按钮" on the settings page "登录信息" (whether the login shows its "登录" and
// "退出" buttons), read at start and written at every close; and the reservation help text,
// written at the close only while the file lacks it, so that the brokerage finds the text the
// window showed and can change it.
#include <QObject>
#include <string>

#include "mainform/page_services.h"

class QCheckBox;
class TfrmMain;

class ProgramIniOptions : public QObject {
    Q_OBJECT

public:
    // The reservation help text shown when Kestrion.ini has none ("^" for each line break).
    static const char* const kDefaultReservationHelp;

    ProgramIniOptions(TfrmMain& form, const PageServices& services);

    // The close's writes; false with the reason when Kestrion.ini cannot be written.
    bool saveOnClose(std::string* error = nullptr) const;

    QCheckBox* chkLoginButtons = nullptr;  // "登录使用确认按钮"

private:
    std::string path_;  // Kestrion.ini
};

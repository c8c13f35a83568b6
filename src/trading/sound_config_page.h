#pragma once
// The settings tab "声音提醒" (a tab of "一般设置"): where the alerts' sounds come from, whether
// they sound at all, and the file of each alert kind, kept in section Sound of
// LumbrookNormal.ini. Every change is written at once and handed to the sound layer, which the
// window's alerts play through.
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "mainform/page_services.h"
#include "platform/sound.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TfrmMain;

class SoundConfigPage : public QObject {
    Q_OBJECT

public:
    SoundConfigPage(TfrmMain& form, const PageServices& services, SoundAlerts& sounds);
    ~SoundConfigPage() override;

    // The settings as the tab shows them.
    SoundSettings Settings() const;
    // Writes the nine keys of section Sound from the tab and hands them to the sound layer.
    void SaveSoundSettings();
    // Clicks of the two radio groups.
    void SoundTypeClick();
    void SoundStatusClick();
    // The row buttons; `row` 0-6 is the alert kind.
    void SpeedButtonOpenSoundFileClick(int row);
    void BtnSoundPlayClick(int row);
    void BtnSoundStopClick(int row);

    // The open-file dialog of "...": the chosen file, or empty when the user cancelled. Tests
    // replace it.
    std::function<QString(QWidget* parent, const QString& file, const QString& folder,
                          const QString& filter)>
        chooseFile;

    QWidget* TabSSound = nullptr;
    QGroupBox* RadioGroupSoundType = nullptr;
    QGroupBox* RadioGroupSoundStatus = nullptr;
    QButtonGroup* soundTypeButtons = nullptr;  // ids: the stored values
    QButtonGroup* soundStatusButtons = nullptr;
    QGroupBox* GroupBoxSoundConfig = nullptr;  // "声音配置"
    // Per alert kind, top to bottom: EditSoundEntrustOk ... EditSoundOperatorError.
    std::array<QLineEdit*, kSoundAlertKindCount> editors{};
    std::array<QToolButton*, kSoundAlertKindCount> openButtons{};  // "..."
    std::array<QPushButton*, kSoundAlertKindCount> playButtons{};  // "播放"
    std::array<QPushButton*, kSoundAlertKindCount> stopButtons{};  // "停止"

private:
    // Puts the stored settings on the tab without writing them back, and into the sound layer.
    void fill();
    void showError(const char* utf8Lead, const std::string& error);

    const PageServices s_;
    SoundAlerts& sounds_;
};

/*
 * Builds the sound tab and keeps three holders of the same settings in step: the tab's controls,
 * the client options and the SoundAlerts layer. A change of the options runs fill, which writes
 * the values into the controls with their signals blocked and then configures the layer. A change
 * by the user runs SaveSoundSettings, which reads all the controls, stores them in the options and
 * configures the layer too. Both ways go through Settings, so the layer gets what the tab shows.
 */
#include "trading/sound_config_page.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/gbk.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "mainform/client_options.h"
#include "mainform/main_form.h"

namespace {

// Ties one alert's editor name, caption and stored option together; the member pointer lets
// loading and saving run as loops over the rows.
struct SoundRow {
    const char* editor;
    const char* key;  // also the caption before "：" and the default file's name
    std::string NormalOptions::*member;
};

// A row's position is also its index in the editors, the buttons and SoundSettings::files.
// Reordering the rows would assign the files to other alerts.
const std::array<SoundRow, kSoundAlertKindCount> kRows = {{
    {"EditSoundEntrustOk", "委托成功", &NormalOptions::SoundEntrustOk},
    {"EditSoundEntrustError", "委托失败", &NormalOptions::SoundEntrustError},
    {"EditSoundWitdrwOk", "撤单成功", &NormalOptions::SoundWithdrawOk},
    {"EditSoundWitdrwError", "撤单失败", &NormalOptions::SoundWithdrawError},
    {"EditSoundRealBack", "成交回报", &NormalOptions::SoundRealBack},
    {"EditSoundBankReq", "转帐请求", &NormalOptions::SoundBankRequest},
    {"EditSoundOperatorError", "操作失败", &NormalOptions::SoundOperatorError},
}};

// A radio group: a box of radio buttons whose ids are the stored values.
QButtonGroup* AddRadioGroup(QGroupBox* box, const char* name,
                            std::initializer_list<const char*> items) {
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    auto* group = new QButtonGroup(box);
    // Ids count from 0 in the order of the items, so changing that order changes what a stored
    // value means.
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(U(item), box);
        button->setObjectName(QString::fromLatin1(name) + QString::number(id));
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return group;
}

// A value without a button falls back to the first one: a stored 5 checks button 0. The group must
// therefore have at least one button.
void Check(QButtonGroup* group, int id) {
    QAbstractButton* button = group->button(id);
    if (!button) button = group->button(0);
    if (!button->isChecked()) button->setChecked(true);
}

}  // namespace

SoundConfigPage::SoundConfigPage(TfrmMain& form, const PageServices& services, SoundAlerts& sounds)
    : QObject(&form), s_(services), sounds_(sounds) {
    setObjectName(QStringLiteral("SoundConfigPage"));
    const std::string exeDir = Utf8ToGbk(s_.ctx.ExeDir);
    // The window is made before the options are loaded: the files' defaults are in time.
    for (const SoundRow& row : kRows)
        s_.options.setDefault(row.member, exeDir + G("sound/") + G(row.key) + ".WAV");

    // Held as a function so the dialog can be replaced. An empty string means that nothing was
    // chosen.
    chooseFile = [](QWidget* parent, const QString& file, const QString& folder,
                    const QString& filter) {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        // The folder is set before the file, because selecting a file with a full path takes the
        // dialog to that file's own folder.
        dialog.setDirectory(folder);
        if (!file.isEmpty()) dialog.selectFile(file);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };

    TabSSound = new QWidget(s_.host.widget(PageId::GeneralSettings));
    TabSSound->setObjectName(QStringLiteral("TabSSound"));
    s_.host.addTab(PageId::GeneralSettings, TabSSound, U("声音提醒"));
    // The two switches in a narrow column beside the seven rows, which stand in two columns: the
    // tab shows whole at the window's smallest size.
    auto* outer = new QHBoxLayout(TabSSound);
    outer->setContentsMargins(6, 4, 6, 4);

    RadioGroupSoundType = new QGroupBox(U("声音来源"), TabSSound);
    soundTypeButtons =
        AddRadioGroup(RadioGroupSoundType, "RadioGroupSoundType", {"多媒体音响", "PC喇叭"});
    RadioGroupSoundStatus = new QGroupBox(U("声音开关"), TabSSound);
    soundStatusButtons =
        AddRadioGroup(RadioGroupSoundStatus, "RadioGroupSoundStatus", {"打开", "关闭"});
    auto* radios = new QVBoxLayout;
    radios->addWidget(RadioGroupSoundType);
    radios->addWidget(RadioGroupSoundStatus);
    radios->addStretch(1);
    outer->addLayout(radios);

    GroupBoxSoundConfig = new QGroupBox(U("声音配置"), TabSSound);
    GroupBoxSoundConfig->setObjectName(QStringLiteral("GroupBoxSoundConfig"));
    auto* grid = new QGridLayout(GroupBoxSoundConfig);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(3);
    constexpr int kRowsPerColumn = 4;
    for (int k = 0; k < kSoundAlertKindCount; ++k) {
        const SoundRow& row = kRows[static_cast<size_t>(k)];
        const QString caption = U(row.key);
        // Widget names count from 1 while the handlers get k, which counts from 0.
        const QString number = QString::number(k + 1);
        auto* editor = new QLineEdit(GroupBoxSoundConfig);
        editor->setObjectName(QString::fromLatin1(row.editor));
        auto* open = new QToolButton(GroupBoxSoundConfig);
        open->setText(QStringLiteral("..."));
        open->setObjectName(QStringLiteral("SpeedButtonOpenSoundFile") + number);
        open->setAccessibleName(caption + U("声音文件"));
        auto* play = new QPushButton(U("播放"), GroupBoxSoundConfig);
        play->setObjectName(QStringLiteral("BtnSoundPlay") + number);
        play->setAccessibleName(U("播放") + caption);
        auto* stop = new QPushButton(U("停止"), GroupBoxSoundConfig);
        stop->setObjectName(QStringLiteral("BtnSoundStop") + number);
        stop->setAccessibleName(U("停止") + caption);
        play->setFixedWidth(44);
        stop->setFixedWidth(44);
        // Four rows to a column and five grid cells to a row: k = 5 gives row 1 and column 5, so
        // its label is in column 5 and its editor in column 6.
        const int r = k % kRowsPerColumn;
        const int c = (k / kRowsPerColumn) * 5;
        grid->addWidget(new QLabel(caption + U("："), GroupBoxSoundConfig), r, c);
        grid->addWidget(editor, r, c + 1);
        grid->addWidget(open, r, c + 2);
        grid->addWidget(play, r, c + 3);
        grid->addWidget(stop, r, c + 4);
        editors[static_cast<size_t>(k)] = editor;
        openButtons[static_cast<size_t>(k)] = open;
        playButtons[static_cast<size_t>(k)] = play;
        stopButtons[static_cast<size_t>(k)] = stop;
        // k is captured by value, so each button keeps its own row after the loop has moved on.
        connect(open, &QToolButton::clicked, this, [this, k] { SpeedButtonOpenSoundFileClick(k); });
        connect(play, &QPushButton::clicked, this, [this, k] { BtnSoundPlayClick(k); });
        connect(stop, &QPushButton::clicked, this, [this, k] { BtnSoundStopClick(k); });
    }
    // Columns 1 and 6 hold the editors and take the spare width; the empty row below the fourth
    // takes the spare height.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(kRowsPerColumn, 1);
    outer->addWidget(GroupBoxSoundConfig, 1);

    // Loading fills the tab with its handlers held off; from then on every change is written.
    connect(&s_.options, &ClientOptions::changed, this, [this] { fill(); });
    // idClicked comes from a click and not from setChecked, so checking a button in code doesn't
    // count as a user's choice.
    connect(soundTypeButtons, &QButtonGroup::idClicked, this, [this] { SoundTypeClick(); });
    connect(soundStatusButtons, &QButtonGroup::idClicked, this, [this] { SoundStatusClick(); });
    for (QLineEdit* editor : editors)
        connect(editor, &QLineEdit::textChanged, this, [this] { SaveSoundSettings(); });

    // Playing that fails outside the tab's own buttons is reported through this callback;
    // BtnSoundPlayClick gets its error directly instead.
    sounds_.fileFailed = [this](const std::string& error) {
        showError("播放媒体文件出错：", error);
    };
}

// The callback holds a pointer to this page. If it stayed set, a failure after the page is gone
// would call into a destroyed object.
SoundConfigPage::~SoundConfigPage() {
    sounds_.fileFailed = nullptr;
}

// Reads the controls, not the options. checkedId is -1 when no button is checked, so anything but
// 1 counts as 0. File names are turned into GBK, the form the options keep.
SoundSettings SoundConfigPage::Settings() const {
    SoundSettings s;
    s.source = soundTypeButtons->checkedId() == 1 ? 1 : 0;
    s.status = soundStatusButtons->checkedId() == 1 ? 1 : 0;
    for (size_t k = 0; k < editors.size(); ++k) s.files[k] = QStringToGbk(editors[k]->text());
    return s;
}

// Copies the options into the controls, then configures the layer from the controls, so a stored
// value that Check replaced reaches the layer in its replaced form.
void SoundConfigPage::fill() {
    const NormalOptions& o = s_.options.values();
    {
        const QSignalBlocker type(soundTypeButtons);
        const QSignalBlocker status(soundStatusButtons);
        Check(soundTypeButtons, o.SoundType);
        Check(soundStatusButtons, o.SoundStatus);
        for (size_t k = 0; k < editors.size(); ++k) {
            const QString text = QStringFromGbk(o.*kRows[k].member);
            // Only a different text: setting the same one would move the cursor of the editor
            // being typed in.
            if (editors[k]->text() == text) continue;
            // Without the blocker the first setText would start a save while the later editors
            // still hold old texts, and those would be written over the options just loaded.
            const QSignalBlocker editor(editors[k]);
            editors[k]->setText(text);
        }
    }
    // Blocked signals mean that SoundTypeClick doesn't run here, so the file group's state has to
    // be set by hand.
    GroupBoxSoundConfig->setEnabled(soundTypeButtons->checkedId() != 1);
    sounds_.Configure(Settings());
}

// Any single change stores the whole tab, two switches and seven files, in one setAll call. The
// settings are read once beforehand, so the options and the layer get the same values.
void SoundConfigPage::SaveSoundSettings() {
    const SoundSettings s = Settings();
    std::vector<ClientOptions::Change> changes = {
        {&NormalOptions::SoundType, s.source},
        {&NormalOptions::SoundStatus, s.status},
    };
    for (size_t k = 0; k < kRows.size(); ++k) changes.push_back({kRows[k].member, s.files[k]});
    s_.options.setAll(changes);
    // The layer follows the tab even when the file could not be written.
    sounds_.Configure(s);
}

// Choosing PC喇叭 (id 1) only disables the file rows; their texts are still saved and are there when
// the user switches back.
void SoundConfigPage::SoundTypeClick() {
    SaveSoundSettings();
    GroupBoxSoundConfig->setEnabled(soundTypeButtons->checkedId() != 1);
}

void SoundConfigPage::SoundStatusClick() {
    SaveSoundSettings();
}

void SoundConfigPage::SpeedButtonOpenSoundFileClick(int row) {
    QLineEdit* editor = editors.at(static_cast<size_t>(row));
    const QString folder = QString::fromLocal8Bit(s_.ctx.ExeDir.c_str()) + QStringLiteral("sound");
    const QString chosen = chooseFile(TabSSound->window(), editor->text(), folder,
                                      U("声音文件(*.wav *.mp3 *.mid);;所有文件(*)"));
    // Setting the text fires textChanged, which saves the new file, so no save is needed here. A
    // cancelled dialog leaves the editor as it was.
    if (!chosen.isEmpty()) editor->setText(chosen);
}

// Plays the file named in the editor, whatever the sound switch on the tab says at this point;
// at() throws for a row out of range.
void SoundConfigPage::BtnSoundPlayClick(int row) {
    std::string error;
    if (!sounds_.PlayFile(QStringToGbk(editors.at(static_cast<size_t>(row))->text()), error))
        showError("播放媒体文件出错：", error);
}

void SoundConfigPage::BtnSoundStopClick(int row) {
    std::string error;
    if (!sounds_.StopFile(QStringToGbk(editors.at(static_cast<size_t>(row))->text()), error))
        showError("停止播放媒体文件出错：", error);
}

// The lead is a UTF-8 literal and the error is GBK, so each is converted by itself before they are
// joined.
void SoundConfigPage::showError(const char* utf8Lead, const std::string& error) {
    MsgBoxCentered(s_.messages, U(utf8Lead) + QStringFromGbk(error), MessageKind::Error);
}

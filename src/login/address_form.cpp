/*
 * A small modal dialog that edits one site record. The constructor fills the edits from a copy of
 * the record, site() reads them back, and EditSiteAddress hands the result to the caller only on
 * OK. Texts are GBK in the record and Unicode in the widgets, so they are converted on the way in
 * and on the way out. Enter is kept away from the dialog's buttons unless one of them has the
 * focus, because in an edit it moves on to the next input.
 */
#include "login/address_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/accessible_names.h"
#include "common/ui/input_registry.h"
#include "common/ui/qt_gbk.h"
#include "login/button_keys.h"

TfrmAddress::TfrmAddress(const SiteAddress& site, bool quote, QWidget* parent)
    : QDialog(parent), original_(site), quote_(quote) {
    setObjectName(QStringLiteral("TfrmAddress"));
    setWindowTitle(U("站点地址维护"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* group = new QGroupBox(U("站点地址"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    EdtName = new QLineEdit(group);
    EdtName->setObjectName(QStringLiteral("EdtName"));
    // The length limits count characters, not GBK bytes: 12 Chinese characters become 24 bytes in
    // the record.
    EdtName->setMaxLength(12);
    EdtAddress = new QLineEdit(group);
    EdtAddress->setObjectName(QStringLiteral("EdtAddress"));
    EdtAddress->setMaxLength(15);
    // Masks the address on screen only; text() still returns it in clear for site().
    EdtAddress->setEchoMode(QLineEdit::Password);
    EdtServerPort = new QLineEdit(group);
    EdtServerPort->setObjectName(QStringLiteral("EdtServerPort"));
    EdtServerPort->setMaxLength(5);
    EdtUdpPort = new QLineEdit(group);
    EdtUdpPort->setObjectName(QStringLiteral("EdtUdpPort"));
    EdtUdpPort->setMaxLength(5);

    EdtName->setText(QStringFromGbk(site.name));
    EdtAddress->setText(QStringFromGbk(site.address));
    EdtServerPort->setText(QStringFromGbk(site.serverPort));
    // For a quote site the edit stays empty, which is why site() must not read it back.
    if (quote_) {
        EdtUdpPort->setEnabled(false);
        QPalette grey = EdtUdpPort->palette();
        grey.setColor(QPalette::Base, palette().color(QPalette::Window));
        EdtUdpPort->setPalette(grey);
    } else {
        EdtUdpPort->setText(QStringFromGbk(site.udpPort));
    }

    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(U("站点名称："), group), 0, 0);
    grid->addWidget(EdtName, 0, 1);
    grid->addWidget(new QLabel(U("站点地址："), group), 1, 0);
    grid->addWidget(EdtAddress, 1, 1);
    grid->addWidget(new QLabel(U("服务端口："), group), 2, 0);
    grid->addWidget(EdtServerPort, 2, 1);
    grid->addWidget(new QLabel(U("回报端口："), group), 3, 0);
    grid->addWidget(EdtUdpPort, 3, 1);
    grid->setColumnMinimumWidth(1, 160);

    btnOk = new QPushButton(U("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(U("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Qt makes the buttons of a QDialog auto-default, so without this Enter in an edit could press
    // one of them.
    for (QPushButton* b : {btnOk, btnCancel}) {
        // Enter in an edit moves on; on a focused button it presses that button.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(EdtName, EdtAddress);
    setTabOrder(EdtAddress, EdtServerPort);
    setTabOrder(EdtServerPort, EdtUdpPort);
    setTabOrder(EdtUdpPort, btnOk);
    setTabOrder(btnOk, btnCancel);
    for (QLineEdit* e : {EdtName, EdtAddress, EdtServerPort, EdtUdpPort})
        e->installEventFilter(this);
    // Looks up the buttons that exist at this moment, so it has to come after they are created.
    WatchButtonKeys(this, this);
    NameInputsByCaptions(this);
}

TfrmAddress::~TfrmAddress() = default;

// Starts from the record as given, so whatever is not read from an edit, such as a quote site's
// UDP port, comes back unchanged.
SiteAddress TfrmAddress::site() const {
    SiteAddress s = original_;
    s.name = QStringToGbk(EdtName->text());
    s.address = QStringToGbk(EdtAddress->text());
    s.serverPort = QStringToGbk(EdtServerPort->text());
    if (!quote_) s.udpPort = QStringToGbk(EdtUdpPort->text());
    return s;
}

// Returning true stops the event before the watched widget sees it.
bool TfrmAddress::eventFilter(QObject* watched, QEvent* event) {
    if (PressButtonOnEnter(watched, event)) return true;
    // Enter and the arrow keys move between the inputs.
    if (InputRegistry::FilterNavigationKey(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

// QDialog would press a default button on Enter; other keys, such as Escape for cancel, still get
// its usual handling.
void TfrmAddress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no default button: Enter moves between the inputs
        return;
    }
    QDialog::keyPressEvent(event);
}

// The dialog works on its own copy, so `site` is untouched after a cancel.
bool EditSiteAddress(QWidget* parent, SiteAddress& site, bool quote) {
    TfrmAddress dialog(site, quote, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    site = dialog.site();
    return true;
}

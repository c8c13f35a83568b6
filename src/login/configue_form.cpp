/*
 * Edits the communication settings held in the ini file: trade sites, quote sites, the SOCKS proxy
 * and two site options. The constructor builds the widgets and fills them from the file, the
 * handlers change only widgets and lists in memory, and ztbtnOkClick writes the result back. Each
 * site list runs parallel to a drop-down: row i of the box is record i of the vector, and add,
 * modify and delete must keep it so. Site addresses and the proxy password are scrambled in the
 * file and clear in memory.
 */
#include "login/configue_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "common/ini_file.h"
#include "common/ui/accessible_names.h"
#include "common/scrambler.h"
#include "common/ui/input_registry.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "login/button_keys.h"

namespace {

// Sites are stored under numbered keys from 1 to this bound. Loading, clearing and saving share
// it; if clearing stopped earlier than loading, removed sites would come back at the next start.
constexpr int kMaxSites = 64;
const char* const kAddress = "Address";
const char* const kPriceAddress = "PriceAddress";

// Key("IP", 3) gives "IP3", with no padding or separator.
std::string Key(const char* name, int n) {
    return name + std::to_string(n);
}

// A proxy input that is switched off is emptied and greyed; switched on it is white again.
void SetInputOn(QWidget* w, bool on) {
    // A combo box gets only the enabled state; emptying and colouring apply to line edits.
    w->setEnabled(on);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The text is not kept anywhere: switching the input on again shows an empty edit, and OK
        // stores the empty text.
        if (!on) edit->clear();
        QPalette p = edit->palette();
        p.setColor(QPalette::Base,
                   on ? QColor(Qt::white) : edit->palette().color(QPalette::Window));
        edit->setPalette(p);
    }
}

}  // namespace

// The environment is held by reference and must outlive the dialog. The widget pointers own
// nothing, as the Qt parents delete the widgets.
struct TfrmConfigueNew::Impl {
    LoginEnvironment& env;
    // May be empty; receives the new state when the user clicks chkChooseBestTradeServer.
    std::function<void(bool)> chooseBestHook;
    // Edits the site it is given and returns true to keep the result, false to drop it.
    SiteEditor siteEditor;
    std::vector<SiteAddress> tradeSites;
    std::vector<SiteAddress> quoteSites;

    QComboBox* CboServerIp = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnModi = nullptr;
    QPushButton* btnDele = nullptr;
    QComboBox* CboPriceServerIp = nullptr;
    QPushButton* btnPriceAdd = nullptr;
    QPushButton* btnPriceModi = nullptr;
    QPushButton* btnPriceDele = nullptr;
    QCheckBox* CheckBoxUseProxy = nullptr;
    QComboBox* CboSocksType = nullptr;
    QLineEdit* EditSocksServer = nullptr;
    QLineEdit* EditSocksPort = nullptr;
    QCheckBox* CheckBoxUserCheck = nullptr;
    QLineEdit* EditSocksUserName = nullptr;
    QLineEdit* EditSocksPassword = nullptr;
    QCheckBox* ChbExchangePrice = nullptr;
    QCheckBox* chkChooseBestTradeServer = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    explicit Impl(LoginEnvironment& e) : env(e) {}
};

// Works in an order that matters: the widgets first, then tab order, event filters and signals,
// which need the widgets, and last the values from the file. The handlers hang on clicked and
// activated, which Qt emits for user actions but not for setChecked or setCurrentIndex, so filling
// the widgets sets none of them off.
TfrmConfigueNew::TfrmConfigueNew(LoginEnvironment& env, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Impl>(env)) {
    setObjectName(QStringLiteral("TfrmConfigueNew"));
    setWindowTitle(U("通讯设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The default editor opens the address dialog over this one; setSiteEditor can replace it. The
    // captured `this` stays valid because the function is destroyed together with the dialog.
    d->siteEditor = [this](SiteAddress& site, bool quote) {
        return EditSiteAddress(this, site, quote);
    };

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto button = [this, &named](const char* caption, const char* name) {
        auto* b = new QPushButton(U(caption), this);
        named(b, name);
        b->setAutoDefault(false);  // Enter in an input moves on; a focused button takes it
        b->setDefault(false);
        return b;
    };

    // Trade sites.
    auto* tradeGroup = new QGroupBox(U("交易服务器选择"), this);
    d->CboServerIp = new QComboBox(tradeGroup);
    named(d->CboServerIp, "CboServerIp");
    d->BtnAdd = button("增加站点", "BtnAdd");
    d->BtnModi = button("修改站点", "BtnModi");
    d->btnDele = button("删除站点", "btnDele");
    {
        // The buttons were made as children of the dialog; adding them to the group's layout moves
        // them under the group box.
        auto* grid = new QGridLayout(tradeGroup);
        grid->addWidget(d->CboServerIp, 0, 0, 1, 3);
        grid->addWidget(d->BtnAdd, 1, 0);
        grid->addWidget(d->BtnModi, 1, 1);
        grid->addWidget(d->btnDele, 1, 2);
    }

    // Quote sites.
    auto* quoteGroup = new QGroupBox(U("行情服务器设置"), this);
    d->CboPriceServerIp = new QComboBox(quoteGroup);
    named(d->CboPriceServerIp, "CboPriceServerIp");
    d->btnPriceAdd = button("增加站点", "btnPriceAdd");
    d->btnPriceModi = button("修改站点", "btnPriceModi");
    d->btnPriceDele = button("删除站点", "btnPriceDele");
    {
        auto* grid = new QGridLayout(quoteGroup);
        grid->addWidget(d->CboPriceServerIp, 0, 0, 1, 3);
        grid->addWidget(d->btnPriceAdd, 1, 0);
        grid->addWidget(d->btnPriceModi, 1, 1);
        grid->addWidget(d->btnPriceDele, 1, 2);
    }

    // Proxy.
    auto* proxyGroup = new QGroupBox(U("代理服务器设置"), this);
    d->CheckBoxUseProxy = new QCheckBox(U("使用"), proxyGroup);
    named(d->CheckBoxUseProxy, "CheckBoxUseProxy");
    d->CboSocksType = new QComboBox(proxyGroup);
    named(d->CboSocksType, "CboSocksType");
    // The row order is part of the file format: row 0 is stored as ProxyType "1" and row 1 as "2",
    // so a new type must not be inserted ahead of these.
    d->CboSocksType->addItem(QStringLiteral("Socks 5"));
    d->CboSocksType->addItem(QStringLiteral("Socks 4"));
    d->EditSocksServer = new QLineEdit(proxyGroup);
    named(d->EditSocksServer, "EditSocksServer");
    d->EditSocksPort = new QLineEdit(proxyGroup);
    named(d->EditSocksPort, "EditSocksPort");
    d->CheckBoxUserCheck = new QCheckBox(U("使用用户验证"), proxyGroup);
    named(d->CheckBoxUserCheck, "CheckBoxUserCheck");
    d->EditSocksUserName = new QLineEdit(proxyGroup);
    named(d->EditSocksUserName, "EditSocksUserName");
    d->EditSocksPassword = new QLineEdit(proxyGroup);
    named(d->EditSocksPassword, "EditSocksPassword");
    d->EditSocksPassword->setEchoMode(QLineEdit::Password);
    {
        auto* grid = new QGridLayout(proxyGroup);
        grid->addWidget(d->CheckBoxUseProxy, 0, 0);
        grid->addWidget(new QLabel(U("代理类型："), proxyGroup), 0, 1);
        grid->addWidget(d->CboSocksType, 0, 2);
        grid->addWidget(new QLabel(U("代理地址："), proxyGroup), 1, 0);
        grid->addWidget(d->EditSocksServer, 1, 1, 1, 2);
        grid->addWidget(new QLabel(U("代理端口："), proxyGroup), 2, 0);
        grid->addWidget(d->EditSocksPort, 2, 1, 1, 2);
        grid->addWidget(d->CheckBoxUserCheck, 3, 0, 1, 3);
        grid->addWidget(new QLabel(U("用户名："), proxyGroup), 4, 0);
        grid->addWidget(d->EditSocksUserName, 4, 1, 1, 2);
        grid->addWidget(new QLabel(U("密码："), proxyGroup), 5, 0);
        grid->addWidget(d->EditSocksPassword, 5, 1, 1, 2);
    }

    d->ChbExchangePrice = new QCheckBox(U("交易和行情站点选择联动"), this);
    named(d->ChbExchangePrice, "ChbExchangePrice");
    d->chkChooseBestTradeServer = new QCheckBox(U("登录时自动选择最快的交易站点"), this);
    named(d->chkChooseBestTradeServer, "chkChooseBestTradeServer");
    d->BtnOk = button("确认", "BtnOk");
    d->btnCancel = button("取消", "btnCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(d->BtnOk);
    buttons->addWidget(d->btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(tradeGroup);
    top->addWidget(quoteGroup);
    top->addWidget(proxyGroup);
    top->addWidget(d->ChbExchangePrice);
    top->addWidget(d->chkChooseBestTradeServer);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* order[] = {d->CboServerIp,
                        d->BtnAdd,
                        d->BtnModi,
                        d->btnDele,
                        d->CboPriceServerIp,
                        d->btnPriceAdd,
                        d->btnPriceModi,
                        d->btnPriceDele,
                        d->CheckBoxUseProxy,
                        d->CboSocksType,
                        d->EditSocksServer,
                        d->EditSocksPort,
                        d->CheckBoxUserCheck,
                        d->EditSocksUserName,
                        d->EditSocksPassword,
                        d->ChbExchangePrice,
                        d->chkChooseBestTradeServer,
                        d->BtnOk,
                        d->btnCancel};
    // Links each widget to the one before it, so the array order is the Tab order. A new input
    // needs a place in the array, or it falls outside this chain.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // Only the proxy inputs use Enter and the arrow keys to move on. The site drop-downs are left
    // out, so their arrow keys still change the selected site.
    for (QWidget* w :
         {static_cast<QWidget*>(d->CheckBoxUseProxy), static_cast<QWidget*>(d->CboSocksType),
          static_cast<QWidget*>(d->EditSocksServer), static_cast<QWidget*>(d->EditSocksPort),
          static_cast<QWidget*>(d->CheckBoxUserCheck), static_cast<QWidget*>(d->EditSocksUserName),
          static_cast<QWidget*>(d->EditSocksPassword)})
        w->installEventFilter(this);
    // Searches the children recursively, so the buttons that now sit inside the group boxes are
    // found too. It must follow the creation of the last button.
    WatchButtonKeys(this, this);

    connect(d->BtnAdd, &QPushButton::clicked, this, &TfrmConfigueNew::BtnAddClick);
    connect(d->BtnModi, &QPushButton::clicked, this, &TfrmConfigueNew::BtnModiClick);
    connect(d->btnDele, &QPushButton::clicked, this, &TfrmConfigueNew::btnDeleClick);
    connect(d->btnPriceAdd, &QPushButton::clicked, this, &TfrmConfigueNew::btnPriceAddClick);
    connect(d->btnPriceModi, &QPushButton::clicked, this, &TfrmConfigueNew::btnPriceModiClick);
    connect(d->btnPriceDele, &QPushButton::clicked, this, &TfrmConfigueNew::btnPriceDeleClick);
    // activated rather than currentIndexChanged: when one handler sets the other box, the other
    // handler is not called in return.
    connect(d->CboServerIp, qOverload<int>(&QComboBox::activated), this,
            &TfrmConfigueNew::CboServerIpChange);
    connect(d->CboPriceServerIp, qOverload<int>(&QComboBox::activated), this,
            &TfrmConfigueNew::CboPriceServerIpChange);
    connect(d->CheckBoxUseProxy, &QCheckBox::clicked, this,
            &TfrmConfigueNew::CheckBoxUseProxyClick);
    connect(d->CheckBoxUserCheck, &QCheckBox::clicked, this,
            &TfrmConfigueNew::CheckBoxUserCheckClick);
    connect(d->chkChooseBestTradeServer, &QCheckBox::clicked, this,
            &TfrmConfigueNew::chkChooseBestTradeServerClick);
    connect(d->BtnOk, &QPushButton::clicked, this, &TfrmConfigueNew::ztbtnOkClick);
    connect(d->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the sites and settings as Kestrion.ini holds them.
    IniFile ini(env.iniPath());
    // The warning goes over the parent because this dialog is not on screen yet; construction then
    // carries on.
    if (!ini.loaded()) {
        env.messages.show(parent, MessageKind::Warning,
                          U("配置文件有错误，请重新设置或者重新下载！"));
    }
    const ProtocolSettings& protocol = env.ctx.Protocol;
    for (int n = 1; n <= kMaxSites; ++n) {
        // The IP key decides whether a site exists. Gaps close up: with only IP1 and IP3 in the
        // file, site 3 becomes the second row, and the next save stores it as number 2.
        if (!ini.ValueExists(kAddress, Key("IP", n))) continue;
        SiteAddress s;
        s.name = ini.ReadString(kAddress, Key("Name", n));
        s.address = UnscramblePassword(ini.ReadString(kAddress, Key("IP", n)), protocol);
        s.serverPort = ini.ReadString(kAddress, Key("ServerPort", n));
        s.udpPort = ini.ReadString(kAddress, Key("UdpPort", n));
        // The drop-down row and the record are added in the same pass, which keeps both in step.
        // The name has to be read before the record is moved away.
        d->CboServerIp->addItem(QStringFromGbk(s.name));
        d->tradeSites.push_back(std::move(s));
    }
    for (int n = 1; n <= kMaxSites; ++n) {
        // Quote sites are read the same way but without a UDP port, which stays empty in the
        // record.
        if (!ini.ValueExists(kPriceAddress, Key("IP", n))) continue;
        SiteAddress s;
        s.name = ini.ReadString(kPriceAddress, Key("Name", n));
        s.address = UnscramblePassword(ini.ReadString(kPriceAddress, Key("IP", n)), protocol);
        s.serverPort = ini.ReadString(kPriceAddress, Key("ServerPort", n));
        d->CboPriceServerIp->addItem(QStringFromGbk(s.name));
        d->quoteSites.push_back(std::move(s));
    }
    // A position outside the list selects nothing. The explicit -1 is needed because a combo box
    // selects its first row by itself when it is filled.
    auto select = [](QComboBox* box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    // The stored index counts from 1: Index 2 selects row 1. With two sites, Index 3 gives row 2,
    // which is past the end, so no site is selected.
    const int tradeIndex = ini.ReadInteger(kAddress, "Index", 1);
    select(d->CboServerIp, tradeIndex - 1);
    d->ChbExchangePrice->setChecked(ini.ReadBool(kAddress, "ExchangeAndPrice", false));
    d->chkChooseBestTradeServer->setChecked(ini.ReadBool(kAddress, "ChooseBestTradeServer", false));
    // Relies on ChbExchangePrice having been set just above. With the choices linked, the quote
    // list's own index is ignored and the trade index serves both; if the quote list is shorter
    // than that, nothing is selected in it.
    const int quoteIndex =
        d->ChbExchangePrice->isChecked() ? tradeIndex : ini.ReadInteger(kPriceAddress, "Index", 1);
    select(d->CboPriceServerIp, quoteIndex - 1);

    d->EditSocksServer->setText(QStringFromGbk(ini.ReadString(kAddress, "ProxyIp")));
    d->EditSocksPort->setText(QStringFromGbk(ini.ReadString(kAddress, "ProxyPort")));
    d->EditSocksUserName->setText(QStringFromGbk(ini.ReadString(kAddress, "UserName")));
    {
        // A password that does not unscramble was written in clear by hand.
        const std::string stored = ini.ReadString(kAddress, "UserPassword");
        // A failed unscramble is recognised by the marker text it returns; the stored text is then
        // shown as it is. Saving scrambles the password, so one written in clear stays so only
        // until the next OK.
        const std::string clear = UnscramblePassword(stored, protocol);
        d->EditSocksPassword->setText(
            QStringFromGbk(clear == protocol.scrambleFailMarker ? stored : clear));
    }
    // The proxy switches are stored as "1" for on and "2" for off, and a missing key counts as
    // off.
    const bool useProxy = ini.ReadString(kAddress, "UseProxy", "2") == "1";
    d->CheckBoxUseProxy->setChecked(useProxy);
    // A value other than "1" selects Socks 4; a missing key means Socks 5.
    d->CboSocksType->setCurrentIndex(ini.ReadString(kAddress, "ProxyType", "1") == "1" ? 0 : 1);
    d->CheckBoxUserCheck->setChecked(ini.ReadString(kAddress, "UserCheck", "2") == "1");
    // setChecked does not emit clicked, so the enabled states have to be set by hand here. It must
    // come after the texts are loaded, because with the proxy off it also empties the proxy edits.
    CheckBoxUseProxyClick();
    NameInputsByCaptions(this);
}

TfrmConfigueNew::~TfrmConfigueNew() = default;

void TfrmConfigueNew::setChooseBestHook(std::function<void(bool)> hook) {
    d->chooseBestHook = std::move(hook);
}

void TfrmConfigueNew::setSiteEditor(SiteEditor editor) {
    d->siteEditor = std::move(editor);
}

// Refers to the dialog's own list, so later edits show through it and it ends with the dialog.
const std::vector<SiteAddress>& TfrmConfigueNew::tradeSites() const {
    return d->tradeSites;
}
const std::vector<SiteAddress>& TfrmConfigueNew::quoteSites() const {
    return d->quoteSites;
}

namespace {

// The site buttons of one list: add, modify and delete keep the records and the drop-down
// names in the same order.
void AddSite(std::vector<SiteAddress>& sites, QComboBox* box,
             const TfrmConfigueNew::SiteEditor& edit, bool quote) {
    // A new site starts blank; a cancelled edit returns before the list or the box is touched.
    SiteAddress site;
    if (!edit || !edit(site, quote)) return;
    // The name goes into the box first, because the record is moved out on the next line.
    box->addItem(QStringFromGbk(site.name));
    sites.push_back(std::move(site));
    box->setCurrentIndex(box->count() - 1);
}

// Edits a copy, so a cancelled edit leaves the record as it was. The row keeps its position and
// stays selected.
void ModifySite(std::vector<SiteAddress>& sites, QComboBox* box,
                const TfrmConfigueNew::SiteEditor& edit, bool quote) {
    const int i = box->currentIndex();
    // With nothing selected the index is -1 and the button does nothing.
    if (i < 0 || i >= static_cast<int>(sites.size())) return;
    SiteAddress site = sites[static_cast<size_t>(i)];
    if (!edit || !edit(site, quote)) return;
    box->setItemText(i, QStringFromGbk(site.name));
    sites[static_cast<size_t>(i)] = std::move(site);
    box->setCurrentIndex(i);
}

void DeleteSite(std::vector<SiteAddress>& sites, QComboBox* box, MessageService& messages,
                QWidget* parent) {
    const int i = box->currentIndex();
    if (i < 0 || i >= static_cast<int>(sites.size())) return;
    if (messages.show(parent, MessageKind::Information, U("是否真的要删除该站点？"),
                      MessageButtons::YesNo) != MessageButton::Yes)
        return;
    // The record and the row are removed at the same index; removing only one would pair every
    // later name with the wrong address.
    sites.erase(sites.begin() + i);
    box->removeItem(i);
    // Selects the row above the deleted one: deleting row 2 selects row 1, deleting row 0 selects
    // the new row 0, and emptying the list selects nothing.
    box->setCurrentIndex(box->count() == 0 ? -1 : (i > 0 ? i - 1 : 0));
}

}  // namespace

// The six site button handlers differ only in the list, the box and the quote flag they pass. With
// the default editor, the flag decides whether the UDP port can be edited.
void TfrmConfigueNew::BtnAddClick() {
    AddSite(d->tradeSites, d->CboServerIp, d->siteEditor, false);
}
void TfrmConfigueNew::BtnModiClick() {
    ModifySite(d->tradeSites, d->CboServerIp, d->siteEditor, false);
}
void TfrmConfigueNew::btnDeleClick() {
    DeleteSite(d->tradeSites, d->CboServerIp, d->env.messages, this);
}
void TfrmConfigueNew::btnPriceAddClick() {
    AddSite(d->quoteSites, d->CboPriceServerIp, d->siteEditor, true);
}
void TfrmConfigueNew::btnPriceModiClick() {
    ModifySite(d->quoteSites, d->CboPriceServerIp, d->siteEditor, true);
}
void TfrmConfigueNew::btnPriceDeleClick() {
    DeleteSite(d->quoteSites, d->CboPriceServerIp, d->env.messages, this);
}

// With the choices linked, choosing site n of one list chooses site n of the other when that
// list has one.
void TfrmConfigueNew::CboServerIpChange(int index) {
    if (index < 0 || index >= d->CboServerIp->count()) return;
    // After a user's choice the row is already current; setting it makes a direct call to the
    // handler behave the same.
    d->CboServerIp->setCurrentIndex(index);
    // With three quote sites, choosing trade row 3 leaves the quote box as it is, since its last
    // row is 2.
    if (d->ChbExchangePrice->isChecked() && index < d->CboPriceServerIp->count())
        d->CboPriceServerIp->setCurrentIndex(index);
}

void TfrmConfigueNew::CboPriceServerIpChange(int index) {
    if (index < 0 || index >= d->CboPriceServerIp->count()) return;
    d->CboPriceServerIp->setCurrentIndex(index);
    if (d->ChbExchangePrice->isChecked() && index < d->CboServerIp->count())
        d->CboServerIp->setCurrentIndex(index);
}

// Ends by calling CheckBoxUserCheckClick because the user name and password depend on both
// switches.
void TfrmConfigueNew::CheckBoxUseProxyClick() {
    const bool on = d->CheckBoxUseProxy->isChecked();
    SetInputOn(d->CboSocksType, on);
    SetInputOn(d->EditSocksServer, on);
    SetInputOn(d->EditSocksPort, on);
    d->CheckBoxUserCheck->setEnabled(on);
    CheckBoxUserCheckClick();
}

void TfrmConfigueNew::CheckBoxUserCheckClick() {
    // The user check box keeps its tick while the proxy is off, so its state alone is not enough
    // to open the two edits.
    const bool on = d->CheckBoxUseProxy->isChecked() && d->CheckBoxUserCheck->isChecked();
    SetInputOn(d->EditSocksUserName, on);
    SetInputOn(d->EditSocksPassword, on);
}

// Only tells the hook about the click; the setting itself reaches the file on OK.
void TfrmConfigueNew::chkChooseBestTradeServerClick() {
    if (d->chooseBestHook) d->chooseBestHook(d->chkChooseBestTradeServer->isChecked());
}

// Saving: every change is made in memory on the file as it stands now, then written in one
// save (a temporary file and a rename), so a failed write leaves the old file whole.
void TfrmConfigueNew::ztbtnOkClick() {
    const ProtocolSettings& protocol = d->env.ctx.Protocol;
    IniFile ini(d->env.iniPath());
    // Gathers the outcome of the whole save: after the first failure the remaining set calls do
    // nothing and the file is not written.
    bool ok = ini.loaded();
    auto set = [&](const char* section, const std::string& key, const std::string& value) {
        ok = ok && ini.SetString(section, key, value);
    };
    auto setBool = [&](const char* section, const char* key, bool value) {
        set(section, key, value ? "1" : "0");
    };
    auto text = [](const QLineEdit* e) { return QStringToGbk(e->text()); };
    // A site position + 1; with no site chosen the first.
    auto indexOf = [](const QComboBox* box) {
        // Turns the row back into the position counted from 1 that the constructor reads: row 1 is
        // stored as "2".
        return std::to_string(box->currentIndex() >= 0 ? box->currentIndex() + 1 : 1);
    };

    // The old entries go first because the sites are renumbered. If the second of three sites was
    // deleted, the third is saved as number 2; without this step its old IP3 would remain and load
    // as a duplicate.
    for (const char* section : {kAddress, kPriceAddress}) {
        for (int n = 1; n <= kMaxSites; ++n) {
            if (!ini.ValueExists(section, Key("IP", n))) continue;
            // UdpPort is cleared in both sections but written again only for trade sites.
            for (const char* name : {"Name", "IP", "ServerPort", "UdpPort"})
                ini.DeleteKey(section, Key(name, n));
        }
    }
    // Numbers the keys by list position, so key n belongs to row n - 1 and agrees with the stored
    // Index.
    int n = 0;
    for (const SiteAddress& s : d->tradeSites) {
        if (++n > kMaxSites) break;
        set(kAddress, Key("Name", n), s.name);
        set(kAddress, Key("IP", n), ScramblePassword(s.address, protocol));
        set(kAddress, Key("ServerPort", n), s.serverPort);
        set(kAddress, Key("UdpPort", n), s.udpPort);
    }
    set(kAddress, "Index", indexOf(d->CboServerIp));
    // The quote sites are numbered from 1 again, in their own section.
    n = 0;
    for (const SiteAddress& s : d->quoteSites) {
        if (++n > kMaxSites) break;
        set(kPriceAddress, Key("Name", n), s.name);
        set(kPriceAddress, Key("IP", n), ScramblePassword(s.address, protocol));
        set(kPriceAddress, Key("ServerPort", n), s.serverPort);
    }
    set(kPriceAddress, "Index", indexOf(d->CboPriceServerIp));

    set(kAddress, "UseProxy", d->CheckBoxUseProxy->isChecked() ? "1" : "2");
    set(kAddress, "ProxyType", d->CboSocksType->currentIndex() == 0 ? "1" : "2");
    set(kAddress, "ProxyIp", text(d->EditSocksServer));
    set(kAddress, "ProxyPort", text(d->EditSocksPort));
    set(kAddress, "UserCheck", d->CheckBoxUserCheck->isChecked() ? "1" : "2");
    set(kAddress, "UserName", text(d->EditSocksUserName));
    set(kAddress, "UserPassword", ScramblePassword(text(d->EditSocksPassword), protocol));
    // These two are stored as "1" or "0", unlike the "1" or "2" of the proxy switches above.
    setBool(kAddress, "ExchangeAndPrice", d->ChbExchangePrice->isChecked());
    setBool(kAddress, "ChooseBestTradeServer", d->chkChooseBestTradeServer->isChecked());

    // The file is written only when it was loaded and each value could be set; otherwise save() is
    // not called and the warning appears.
    if (!ok || !ini.save()) d->env.messages.show(this, MessageKind::Warning, U("配置文件有错误！"));
    accept();
}

// A focused button gets the first chance at Enter; other keys and other widgets fall through to
// the navigation filter. Returning true keeps the key from the widget itself.
bool TfrmConfigueNew::eventFilter(QObject* watched, QEvent* event) {
    if (PressButtonOnEnter(watched, event)) return true;
    // Enter and the arrow keys move between the inputs.
    if (InputRegistry::FilterNavigationKey(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

// Catches an Enter that no child widget used. Other keys go on to QDialog, so Escape still
// cancels.
void TfrmConfigueNew::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no default button: Enter moves between the inputs
        return;
    }
    QDialog::keyPressEvent(event);
}

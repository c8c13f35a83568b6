// The communication settings: what they read from Kestrion.ini, what they write back on "确认",
// and that a failed write leaves the file as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>

#include "common/gbk.h"
#include "common/ini_file.h"
#include "common/net/trade_connection.h"
#include "common/scrambler.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "login/address_form.h"
#include "login/configue_form.h"
#include "platform/clock_setter.h"
#include "support/example_settings.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/fakes/recording_clock_setter.h"
#include "support/login_fixture.h"
#include "support/program_folder.h"

namespace {

// A program folder whose Kestrion.ini is written by the test, and the dialog's environment.
class ConfigueTest : public ::testing::Test {
protected:
    // env is built from the other members before this body runs, so ExeDir and Protocol are filled
    // in afterwards. A test must not build a form or scramble a value before this body has
    // finished.
    ConfigueTest() : env{ctx, socket, messages, clockSetter, clock, "1.0.0.0001"} {
        // Qt needs its application object before the first widget exists, so this call comes
        // before any test builds a form.
        WidgetTestApp();
        ctx.ExeDir = folder.path();
        ctx.Protocol = ExampleSettings();
    }

    // Uses the same Protocol settings that the form gets through the environment, so a value
    // written here is one the form can decode.
    std::string scrambled(const std::string& clear) const {
        return ScramblePassword(clear, ctx.Protocol);
    }
    std::string unscrambled(const std::string& stored) const {
        return UnscramblePassword(stored, ctx.Protocol);
    }
    // Kestrion.ini from UTF-8 text (GBK on disk).
    void writeIni(const std::string& utf8) { folder.write("Kestrion.ini", Utf8ToGbk(utf8)); }
    // The raw GBK bytes, for comparing the whole file before and after an action and for searching
    // it for clear text.
    std::string iniBytes() const { return folder.read("Kestrion.ini"); }
    // Builds a new reader on each call, so a test must call it after the save whose result it
    // wants to see.
    IniFile ini() const { return IniFile(env.iniPath()); }

    // Looks a widget up by type and object name. A miss is recorded as a failure with the name,
    // but the test runs on and gets null back.
    template <typename T>
    T* child(TfrmConfigueNew& form, const char* name) {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    ProgramFolder folder;
    ProgramContext ctx;
    TradeConnection socket;
    FakeMessageService messages;
    RecordingClockSetter clockSetter;
    ManualClock clock;
    // Must stay the last member: it is built from the ones above, and C++ initialises members in
    // the order they are declared, whatever the initialiser list says.
    LoginEnvironment env;
};

TEST_F(ConfigueTest, SitesAreSavedNumberedInListOrderWithAddressesScrambled) {
    // The site numbers jump from 2 to 5 in both sections, so loading has to pass over a gap and
    // saving has to renumber. One name holds a "|", which must come back whole.
    writeIni(
        "[Param]\r\nCompany=X\r\n[Address]\r\n"
        "Name1=甲站\r\nIP1=" +
        scrambled("10.0.0.1") +
        "\r\nServerPort1=7001\r\nUdpPort1=7101\r\n"
        "Name2=乙|站\r\nIP2=" +
        scrambled("10.0.0.2") +
        "\r\nServerPort2=7002\r\nUdpPort2=7102\r\n"
        "Name5=丙站\r\nIP5=" +
        scrambled("10.0.0.5") +
        "\r\nServerPort5=7005\r\nUdpPort5=7105\r\n"
        "Index=3\r\nUseProxy=1\r\nProxyType=2\r\nProxyIp=192.168.9.9\r\nProxyPort=1080\r\n"
        "UserCheck=1\r\nUserName=who\r\nUserPassword=" +
        scrambled("pw-secret") +
        "\r\n"
        "[PriceAddress]\r\n"
        "Name1=行情一\r\nIP1=" +
        scrambled("10.1.0.1") +
        "\r\nServerPort1=8001\r\n"
        "Name2=行情二\r\nIP2=" +
        scrambled("10.1.0.2") +
        "\r\nServerPort2=8002\r\n"
        "Name5=行情五\r\nIP5=" +
        scrambled("10.1.0.5") +
        "\r\nServerPort5=8005\r\nUdpPort5=1\r\n"
        "Index=2\r\n");
    TfrmConfigueNew form(env);
    ASSERT_EQ(form.tradeSites().size(), 3u);
    // Index is a one-based position in the loaded list, not the number in the key: Index=3 picks
    // the third site found, the one stored as Name5, which is combo index 2.
    EXPECT_EQ(child<QComboBox>(form, "CboServerIp")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(form, "CboPriceServerIp")->currentIndex(), 1);
    // ProxyType=2 shows as this entry and has to be written back as 2 further down.
    EXPECT_EQ(child<QComboBox>(form, "CboSocksType")->currentText(), "Socks 4");
    EXPECT_EQ(child<QLineEdit>(form, "EditSocksPassword")->text(), "pw-secret");
    EXPECT_EQ(child<QLineEdit>(form, "EditSocksPassword")->echoMode(), QLineEdit::Password);

    // Calls the handler directly instead of pressing the button; the key path has its own test
    // below.
    form.ztbtnOkClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());

    const IniFile saved = ini();
    struct Site {
        const char* section;
        int n;
        const char* name;
        const char* address;
        const char* port;
        const char* udp;  // null: no UdpPort key
    } expected[] = {
        {"Address", 1, "甲站", "10.0.0.1", "7001", "7101"},
        {"Address", 2, "乙|站", "10.0.0.2", "7002", "7102"},
        {"Address", 3, "丙站", "10.0.0.5", "7005", "7105"},
        {"PriceAddress", 1, "行情一", "10.1.0.1", "8001", nullptr},
        {"PriceAddress", 2, "行情二", "10.1.0.2", "8002", nullptr},
        {"PriceAddress", 3, "行情五", "10.1.0.5", "8005", nullptr},
    };
    for (const Site& s : expected) {
        const std::string n = std::to_string(s.n);
        SCOPED_TRACE(std::string(s.section) + n);
        EXPECT_EQ(saved.ReadString(s.section, "Name" + n), G(s.name));
        const std::string ip = saved.ReadString(s.section, "IP" + n);
        // Both checks are needed: the first shows that the address is not stored as it stands, the
        // second that the stored text still decodes to it.
        EXPECT_NE(ip, s.address);
        EXPECT_EQ(unscrambled(ip), s.address);
        EXPECT_EQ(saved.ReadString(s.section, "ServerPort" + n), s.port);
        // Checks that the key exists, not merely its value: the quote site 5 came in with
        // UdpPort5=1, and the save has to drop that key.
        EXPECT_EQ(saved.ValueExists(s.section, "UdpPort" + n), s.udp != nullptr);
        if (s.udp) {
            EXPECT_EQ(saved.ReadString(s.section, "UdpPort" + n), s.udp);
        }
    }
    // Site 5 is now number 3, so its old keys must be gone. Since loading reads past gaps, a
    // leftover Name5 would come back as a fourth site at the next start.
    for (const char* section : {"Address", "PriceAddress"}) {
        for (const char* key : {"Name5", "IP5", "ServerPort5", "UdpPort5", "Name4", "IP4"})
            EXPECT_FALSE(saved.ValueExists(section, key)) << section << " " << key;
    }
    EXPECT_EQ(saved.ReadString("Address", "Index"), "3");
    EXPECT_EQ(saved.ReadString("PriceAddress", "Index"), "2");
    // The save rewrites the address sections but must keep sections it does not own.
    EXPECT_EQ(saved.ReadString("Param", "Company"), "X");
    EXPECT_EQ(saved.ReadString("Address", "UseProxy"), "1");
    EXPECT_EQ(saved.ReadString("Address", "ProxyType"), "2");
    EXPECT_EQ(saved.ReadString("Address", "ProxyIp"), "192.168.9.9");
    EXPECT_EQ(saved.ReadString("Address", "UserName"), "who");
    EXPECT_EQ(unscrambled(saved.ReadString("Address", "UserPassword")), "pw-secret");

    // Neither an address nor the proxy password stands in the file in clear.
    const std::string bytes = iniBytes();
    // Searches the whole file rather than single keys, so a clear copy under any key or section
    // would be found.
    for (const char* clear :
         {"10.0.0.1", "10.0.0.2", "10.0.0.5", "10.1.0.1", "10.1.0.5", "pw-secret"})
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
}

// With the link on, choosing a site in one list chooses the same position in the other, provided
// that list is long enough; otherwise the other choice stays where it was. With the link off,
// neither list moves the other.
TEST_F(ConfigueTest, LinkedChoiceFollowsOnlyWhereTheOtherListHasTheSite) {
    struct Case {
        int quoteSites;
        bool linked;
        int expectedQuote;  // the quote choice after choosing the third trade site
        // For {2, true}: the third trade site has no partner, so the quote choice stays at 0.
        // Choosing quote 1 then moves trade to 1, and going back to trade 2 leaves quote at 1,
        // saved as Index 2. With three quote sites the last step moves quote to 2, saved as 3.
        int savedQuote;     // [PriceAddress] Index after the round trip below
    } cases[] = {{3, true, 2, 3}, {2, true, 0, 2}, {3, false, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quoteSites) + (c.linked ? " linked" : " apart"));
        std::string text = "[Address]\r\n";
        for (int n = 1; n <= 3; ++n)
            text += "Name" + std::to_string(n) + "=T" + std::to_string(n) + "\r\nIP" +
                    std::to_string(n) + "=" + scrambled("10.0.0." + std::to_string(n)) + "\r\n";
        // ExchangeAndPrice is the stored form of the link switch; it is read back at the end of
        // each case.
        text += std::string("Index=1\r\nExchangeAndPrice=") + (c.linked ? "1" : "0") +
                "\r\n[PriceAddress]\r\n";
        for (int n = 1; n <= c.quoteSites; ++n)
            text += "Name" + std::to_string(n) + "=P" + std::to_string(n) + "\r\nIP" +
                    std::to_string(n) + "=" + scrambled("10.1.0." + std::to_string(n)) + "\r\n";
        text += "Index=1\r\n";
        writeIni(text);

        TfrmConfigueNew form(env);
        auto* trade = child<QComboBox>(form, "CboServerIp");
        auto* quote = child<QComboBox>(form, "CboPriceServerIp");
        trade->setCurrentIndex(2);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test
        // has to emit it to reach the linking code.
        emit trade->activated(2);
        EXPECT_EQ(quote->currentIndex(), c.expectedQuote);
        // And the other way round: the second quote site chooses the second trade site.
        quote->setCurrentIndex(1);
        emit quote->activated(1);
        // When linked, trade drops from 2 to 1; when apart, it keeps the 2 set above.
        EXPECT_EQ(trade->currentIndex(), c.linked ? 1 : 2);
        // Chooses the third trade site again, so that the saved quote index shows whether the link
        // moved it a second time.
        trade->setCurrentIndex(2);
        emit trade->activated(2);

        form.ztbtnOkClick();
        const IniFile saved = ini();
        EXPECT_EQ(saved.ReadString("Address", "Index"), "3");
        EXPECT_EQ(saved.ReadString("PriceAddress", "Index"), std::to_string(c.savedQuote));
        EXPECT_EQ(saved.ReadBool("Address", "ExchangeAndPrice"), c.linked);
    }
}

// Goes through off, on, user check off, and off again before saving, so the file is written from a
// form whose proxy inputs have been emptied.
TEST_F(ConfigueTest, UntickingTheProxyEmptiesItsInputsAndWritesItOff) {
    writeIni(
        "[Address]\r\nUseProxy=1\r\nProxyType=1\r\nProxyIp=192.168.9.9\r\nProxyPort=1080\r\n"
        "UserCheck=1\r\nUserName=who\r\nUserPassword=" +
        scrambled("pw") + "\r\n");
    TfrmConfigueNew form(env);
    auto* use = child<QCheckBox>(form, "CheckBoxUseProxy");
    const char* edits[] = {"EditSocksServer", "EditSocksPort", "EditSocksUserName",
                           "EditSocksPassword"};
    ASSERT_TRUE(use->isChecked());
    for (const char* e : edits) EXPECT_TRUE(child<QLineEdit>(form, e)->isEnabled()) << e;

    // click() runs the same toggle path as the mouse, including the handlers that disable and
    // clear the inputs.
    use->click();
    EXPECT_FALSE(use->isChecked());
    EXPECT_FALSE(child<QComboBox>(form, "CboSocksType")->isEnabled());
    for (const char* e : edits) {
        EXPECT_FALSE(child<QLineEdit>(form, e)->isEnabled()) << e;
        EXPECT_TRUE(child<QLineEdit>(form, e)->text().isEmpty()) << e;
    }
    // Ticked again, server and port come back; the user inputs only with "使用用户验证".
    use->click();
    EXPECT_TRUE(child<QLineEdit>(form, "EditSocksServer")->isEnabled());
    // The user check was ticked in the file and stays ticked while the proxy is off, so the user
    // inputs come back together with the server.
    EXPECT_TRUE(child<QLineEdit>(form, "EditSocksUserName")->isEnabled());
    // Unticks the user check, which shuts the two user inputs while the proxy itself is still on.
    child<QCheckBox>(form, "CheckBoxUserCheck")->click();
    EXPECT_FALSE(child<QLineEdit>(form, "EditSocksUserName")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(form, "EditSocksPassword")->isEnabled());
    // Leaves the proxy off for the save; without this click UseProxy would be written as on.
    use->click();

    form.ztbtnOkClick();
    const IniFile saved = ini();
    // Off is written as "2", not "0" or an empty value, and on as "1". UserCheck follows the same
    // rule.
    EXPECT_EQ(saved.ReadString("Address", "UseProxy"), "2");
    for (const char* key : {"ProxyIp", "ProxyPort", "UserName"})
        EXPECT_EQ(saved.ReadString("Address", key), "") << key;
    EXPECT_EQ(saved.ReadString("Address", "UserCheck"), "2");
    const std::string password = saved.ReadString("Address", "UserPassword");
    // An empty password has to decode to empty again. The next check makes sure that the marker
    // for a failed scramble has not been stored in its place.
    EXPECT_EQ(unscrambled(password), "");
    EXPECT_NE(password, ctx.Protocol.scrambleFailMarker);
}

// A password that was never scrambled is taken as it stands instead of being rejected, and after a
// save the stored value has to decode to the same text.
TEST_F(ConfigueTest, ProxyPasswordStoredInClearIsShownAsIt) {
    writeIni("[Address]\r\nUseProxy=1\r\nUserCheck=1\r\nUserName=who\r\nUserPassword=plain\r\n");
    TfrmConfigueNew form(env);
    EXPECT_EQ(child<QLineEdit>(form, "EditSocksPassword")->text(), "plain");
    form.ztbtnOkClick();
    EXPECT_EQ(unscrambled(ini().ReadString("Address", "UserPassword")), "plain");
}

// Index=2 selects B at position 1. Deleting it leaves A and C, and the choice moves to position 0,
// the site before the deleted one.
TEST_F(ConfigueTest, DeleteAsksAndOnYesSelectsTheSiteBefore) {
    writeIni("[Address]\r\nName1=A\r\nIP1=" + scrambled("1.1.1.1") +
             "\r\nName2=B\r\nIP2=" + scrambled("2.2.2.2") +
             "\r\nName3=C\r\nIP3=" + scrambled("3.3.3.3") + "\r\nIndex=2\r\n");
    const std::string before = iniBytes();
    TfrmConfigueNew form(env);
    auto* trade = child<QComboBox>(form, "CboServerIp");

    // The answers are used up in order: the first delete gets No and must change nothing, the
    // second gets Yes.
    messages.answers = {MessageButton::No, MessageButton::Yes};
    form.btnDeleClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, U("是否真的要删除该站点？"));
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(form.tradeSites().size(), 3u);

    form.btnDeleClick();
    ASSERT_EQ(form.tradeSites().size(), 2u);
    // C has moved up into the place of B, in the form's list and in the combo alike.
    EXPECT_EQ(form.tradeSites()[1].name, "C");
    EXPECT_EQ(trade->count(), 2);
    EXPECT_EQ(trade->currentIndex(), 0);
    EXPECT_EQ(trade->itemText(1), "C");
    EXPECT_EQ(iniBytes(), before) << "nothing is written before 确认";

    // Cancelling after a confirmed delete drops the change, since deletes live in the form until
    // it is accepted.
    form.reject();
    EXPECT_EQ(iniBytes(), before);
}

// Replaces the site dialog by a function, so that the test sees what each button passes in and
// decides what comes back.
TEST_F(ConfigueTest, AddAndModifyGoThroughTheSiteEditor) {
    writeIni("[Address]\r\nName1=A\r\nIP1=" + scrambled("1.1.1.1") +
             "\r\nServerPort1=1\r\nUdpPort1=2\r\nIndex=1\r\n");
    TfrmConfigueNew form(env);
    std::vector<std::pair<SiteAddress, bool>> opened;
    SiteAddress next{"N", "9.9.9.9", "99", "98"};
    bool accept = true;
    // The site comes by reference and is both input and output; the return value says whether the
    // edit was accepted. A copy is recorded before the site is overwritten, so opened holds what
    // the form passed in. The captures are by reference, so changing next or accept later steers
    // the following calls.
    form.setSiteEditor([&](SiteAddress& site, bool quote) {
        opened.emplace_back(site, quote);
        if (accept) site = next;
        return accept;
    });

    // Modify works on the chosen site, here the one selected by Index=1, and replaces it in place.
    form.BtnModiClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first.address, "1.1.1.1") << "opened filled with the chosen site";
    EXPECT_EQ(form.tradeSites()[0].name, "N");

    next = {"Q", "8.8.8.8", "88", ""};
    form.btnPriceAddClick();
    EXPECT_TRUE(opened.back().second) << "a quote site";
    EXPECT_TRUE(opened.back().first.name.empty()) << "add opens empty";
    // A cancelled add must leave the list at one site, although the editor was opened.
    accept = false;
    form.BtnAddClick();
    EXPECT_EQ(form.tradeSites().size(), 1u) << "cancelled";
    accept = true;
    next = {"T2", "7.7.7.7", "77", "76"};
    form.BtnAddClick();
    // A newly added site becomes the chosen one: T2 goes to position 1, which is saved below as
    // Index 2.
    EXPECT_EQ(child<QComboBox>(form, "CboServerIp")->currentIndex(), 1);

    form.ztbtnOkClick();
    const IniFile saved = ini();
    EXPECT_EQ(saved.ReadString("Address", "Name1"), "N");
    EXPECT_EQ(unscrambled(saved.ReadString("Address", "IP1")), "9.9.9.9");
    EXPECT_EQ(saved.ReadString("Address", "UdpPort1"), "98");
    EXPECT_EQ(saved.ReadString("Address", "Name2"), "T2");
    EXPECT_EQ(saved.ReadString("Address", "Index"), "2");
    EXPECT_EQ(saved.ReadString("PriceAddress", "Name1"), "Q");
    EXPECT_EQ(unscrambled(saved.ReadString("PriceAddress", "IP1")), "8.8.8.8");
    EXPECT_EQ(saved.ReadString("PriceAddress", "Index"), "1");
}

// Index=7 points past the single site, so the combo shows no choice (-1). A plain "position plus
// one" would then write 0; the save has to write 1 instead. The quote section is absent and gets 1
// as well.
TEST_F(ConfigueTest, NoChoiceWritesIndexOne) {
    writeIni("[Address]\r\nName1=A\r\nIP1=" + scrambled("1.1.1.1") + "\r\nIndex=7\r\n");
    TfrmConfigueNew form(env);
    EXPECT_EQ(child<QComboBox>(form, "CboServerIp")->currentIndex(), -1);
    form.ztbtnOkClick();
    EXPECT_EQ(ini().ReadString("Address", "Index"), "1");
    EXPECT_EQ(ini().ReadString("PriceAddress", "Index"), "1");
}

TEST_F(ConfigueTest, FailedSaveLeavesTheOldFileAndWarns) {
    writeIni("[Address]\r\nName1=A\r\nIP1=" + scrambled("1.1.1.1") +
             "\r\nName2=B\r\nIP2=" + scrambled("2.2.2.2") + "\r\nIndex=1\r\n");
    const std::string before = iniBytes();
    // The temporary file of the save cannot be made: a folder stands in its place.
    std::filesystem::create_directory(env.iniPath() + ".tmp");
    TfrmConfigueNew form(env);
    messages.answers = {MessageButton::Yes};
    // Gives the form a change to save; without one, an unchanged file would prove little.
    form.btnDeleClick();
    ASSERT_EQ(form.tradeSites().size(), 1u);

    form.ztbtnOkClick();
    EXPECT_EQ(iniBytes(), before);
    // Two messages: the delete question first, then the warning about the failed save.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, U("配置文件有错误！"));
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Warning);
    // The dialog still closes as accepted; the failure is reported by the warning and not by the
    // result.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Removes the blocking folder, which std::filesystem::remove can do because it is empty.
    std::filesystem::remove(env.iniPath() + ".tmp");
}

TEST_F(ConfigueTest, ChooseBestTellsTheLoginAtOnce) {
    writeIni("[Address]\r\nChooseBestTradeServer=1\r\n");
    TfrmConfigueNew form(env);
    std::vector<bool> told;
    // The hook is set after the form has loaded its settings, so the list holds the clicks and not
    // the initial state.
    form.setChooseBestHook([&](bool on) { told.push_back(on); });
    auto* box = child<QCheckBox>(form, "chkChooseBestTradeServer");
    EXPECT_TRUE(box->isChecked());
    box->click();
    box->click();
    // The box starts ticked, so two clicks report false and then true. Nothing has been confirmed
    // yet: the hook runs on the click, not on the save.
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(ConfigueTest, EnterAndArrowsMoveBetweenTheProxyInputs) {
    writeIni("[Address]\r\nUseProxy=1\r\nUserCheck=1\r\n");
    TfrmConfigueNew form(env);
    form.show();
    // Focus and key events need an active window, so the test waits here before it sets focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* type = child<QComboBox>(form, "CboSocksType");
    auto* server = child<QLineEdit>(form, "EditSocksServer");
    auto* port = child<QLineEdit>(form, "EditSocksPort");
    type->setFocus();
    // Down in a combo box would normally pick the next item; the form has to catch the key first
    // and move the focus instead.
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), server);
    EXPECT_EQ(type->currentIndex(), 0) << "the combo keeps its item";
    QTest::keyClick(server, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), port);
    QTest::keyClick(port, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), server);
    EXPECT_TRUE(form.isVisible()) << "Enter presses no button";
}

// Enter on a focused button presses it, as Space does; Enter in the inputs still only moves.
TEST_F(ConfigueTest, EnterPressesTheFocusedButton) {
    struct Case {
        const char* button;
        std::optional<bool> quoteSiteEdited;  // the site editor ran (for a quote site)
        int questions;                        // "是否真的要删除该站点？"
        // -1 stands for a dialog that stays open. It cannot clash with a real result, as QDialog
        // uses 0 for Rejected and 1 for Accepted.
        int result;
        bool written;
    } cases[] = {
        {"BtnAdd", false, 0, -1, false},
        {"btnPriceModi", true, 0, -1, false},
        {"btnDele", std::nullopt, 1, -1, false},
        {"BtnOk", std::nullopt, 0, QDialog::Accepted, true},
        {"btnCancel", std::nullopt, 0, QDialog::Rejected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Written again for each case, because the case that presses BtnOk saves and changes the
        // file.
        writeIni("[Address]\r\nName1=A\r\nIP1=" + scrambled("1.1.1.1") +
                 "\r\nIndex=1\r\n[PriceAddress]\r\nName1=Q\r\nIP1=" + scrambled("2.2.2.2") +
                 "\r\nIndex=1\r\n");
        const std::string before = iniBytes();
        messages.clear();
        // No keeps the list unchanged in the delete case; the other cases ask nothing.
        messages.answers = {MessageButton::No};
        TfrmConfigueNew form(env);
        std::optional<bool> edited;
        // Notes which kind of site was asked for and then cancels, so an add or modify button
        // leaves the lists as they were.
        form.setSiteEditor([&](SiteAddress&, bool quote) {
            edited = quote;
            return false;
        });
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto* button = child<QPushButton>(form, c.button);
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Return);
        // Comparing the optionals checks two things at once: whether the editor ran, and if so for
        // which kind of site.
        EXPECT_EQ(edited, c.quoteSiteEdited);
        EXPECT_EQ(static_cast<int>(messages.shown.size()), c.questions);
        if (c.result < 0) {
            EXPECT_TRUE(form.isVisible());
        } else {
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), c.result);
        }
        // The bytes may differ for BtnOk alone; the other buttons must leave the file untouched.
        EXPECT_EQ(iniBytes() != before, c.written);
    }
}

// Enter walks the site dialog input by input to "确认" and presses it there.
TEST(AddressForm, EnterWalksTheInputsAndPressesTheButtons) {
    // These tests have no fixture, so they set up the application themselves.
    WidgetTestApp();
    const SiteAddress site{"A", "10.0.0.1", "7001", "7101"};
    struct Case {
        bool quote;
        // One Enter for each enabled input, starting at the name: four for a trade site, three for
        // a quote site.
        int entersToOk;  // the quote site's UDP port edit is disabled and skipped
    } cases[] = {{false, 4}, {true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quote);
        TfrmAddress form(site, c.quote);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto* name = form.findChild<QLineEdit*>("EdtName");
        auto* ok = form.findChild<QPushButton*>("btnOk");
        ASSERT_TRUE(name && ok);
        name->setFocus();
        for (int i = 0; i < c.entersToOk; ++i) {
            // Together with the check after the loop, this fixes the count exactly: the OK button
            // is reached by the last Enter and not before.
            ASSERT_NE(QApplication::focusWidget(), ok) << i;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(form.isVisible()) << "Enter in an input presses no button";
        }
        ASSERT_EQ(QApplication::focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Accepting has closed the dialogs above, so the cancel button gets a new one.
    TfrmAddress form(site, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* cancel = form.findChild<QPushButton*>("btnCancel");
    cancel->setFocus();
    // The keypad's Enter is a different key code from Return in Qt, so it is tested separately and
    // has to press the button too.
    QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(AddressForm, EditsOneSiteAndQuoteSitesHaveNoUdpPort) {
    WidgetTestApp();
    // Site names are held in GBK, while the edits show Unicode; the form converts both ways, which
    // the two name checks below cover.
    const SiteAddress site{G("站点"), "10.0.0.1", "7001", "7101"};
    for (bool quote : {false, true}) {
        TfrmAddress form(site, quote);
        auto* address = form.findChild<QLineEdit*>("EdtAddress");
        auto* udp = form.findChild<QLineEdit*>("EdtUdpPort");
        ASSERT_TRUE(address && udp);
        EXPECT_EQ(address->echoMode(), QLineEdit::Password);
        EXPECT_EQ(address->maxLength(), 15);
        EXPECT_EQ(form.findChild<QLineEdit*>("EdtName")->maxLength(), 12);
        EXPECT_EQ(udp->isEnabled(), !quote);
        EXPECT_EQ(form.findChild<QLineEdit*>("EdtName")->text(), U("站点"));
        address->setText("10.0.0.9");
        // setText works on a disabled edit too, so this also puts text into the UDP port edit of a
        // quote site.
        udp->setText("1");
        const SiteAddress edited = form.site();
        EXPECT_EQ(edited.name, G("站点"));
        EXPECT_EQ(edited.address, "10.0.0.9");
        // For a quote site the typed "1" is ignored and the port passed in, 7101, is returned
        // unchanged; for a trade site the edit's text wins.
        EXPECT_EQ(edited.udpPort, quote ? "7101" : "1");
    }
}

}  // namespace

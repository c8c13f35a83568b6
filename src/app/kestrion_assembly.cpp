#include "app/kestrion_assembly.h"

#include <QLineEdit>

#include "common/ui/qt_gbk.h"
#include "mainform/usb_key_recheck.h"
#include "platform/sound.h"
#include "trading/bank_transfer_page.h"
#include "trading/batch_entrust_page.h"
#include "trading/bill_page.h"
#include "trading/default_amount_list.h"
#include "trading/default_amount_page.h"
#include "trading/hold_page.h"
#include "trading/margin_list_page.h"
#include "trading/modi_pass_page.h"
#include "trading/normal_config_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_log_page.h"
#include "trading/parked_page.h"
#include "trading/price_list_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_current_page.h"
#include "trading/query_entrust_page.h"
#include "trading/sound_config_page.h"
#include "trading/quote_pick_page.h"
#include "trading/quick_code_page.h"
#include "trading/reserve_page.h"
#include "trading/select_price_code_page.h"
#include "trading/reprice_page.h"

std::vector<std::function<void(TfrmMain&)>> KestrionPages(SoundAlerts& sounds,
                                                         UsbKeyRecheck& usbKey) {
    return {[&sounds, &usbKey](TfrmMain& form) {
        const PageServices s = form.Services();
        // The entry first: the order list and the holdings fill the tabs under it.
        auto* defaultAmounts = new DefaultAmountList(&form, s.clientFolder() + "DefaultAmount.ini");
        auto* entry = new NormalEntrustPage(form, s, *defaultAmounts);
        auto* orders = new OrderListPage(form, s, *entry);
        auto* queryEntrust = new QueryEntrustPage(form, s, *orders);
        auto* margins = new MarginListPage(form, s);
        new RepricePage(form, s, *entry, *orders, *queryEntrust, *margins);
        auto* queryBusin = new QueryBusinPage(form, s);
        new QueryCurrentPage(form, s);
        auto* hold = new HoldPage(form, s, *entry);
        new OrderLogPage(form, s);
        new NormalConfigPage(form, s, *entry);
        new DefaultAmountPage(form, s, *defaultAmounts);  // on the tab the settings page laid out
        auto* parked = new ParkedPage(form, s, *entry, *orders, *defaultAmounts);
        new SoundConfigPage(form, s, sounds);
        auto* quotePicks = new QuotePickPage(form, s);
        quotePicks->AddEntryTarget(entry);
        quotePicks->AddEntryTarget(parked);
        new PriceListPage(form, s, *quotePicks);
        new SelectPriceCodePage(form, s);
        auto* quick = new QuickCodePage(form, s, *entry);
        quotePicks->AddEntryTarget(new BatchEntrustPage(form, s, *quick));
        auto* transfer = new BankTransferPage(form, s, *hold, usbKey);
        auto* passwords = new ModiPassPage(form, s);
        // A new fund password is the transfer password from now on.
        QObject::connect(passwords, &ModiPassPage::fundPasswordChanged, transfer,
                         [transfer](const std::string& password) {
                             transfer->EdtClientMovePass->setText(QStringFromGbk(password));
                         });
        new ReservePage(form, s);
        new BillPage(form, s, usbKey);
        QObject::connect(parked, &ParkedPage::codeEdited, quick,
                         [quick, parked] { quick->ExpandQuickCode(*parked); });
        // The code filters of the order and fill queries expand quick codes too.
        for (QLineEdit* filter : {queryEntrust->EdtQueryEntrustCode, queryBusin->EdtQueryBusinCode})
            QObject::connect(filter, &QLineEdit::textEdited, quick,
                             [quick, filter] { quick->ExpandQuickCode(*filter); });
    }};
}

std::unique_ptr<TfrmMain> MakeKestrionMainWindow(MainEnvironment& env, SoundAlerts& sounds,
                                                 UsbKeyRecheck& usbKey) {
    env.pages = KestrionPages(sounds, usbKey);
    auto form = std::make_unique<TfrmMain>(env);
    form->playAlert = [&sounds](int kind) { sounds.PlaySoundAlert(kind); };
    if (!form->FormCreate()) return nullptr;
    return form;
}

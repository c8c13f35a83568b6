/*
 * Puts the main window together. MakeKestrionMainWindow stores the page maker in the environment,
 * makes the form, connects its alerts to the sounds and runs FormCreate, which decides whether
 * start-up goes on. KestrionPages returns a single function that makes all the pages in one run,
 * with later pages given the earlier ones they work with.
 */
#include "app/kestrion_assembly.h"

#include "platform/sound.h"
#include "trading/hold_page.h"
#include "trading/normal_config_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_log_page.h"
#include "trading/price_list_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_current_page.h"
#include "trading/query_entrust_page.h"
#include "trading/sound_config_page.h"
#include "trading/quote_pick_page.h"
#include "trading/quick_code_page.h"
#include "trading/select_price_code_page.h"
#include "trading/reprice_page.h"

std::vector<std::function<void(TfrmMain&)>> KestrionPages(SoundAlerts& sounds) {
    // Captured by reference and kept in env.pages, so `sounds` must live as long as this function
    // can be called.
    return {[&sounds](TfrmMain& form) {
        // The entry first: the order list and the holdings fill the tabs under it.
        auto* entry = new NormalEntrustPage(form);
        auto* orders = new OrderListPage(form, *entry);
        auto* queryEntrust = new QueryEntrustPage(form, *orders);
        new RepricePage(form, *entry, *orders, *queryEntrust);
        new QueryBusinPage(form);
        new QueryCurrentPage(form);
        new HoldPage(form, *entry);
        new OrderLogPage(form);
        new NormalConfigPage(form, *entry);
        new SoundConfigPage(form, sounds);
        auto* quotePicks = new QuotePickPage(form);
        quotePicks->AddEntryTarget(entry);
        new PriceListPage(form, *quotePicks);
        new SelectPriceCodePage(form);
        new QuickCodePage(form, *entry);
    }};
}

std::unique_ptr<TfrmMain> MakeKestrionMainWindow(MainEnvironment& env, SoundAlerts& sounds) {
    env.pages = KestrionPages(sounds);
    auto form = std::make_unique<TfrmMain>(env);
    form->playAlert = [&sounds](int kind) { sounds.PlaySoundAlert(kind); };
    // On a false result the unique_ptr destroys the form before null is returned.
    if (!form->FormCreate()) return nullptr;
    return form;
}

#include "app/kestrion_assembly.h"

#include "platform/sound.h"
#include "trading/hold_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_log_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_current_page.h"
#include "trading/query_entrust_page.h"
#include "trading/reprice_page.h"

std::vector<std::function<void(TfrmMain&)>> KestrionPages() {
    return {[](TfrmMain& form) {
        // The entry first: the order list and the holdings fill the tabs under it.
        auto* entry = new NormalEntrustPage(form);
        auto* orders = new OrderListPage(form, *entry);
        auto* queryEntrust = new QueryEntrustPage(form, *orders);
        new RepricePage(form, *entry, *orders, *queryEntrust);
        new QueryBusinPage(form);
        new QueryCurrentPage(form);
        new HoldPage(form, *entry);
        new OrderLogPage(form);
    }};
}

std::unique_ptr<TfrmMain> MakeKestrionMainWindow(MainEnvironment& env, SoundAlerts& sounds) {
    env.pages = KestrionPages();
    auto form = std::make_unique<TfrmMain>(env);
    form->playAlert = [&sounds](int kind) { sounds.PlaySoundAlert(kind); };
    if (!form->FormCreate()) return nullptr;
    return form;
}

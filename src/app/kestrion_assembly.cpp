#include "app/kestrion_assembly.h"

#include "platform/sound.h"
#include "trading/hold_page.h"
#include "trading/normal_entrust_page.h"
#include "trading/order_list_page.h"
#include "trading/order_log_page.h"
#include "trading/query_busin_page.h"
#include "trading/query_current_page.h"
#include "trading/query_entrust_page.h"

std::vector<std::function<void(TfrmMain&)>> KestrionPages() {
    return {
        &NormalEntrustPage::Make, &OrderListPage::Make,   &QueryEntrustPage::Make,
        &QueryBusinPage::Make,    &QueryCurrentPage::Make, &HoldPage::Make,
        &OrderLogPage::Make,
    };
}

std::unique_ptr<TfrmMain> MakeKestrionMainWindow(MainEnvironment& env, SoundAlerts& sounds) {
    env.pages = KestrionPages();
    auto form = std::make_unique<TfrmMain>(env);
    form->playAlert = [&sounds](int kind) { sounds.PlaySoundAlert(kind); };
    if (!form->FormCreate()) return nullptr;
    return form;
}

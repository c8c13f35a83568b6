// The margin settings list (系统 / 合约信息) in the real main window against brokerage-sim: the
// first tick's page and every next page asked from the position of the page before, until the
// last; a server that names the same position again does not keep the list paging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/new_list.h"
#include "support/qt_app.h"
#include "system_handlers.h"
#include "trading/margin_list_page.h"
#include "trading/order_page_fixture.h"

namespace {

// The window logged in with the margin pages the sim read recorded; `rewrite`, when set, changes
// each page before it leaves.
struct MarginFixture {
    explicit MarginFixture(std::function<std::string(std::string)> rewriteAnswer = {})
        : rewrite(std::move(rewriteAnswer)),
          f("80001", "111111", [this](MainHarness& h) {
              HandlerTable& table = h.base.sim.trade().handlers();
              const SimHandler original = *table.find("5309");
              table.add("5309", [this, original](const SimRequest& r, SimSession& s) {
                  asked.push_back(r.body);
                  SimReply reply = original(r, s);
                  if (rewrite) reply.body = rewrite(reply.body);
                  return reply;
              });
          }) {
        if (f.ok) list = f.form->findChild<MarginListPage*>()->NewListCodeBail;
    }

    std::function<std::string(std::string)> rewrite;
    std::vector<std::string> asked;  // the bodies of 5309, as the sim read them
    OrderPageFixture f;
    TNewList* list = nullptr;
};

TEST(MarginListE2e, PagesToTheEndOfTheList) {
    MarginFixture m;
    ASSERT_TRUE(m.f.ok && m.list) << m.f.h.shownTexts();
    const auto& contracts = m.f.h.base.sim.office().contracts();
    const size_t pages = (contracts.size() + kMarginPageSize - 1) / kMarginPageSize;
    ASSERT_GT(pages, 2u);
    ASSERT_TRUE(PumpUntil([&] { return m.list->RowCount() == static_cast<int>(contracts.size()); }))
        << m.list->RowCount();
    ASSERT_EQ(m.asked.size(), pages);
    EXPECT_EQ(m.asked[0], "0||80001|111111|||0||\r\n");
    for (size_t i = 1; i < pages; ++i)
        EXPECT_EQ(m.asked[i], "0||80001|111111|||0|" + std::to_string(i * kMarginPageSize) + "|");
    // Every contract once, in the sim's order.
    for (size_t i = 0; i < contracts.size(); ++i)
        EXPECT_EQ(m.list->FieldByName(static_cast<int>(i), "Code").AsString(),
                  contracts[i]->config.code);
    const auto sugar = [&] {
        for (int row = 0; row < m.list->RowCount(); ++row)
            if (m.list->FieldByName(row, "Code").AsString() == "SR705") return row;
        return -1;
    }();
    ASSERT_GE(sugar, 0);
    EXPECT_EQ(m.list->FieldByName(sugar, "PriceStep").AsString(), "1");
    EXPECT_EQ(m.list->FieldByName(sugar, "BailRatio").AsString().back(), '%');
}

TEST(MarginListE2e, APositionNamedAgainEndsThePaging) {
    // Every page's last record names the position "4".
    MarginFixture m([](std::string body) {
        std::vector<std::string> lines;
        ForEachRecord(body, [&](std::string_view l) { lines.emplace_back(l); });
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i)
            out += (i + 1 == lines.size() ? SetField(lines[i], "4", 24) : lines[i]) + "\r\n";
        return out;
    });
    ASSERT_TRUE(m.f.ok && m.list) << m.f.h.shownTexts();
    ASSERT_TRUE(PumpUntil([&] { return m.asked.size() == 2; }));
    // Nothing more comes; the two pages are listed.
    for (int i = 0; i < 20; ++i) {
        m.f.form->Timer().tick();
        QApplication::processEvents();
    }
    EXPECT_EQ(m.asked.size(), 2u);
    EXPECT_EQ(m.asked[1], "0||80001|111111|||0|4|");
    EXPECT_EQ(m.list->RowCount(), static_cast<int>(2 * kMarginPageSize));
}

}  // namespace

#pragma once
// Communication settings ("通讯设置"): the trade and quote sites of Kestrion.ini, the proxy and
// the automatic choice of the fastest site. TfrmAddress edits one site.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "login/address_form.h"
#include "login/login_environment.h"

class TfrmConfigueNew : public QDialog {
    Q_OBJECT

public:
    TfrmConfigueNew(LoginEnvironment& env, QWidget* parent = nullptr);
    ~TfrmConfigueNew() override;

    // Told at once when "登录时自动选择最快的交易站点" is ticked or unticked.
    void setChooseBestHook(std::function<void(bool)> hook);

    // Edits one site and returns true on OK; `quote` for a quote site (no UDP port). Runs
    // TfrmAddress modally unless replaced (tests).
    using SiteEditor = std::function<bool(SiteAddress& site, bool quote)>;
    void setSiteEditor(SiteEditor editor);

    // The sites as the form holds them, in list order (texts GBK, addresses in clear).
    const std::vector<SiteAddress>& tradeSites() const;
    const std::vector<SiteAddress>& quoteSites() const;

    // Handlers (also reachable from tests).
    void ztbtnOkClick();
    void BtnAddClick();
    void BtnModiClick();
    void btnDeleClick();
    void btnPriceAddClick();
    void btnPriceModiClick();
    void btnPriceDeleClick();
    void CboServerIpChange(int index);
    void CboPriceServerIpChange(int index);
    void CheckBoxUseProxyClick();
    void CheckBoxUserCheckClick();
    void chkChooseBestTradeServerClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

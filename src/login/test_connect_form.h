#pragma once
// The speed test of the trade sites ("交易测速"): connects to every site of Kestrion.ini at
// once, sends each the echo 5999 and shows the answer time and how crowded each site is.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "login/fastest_site.h"
#include "login/login_environment.h"

class TNewList;
class QPushButton;
class QTimer;

class TfrmTestConnect : public QDialog {
    Q_OBJECT

public:
    // Builds the rows and sockets from Kestrion.ini and starts the test at once (also when the
    // form stays hidden, as the login's automatic choice uses it).
    TfrmTestConnect(LoginEnvironment& env, QWidget* parent = nullptr);
    ~TfrmTestConnect() override;

    // Called with the chosen row's name when the user confirms a site.
    void setSiteSelector(std::function<void(const std::string&)> selector);

    // Time (as the login reads it from the Time column), client count, connection limit and
    // name of each row, in the list's order.
    std::vector<FastestSiteRow> fastestRows() const;

    // Handlers.
    void btnTestClick();
    void btnOkClick();
    void tmrEnableTimer();
    // The events of row `row`'s connection: connected (the 5999 goes out), data arrived, and
    // a failed connect or a broken connection (10060, a connect that did not finish in 5 s,
    // shows "连接超时").
    void ServerConnect(int row);
    void ServerRead(int row);
    void ServerError(int row, int error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

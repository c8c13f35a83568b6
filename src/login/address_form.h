#pragma once
// "站点地址维护": edits one trade or quote site of the communication settings.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

// One site as the communication settings hold it; texts are GBK, the address in clear.
struct SiteAddress {
    std::string name;
    std::string address;
    std::string serverPort;
    std::string udpPort;  // trade sites only
};

class TfrmAddress : public QDialog {
    Q_OBJECT

public:
    // `quote`: a quote site, whose UDP port edit is disabled and greyed.
    TfrmAddress(const SiteAddress& site, bool quote, QWidget* parent = nullptr);
    ~TfrmAddress() override;

    // The site as the edits hold it (the UDP port stays as given for a quote site).
    SiteAddress site() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SiteAddress original_;
    bool quote_ = false;
    QLineEdit* EdtName = nullptr;
    QLineEdit* EdtAddress = nullptr;
    QLineEdit* EdtServerPort = nullptr;
    QLineEdit* EdtUdpPort = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Runs TfrmAddress modally over `parent` on `site`; true (and `site` changed) on OK.
bool EditSiteAddress(QWidget* parent, SiteAddress& site, bool quote);

#pragma once
// The USB key's certificate check: the key opened with its password, the user's certificate
// read, its validity, its user name against the client's name and its verification against the
// authority's blacklist, each step shown in a hint label and written to the client's ca.log.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/operator_record.h"

class CertEngine;
class IniFile;
class MessageService;
class QDateTime;
class QLabel;
class QWidget;
struct CertEngineSettings;

// What the certificate check needs besides the run's state: where boxes go, the key's engine
// and the authority's web address, which the validity messages name.
struct UsbKeyEnvironment {
    ProgramContext& ctx;
    MessageService& messages;
    CertEngine& engine;
    std::string webAddress;  // GBK
};

// Kestrion.ini [CA]: Module (the key's PKCS#11 module, an absolute path), CACert and CRL (the
// authority's certificate and revocation list; a relative path is taken in the program
// folder), WebAddress.
CertEngineSettings ReadCertEngineSettings(const IniFile& ini, const std::string& exeDir);
std::string ReadCAWebAddress(const IniFile& ini);

// The words for a result of the key's engine: "" for 0 and for codes without words.
QString CAErrorText(uint32_t code);
// One line of ca.log: "yyyy-MM-dd HH:mm:ss->" + the text (at most kCALogTextMax bytes) + CR LF.
constexpr size_t kCALogTextMax = 4108;
std::string CALogLine(const QDateTime& at, std::string_view gbkText);
// The client's folder under the program folder (the program folder followed by the client number).
std::string ClientFolderOf(const ProgramContext& ctx);

struct TUsbKeyRequest {
    std::string Password;       // GBK, trimmed
    QLabel* HintLabel = nullptr;  // the progress texts; may be hidden
    std::string UserName;  // GBK: the client's name
};

class TRCDoneForCA {
public:
    // Boxes open over `boxParent`.
    TRCDoneForCA(UsbKeyEnvironment& env, QWidget* boxParent);

    // ca.log goes into `dir`; without a folder nothing is logged.
    void SetLogDir(std::string dir) { logDir_ = std::move(dir); }
    bool VerifyUsbKey(TUsbKeyRequest& request);
    // Appends one line to `fileName`; a failure says so in a box and the check goes on.
    void WriteLog(const std::string& fileName, std::string_view gbkText);

    int WrongPasswordCount() const { return wrongPasswords_; }
    const std::string& Certificate() const { return certificate_; }  // DER bytes
    int DaysLeft() const { return daysLeft_; }

private:
    bool check(TUsbKeyRequest& request);
    void hint(TUsbKeyRequest& request, const char* utf8);
    void log(std::string_view gbkText);
    void warn(const QString& text);

    UsbKeyEnvironment& env_;
    QWidget* boxParent_;
    std::string logDir_;
    int wrongPasswords_ = 0;
    std::string certificate_;
    int daysLeft_ = 0;
    std::string detail_;
};

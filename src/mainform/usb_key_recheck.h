#pragma once
// The USB key checked again before a step that needs it (a bill confirmation, a bank transfer):
// the key is opened with the password of the certificate login, and its certificate must be the
// one read at the login.
class QLabel;
class QWidget;

enum class KeyRecheck {
    NotRequired,       // the client logs in without a certificate: the request's flag is "False"
    Passed,            // the key's certificate is the login's: the request's flag is "True"
    Failed,            // the check failed and has said why: nothing is sent
    OtherCertificate,  // the key holds another certificate: the caller says so, nothing is sent
};

class UsbKeyRecheck {
public:
    virtual ~UsbKeyRecheck() = default;
    // `hint` shows the check's progress texts (it may be hidden); boxes open over `parent`.
    virtual KeyRecheck Recheck(QLabel* hint, QWidget* parent) = 0;
};

// A login made without a certificate: there is no key to check again.
class NoKeyRecheck final : public UsbKeyRecheck {
public:
    KeyRecheck Recheck(QLabel*, QWidget*) override { return KeyRecheck::NotRequired; }
};

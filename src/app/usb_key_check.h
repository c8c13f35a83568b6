#pragma once
// The USB key checked again before a bill confirmation or a bank transfer: with a certificate
// login, the key is opened with the login's key password and must hold the login's certificate.
#include "login/ca_check.h"
#include "mainform/usb_key_recheck.h"

class CertificateKeyRecheck final : public UsbKeyRecheck {
public:
    explicit CertificateKeyRecheck(UsbKeyEnvironment& env) : env_(env) {}
    KeyRecheck Recheck(QLabel* hint, QWidget* parent) override;

private:
    UsbKeyEnvironment& env_;
};

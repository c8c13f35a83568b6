#include "app/usb_key_check.h"

#include <QDir>

KeyRecheck CertificateKeyRecheck::Recheck(QLabel* hint, QWidget* parent) {
    const TROperator& op = env_.ctx.Operator;
    if (!op.CALogin) return KeyRecheck::NotRequired;
    // A check of its own, logging into the client's folder like the login's.
    TRCDoneForCA check(env_, parent);
    const std::string folder = ClientFolderOf(env_.ctx);
    QDir().mkpath(QString::fromStdString(folder));
    check.SetLogDir(folder);
    TUsbKeyRequest request;
    request.Password = op.CAPassword;
    request.HintLabel = hint;
    request.UserName = op.ClientName;
    if (!check.VerifyUsbKey(request)) return KeyRecheck::Failed;
    // The whole certificate, byte for byte: DER holds zero bytes early on.
    return check.Certificate() == op.CertText ? KeyRecheck::Passed : KeyRecheck::OtherCertificate;
}

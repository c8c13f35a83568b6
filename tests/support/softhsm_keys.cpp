/*
 * Builds throwaway certificate authorities, a revocation list and SoftHSM2 tokens in one temporary
 * folder, using GnuTLS for the certificates and the softhsm2-util and p11tool programs for the
 * tokens. The constructor makes the authorities first, since the list and every user certificate
 * are signed with them, and ends with no key inserted. makeKey() then issues a certificate, writes
 * it to a token of its own and returns that token's configuration file, which insert() selects
 * through the environment. Failures collect in error_, and makeKey() does nothing while it is set.
 */
#include "support/softhsm_keys.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdlib>
#include <fstream>

namespace {

// The security officer PIN that softhsm2-util needs to initialize a token; the p11tool calls log
// in with the user PIN instead.
const char* const kSoPin = "87654321";

// An empty result means success, so it can be assigned straight to error_. Truncation lets
// writeCrl() and removeKey() replace their earlier files.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out ? std::string() : "cannot write " + path;
}

// Copies by length, because DER may hold zero bytes, and then frees the buffer GnuTLS allocated.
// The caller's datum must not be read again until another export has filled it.
std::string Exported(gnutls_datum_t d) {
    std::string s(reinterpret_cast<const char*>(d.data), d.size);
    gnutls_free(d.data);
    return s;
}

// Runs a tool with SOFTHSM2_CONF (and the key's password for p11tool); "" or what went wrong.
std::string Run(const QString& program, const QStringList& args, const std::string& conf,
                const std::string& pin = {}) {
    // The variables are set for the child process alone, so making a key does not change which key
    // this program has inserted. GNUTLS_PIN spares p11tool a prompt, and the merged channels put
    // the tool's error output into the returned text.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SOFTHSM2_CONF"), QString::fromStdString(conf));
    if (!pin.empty()) env.insert(QStringLiteral("GNUTLS_PIN"), QString::fromStdString(pin));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return program.toStdString() + " " + args.join(QLatin1Char(' ')).toStdString() + ": " +
               p.readAll().toStdString();
    }
    return {};
}

}  // namespace

// Both handles start as null, so an authority abandoned halfway through MakeAuthority() frees just
// what it had got.
struct SoftHsmKeys::Authority {
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    ~Authority() {
        if (crt) gnutls_x509_crt_deinit(crt);
        if (key) gnutls_x509_privkey_deinit(key);
    }
};

namespace {

// When generation fails after the init, `key` still holds an allocated handle, which the caller
// has to free.
bool NewKey(gnutls_x509_privkey_t& key) {
    return gnutls_x509_privkey_init(&key) >= 0 &&
           gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA,
                                        GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1),
                                        0) >= 0;
}

// Fills in everything but the issuer, which signing takes from the issuer's certificate. Signing
// must come last, as the signature covers these fields.
bool Describe(gnutls_x509_crt_t crt, gnutls_x509_privkey_t key, const std::string& cn,
              long serial, time_t from, time_t to) {
    // The serial is written as two bytes, high byte first: 101 becomes 00 65 and 258 becomes 01
    // 02. It has to fit in 16 bits.
    const unsigned char serialBytes[] = {static_cast<unsigned char>(serial >> 8),
                                         static_cast<unsigned char>(serial)};
    return gnutls_x509_crt_set_version(crt, 3) >= 0 && gnutls_x509_crt_set_key(crt, key) >= 0 &&
           gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn.data(),
                                         static_cast<unsigned>(cn.size())) >= 0 &&
           gnutls_x509_crt_set_serial(crt, serialBytes, sizeof serialBytes) >= 0 &&
           gnutls_x509_crt_set_activation_time(crt, from) >= 0 &&
           gnutls_x509_crt_set_expiration_time(crt, to) >= 0;
}

std::unique_ptr<SoftHsmKeys::Authority> MakeAuthority(const std::string& cn, long serial) {
    auto ca = std::make_unique<SoftHsmKeys::Authority>();
    const time_t now = std::time(nullptr);
    // Valid from a day ago for about ten years. The constraints mark it as an authority with no
    // limit on path length (-1), and the key usage allows signing certificates and revocation
    // lists. Passing its own certificate and key to the signing call makes it self-signed.
    if (!NewKey(ca->key) || gnutls_x509_crt_init(&ca->crt) < 0 ||
        !Describe(ca->crt, ca->key, cn, serial, now - 86400, now + 3650L * 86400) ||
        gnutls_x509_crt_set_basic_constraints(ca->crt, 1, -1) < 0 ||
        gnutls_x509_crt_set_key_usage(ca->crt, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN) <
            0 ||
        gnutls_x509_crt_sign2(ca->crt, ca->crt, ca->key, GNUTLS_DIG_SHA256, 0) < 0) {
        return nullptr;
    }
    return ca;
}
}  // namespace

// Looks for the module and for both programs that makeKey() runs, and names the first one missing.
std::string SoftHsmKeys::Unavailable() {
    if (!QFile::exists(QString::fromLatin1(kSoftHsmModule))) {
        return std::string("SoftHSM2's module ") + kSoftHsmModule + " is not installed";
    }
    for (const char* tool : {"softhsm2-util", "p11tool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return std::string(tool) + " is not installed";
        }
    }
    return {};
}

SoftHsmKeys::SoftHsmKeys() {
    // A writable array, because mkdtemp puts the chosen name in place of the X's. dir_ is set only
    // after it succeeds, so the destructor removes nothing when no folder was made.
    char pattern[] = "/tmp/kes-keys-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "cannot make a temporary folder";
        return;
    }
    dir_ = pattern;
    ca_ = MakeAuthority("Kestrion Test CA", 1);
    otherCa_ = MakeAuthority("Other Test CA", 2);
    if (!ca_ || !otherCa_) {
        error_ = "cannot make the authorities";
        return;
    }
    gnutls_datum_t pem{};
    gnutls_x509_crt_export2(ca_->crt, GNUTLS_X509_FMT_PEM, &pem);
    error_ = WriteFile(caFile(), Exported(pem));
    // Written even though nothing is revoked yet, so that the file named by settings() exists from
    // the start.
    if (error_.empty()) writeCrl();
    if (error_.empty()) removeKey();
}

SoftHsmKeys::~SoftHsmKeys() {
    if (!dir_.empty()) QDir(QString::fromStdString(dir_)).removeRecursively();
}

CertEngineSettings SoftHsmKeys::settings() const {
    return {kSoftHsmModule, caFile(), crlFile()};
}

// Builds the whole list anew from revokedPem_, so earlier revocations stay in it. It is dated an
// hour back and runs for 30 days, with each revocation placed a minute ago, so that all of them
// already hold when a test checks.
void SoftHsmKeys::writeCrl() {
    gnutls_x509_crl_t crl = nullptr;
    gnutls_x509_crl_init(&crl);
    const time_t now = std::time(nullptr);
    gnutls_x509_crl_set_version(crl, 2);
    gnutls_x509_crl_set_this_update(crl, now - 3600);
    gnutls_x509_crl_set_next_update(crl, now + 30L * 86400);
    for (const std::string& pem : revokedPem_) {
        gnutls_x509_crt_t crt = nullptr;
        gnutls_x509_crt_init(&crt);
        const gnutls_datum_t d{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                               static_cast<unsigned>(pem.size())};
        gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_PEM);
        gnutls_x509_crl_set_crt(crl, crt, now - 60);
        gnutls_x509_crt_deinit(crt);
    }
    gnutls_datum_t out{};
    if (gnutls_x509_crl_sign2(crl, ca_->crt, ca_->key, GNUTLS_DIG_SHA256, 0) < 0 ||
        gnutls_x509_crl_export2(crl, GNUTLS_X509_FMT_PEM, &out) < 0) {
        error_ = "cannot sign the revocation list";
    } else {
        error_ = WriteFile(crlFile(), Exported(out));
    }
    gnutls_x509_crl_deinit(crl);
}

std::string SoftHsmKeys::makeKey(const UserCertificate& cert, const std::string& pin) {
    if (!error_.empty()) return {};
    // Each key gets its own token directory and configuration, so changing SOFTHSM2_CONF swaps one
    // key for another even though all tokens carry the label "usb1".
    const std::string name = "key" + std::to_string(++keys_);
    const std::string tokens = dir_ + "/" + name + ".tokens";
    const std::string conf = dir_ + "/" + name + ".conf";
    QDir().mkpath(QString::fromStdString(tokens));
    error_ = WriteFile(conf, "directories.tokendir = " + tokens +
                                 "\nobjectstore.backend = file\nlog.level = ERROR\n");
    if (!error_.empty()) return {};

    // The user's key and certificate.
    Authority& issuer = cert.fromOtherAuthority ? *otherCa_ : *ca_;
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    const time_t now = std::time(nullptr);
    std::string keyPem, certPem;
    // The validity offsets are added to the present time: the defaults run from yesterday to a
    // year ahead, while a validToS of -3600 gives a certificate that expired an hour ago. Serials
    // count up from 101 across both authorities, so no two keys of a fixture share one; the
    // revocation list identifies certificates by serial.
    if (!NewKey(key) || gnutls_x509_crt_init(&crt) < 0 ||
        !Describe(crt, key, cert.commonName, ++serial_, now + cert.validFromS,
                  now + cert.validToS) ||
        gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE) < 0 ||
        gnutls_x509_crt_sign2(crt, issuer.crt, issuer.key, GNUTLS_DIG_SHA256, 0) < 0) {
        error_ = "cannot make the user's certificate";
    } else {
        gnutls_datum_t out{};
        gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out);
        keyPem = Exported(out);
        gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out);
        certPem = Exported(out);
        // The DER form is kept for lastCertificate() before the token is written, and the next key
        // made replaces it.
        gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_DER, &out);
        lastDer_ = Exported(out);
    }
    // Freed on success and failure alike: what follows works from the exported PEM text.
    if (crt) gnutls_x509_crt_deinit(crt);
    if (key) gnutls_x509_privkey_deinit(key);
    if (!error_.empty()) return {};

    const std::string keyFile = dir_ + "/" + name + ".key.pem";
    const std::string certFile = dir_ + "/" + name + ".crt.pem";
    if (!(error_ = WriteFile(keyFile, keyPem)).empty()) return {};
    if (!(error_ = WriteFile(certFile, certPem)).empty()) return {};
    // The list is rewritten just for a revoked certificate, and before the token is made, so it
    // already names the certificate when the key is handed out.
    if (cert.revoked) {
        revokedPem_.push_back(certPem);
        writeCrl();
        if (!error_.empty()) return {};
    }

    const QString module = QString::fromLatin1(kSoftHsmModule);
    const QString token = QStringLiteral("pkcs11:token=usb1");
    // --free takes the first uninitialized slot. The label given here is what the
    // "pkcs11:token=usb1" address finds in the p11tool calls.
    error_ = Run(QStringLiteral("softhsm2-util"),
                 {"--init-token", "--free", "--label", "usb1", "--pin",
                  QString::fromStdString(pin), "--so-pin", kSoPin},
                 conf);
    if (error_.empty() && cert.authorityOnKey) {
        // Written first, so that a reader taking the first certificate would take this one.
        error_ = Run(QStringLiteral("p11tool"),
                     {"--provider", module, "--login", "--write", "--load-certificate",
                      QString::fromStdString(caFile()), "--label", "ca", "--id", "02", token},
                     conf, pin);
    }
    // The private key and the user's certificate share id 01, by which PKCS #11 users pair them;
    // the authority's certificate has 02 to stay apart. Without this step the token holds a
    // certificate that it cannot sign for.
    if (error_.empty() && cert.privateKeyOnKey) {
        error_ = Run(QStringLiteral("p11tool"),
                     {"--provider", module, "--login", "--write", "--load-privkey",
                      QString::fromStdString(keyFile), "--label", "user", "--id", "01", token},
                     conf, pin);
    }
    if (error_.empty()) {
        error_ = Run(QStringLiteral("p11tool"),
                     {"--provider", module, "--login", "--write", "--load-certificate",
                      QString::fromStdString(certFile), "--label", "user", "--id", "01", token},
                     conf, pin);
    }
    // The key is made but not inserted; the caller passes this path to insert().
    return error_.empty() ? conf : std::string();
}

// The environment belongs to the whole process, so one key is inserted at a time, whichever
// SoftHsmKeys object made it.
void SoftHsmKeys::insert(const std::string& key) {
    qputenv("SOFTHSM2_CONF", QByteArray::fromStdString(key));
}

// Points SoftHSM2 at an empty token directory instead of unsetting the variable, which would let
// it fall back to the machine's own configuration. Repeated calls reuse the same folder and file.
void SoftHsmKeys::removeKey() {
    const std::string tokens = dir_ + "/none.tokens";
    const std::string conf = dir_ + "/none.conf";
    QDir().mkpath(QString::fromStdString(tokens));
    error_ = WriteFile(conf, "directories.tokendir = " + tokens +
                                 "\nobjectstore.backend = file\nlog.level = ERROR\n");
    insert(conf);
}

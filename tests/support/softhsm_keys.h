#pragma once
// USB keys for the certificate tests: SoftHSM2 tokens in a temporary folder, each holding one
// user's key and certificate, issued by a certificate authority the fixture makes, with the
// authority's revocation list. Validity is relative to the clock at the time of the test.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/cert_engine.h"

constexpr const char* kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

struct UserCertificate {
    std::string commonName;              // UTF-8
    long validFromS = -86400;            // activation, seconds from now
    long validToS = 365L * 86400;        // expiry, seconds from now
    bool revoked = false;                // listed in the authority's revocation list
    bool fromOtherAuthority = false;     // issued by an authority the client does not trust
    bool authorityOnKey = false;         // the key also holds the authority's certificate
    bool privateKeyOnKey = true;         // the key holds the certificate's private key
};

class SoftHsmKeys {
public:
    // Empty when the tests can run here, else why not (for GTEST_SKIP).
    static std::string Unavailable();

    SoftHsmKeys();
    ~SoftHsmKeys();
    SoftHsmKeys(const SoftHsmKeys&) = delete;
    SoftHsmKeys& operator=(const SoftHsmKeys&) = delete;

    // A new key with password `pin` holding a certificate made from `cert`; returns the key's
    // SoftHSM2 configuration file. The revocation list is written again.
    std::string makeKey(const UserCertificate& cert, const std::string& pin);
    // Puts the key in: SOFTHSM2_CONF names its configuration.
    static void insert(const std::string& key);
    // No key inserted: a configuration without tokens.
    void removeKey();

    // The certificate on the last key made, DER.
    const std::string& lastCertificate() const { return lastDer_; }
    // The engine's settings: SoftHSM2's module, the authority's certificate and list.
    CertEngineSettings settings() const;
    const std::string& folder() const { return dir_; }
    std::string caFile() const { return dir_ + "/ca.pem"; }
    std::string crlFile() const { return dir_ + "/crl.pem"; }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    struct Authority;  // a key and its self-signed certificate

private:
    void writeCrl();

    std::string dir_;
    std::string error_;
    std::unique_ptr<Authority> ca_;
    std::unique_ptr<Authority> otherCa_;
    std::vector<std::string> revokedPem_;
    std::string lastDer_;
    int keys_ = 0;
    long serial_ = 100;
};

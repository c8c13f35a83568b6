#pragma once
// The certificate engine of the USB key: opens the key with its password, reads the user's own
// certificate, tells its days of validity left and its user name, and verifies it against the
// certificate authority's certificate and blacklist. Every call returns a 32-bit result:
// 0 for success, else 8204xxxx whose last two hexadecimal digits name the failure.
#include <cstdint>
#include <string>

namespace CertCode {
constexpr uint32_t Ok = 0;
constexpr uint32_t Fail(uint8_t n) {
    return 0x82040000u | n;
}
constexpr uint8_t KeyDevice = 0x02;       // the key could not be read or written
constexpr uint8_t WrongPassword = 0x03;   // the key's password is wrong
constexpr uint8_t SystemError = 0x04;     // a call the key does not support
constexpr uint8_t ReadCertificate = 0x06; // no certificate of the user on the key
constexpr uint8_t BufferTooShort = 0x09;  // the certificate or a detail is longer than its buffer
constexpr uint8_t Initialise = 0x0A;      // no key, or the key's module did not start
constexpr uint8_t BadCertificate = 0x0F;  // unreadable, or not valid yet
constexpr uint8_t Expired = 0x12;
constexpr uint8_t Chain = 0x14;           // not issued by the certificate authority
constexpr uint8_t VerifyChain = 0x15;     // the issuer's signature does not hold
constexpr uint8_t Revoked = 0x16;
constexpr uint8_t Blacklist = 0x17;       // the blacklist file is missing, unreadable or unsigned
constexpr uint8_t ConfigFile = 0x35;      // the authority's certificate file is missing or unreadable
}  // namespace CertCode

// The detail item that holds the certificate's user name.
constexpr int kCertUserNameItem = 17;
// The buffers the key's calls fill.
constexpr size_t kCertBufferSize = 2048;
constexpr size_t kCertDetailSize = 100;

enum class CertLoad {
    Loaded,
    LibraryMissing,  // the key's module file cannot be loaded
    EntryMissing,    // the module has no entry point
};

class CertEngine {
public:
    virtual ~CertEngine() = default;
    virtual CertLoad Load() = 0;
    virtual void Unload() = 0;
    // Opens the key with `password`.
    virtual uint32_t InitialSession(const std::string& password) = 0;
    // The user's own certificate (the one with a private key on the key), DER bytes.
    virtual uint32_t GetSelfCertificate(const std::string& password, std::string& der) = 0;
    // Whole days of validity left; 0 or less once it has expired.
    virtual uint32_t GetCertValidDate(const std::string& der, int& daysLeft) = 0;
    // Detail `item` of the certificate as GBK text (kCertUserNameItem: its user name).
    virtual uint32_t GetCertDetail(const std::string& der, int item, std::string& detail) = 0;
    // Reads the authority's certificate and blacklist for VerifyCertificate.
    virtual uint32_t SetConfiguration(int kind) = 0;
    // 0 when the certificate was issued by the authority, is in its validity and not revoked.
    virtual uint32_t VerifyCertificate(const std::string& der) = 0;
};

struct CertEngineSettings {
    std::string modulePath;  // the key's PKCS#11 module, an absolute path
    std::string caFile;      // the certificate authority's certificate (PEM or DER)
    std::string crlFile;     // the authority's revocation list (PEM or DER)
};

// The engine over GnuTLS's PKCS#11 and X.509 support. The module is loaded from its absolute
// path only (a bare name would be looked up along the library path). The first token with a
// label is the key. Validity is measured at the computer's time.
class Pkcs11CertEngine final : public CertEngine {
public:
    explicit Pkcs11CertEngine(CertEngineSettings settings);
    ~Pkcs11CertEngine() override;

    CertLoad Load() override;
    void Unload() override;
    uint32_t InitialSession(const std::string& password) override;
    uint32_t GetSelfCertificate(const std::string& password, std::string& der) override;
    uint32_t GetCertValidDate(const std::string& der, int& daysLeft) override;
    uint32_t GetCertDetail(const std::string& der, int item, std::string& detail) override;
    uint32_t SetConfiguration(int kind) override;
    uint32_t VerifyCertificate(const std::string& der) override;

private:
    uint32_t tokenUrl(std::string& url) const;

    CertEngineSettings settings_;
    void* module_ = nullptr;     // our own handle, held while loaded
    bool providerUp_ = false;    // GnuTLS started the module
    std::string caDer_;
    std::string crlDer_;
};

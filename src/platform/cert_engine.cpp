/*
 * Opens a PKCS#11 key through GnuTLS, picks out the user's certificate and judges it with X.509
 * calls. Load comes first, because the calls that need the key find it through tokenUrl, which
 * fails until GnuTLS has started the module. InitialSession and GetSelfCertificate log in with a
 * password lent by a PinScope. The certificate then goes back to the caller as DER bytes, which
 * GetCertValidDate, GetCertDetail and VerifyCertificate take. VerifyCertificate also needs caDer_
 * and crlDer_, which SetConfiguration fills and Unload empties.
 */
#include "platform/cert_engine.h"

#include <dlfcn.h>
#include <gnutls/gnutls.h>
#include <gnutls/pkcs11.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "common/gbk.h"

namespace {

using CertCode::Fail;

// The password handed to the key through GnuTLS's PIN callback, once: a second ask means the
// key refused it, and asking again would only spend the key's tries.
struct PinSource {
    // Borrowed from the caller, so the string must outlive the PinScope that points to it.
    const std::string* password = nullptr;
};

// Answers GnuTLS's request for the PIN: 0 with the password copied into `pin`, or an error that
// ends the login. The attempt number and the two texts are ignored.
int GivePin(void* userdata, int /*attempt*/, const char*, const char*, unsigned int flags,
            char* pin, size_t pinMax) {
    auto* source = static_cast<PinSource*>(userdata);
    // GnuTLS sets this flag after a refused PIN. LoginFailure turns the error returned here into
    // WrongPassword.
    if (!source || !source->password || (flags & GNUTLS_PIN_WRONG)) {
        return GNUTLS_E_PKCS11_PIN_ERROR;
    }
    // The copy includes the closing null, so a password of 32 bytes does not fit a buffer of 32.
    if (source->password->size() + 1 > pinMax) return GNUTLS_E_PKCS11_PIN_ERROR;
    std::memcpy(pin, source->password->c_str(), source->password->size() + 1);
    return 0;
}

// Sets the PIN callback for one call into the key and clears it after, so that the password is
// held nowhere once the call returns.
class PinScope {
public:
    explicit PinScope(const std::string& password) {
        source_.password = &password;
        // The callback is one setting for the whole process, so two scopes must not overlap: the
        // first to end would clear the callback of the other.
        gnutls_pkcs11_set_pin_function(GivePin, &source_);
    }
    ~PinScope() { gnutls_pkcs11_set_pin_function(nullptr, nullptr); }
    // GnuTLS holds the address of source_, and a copy would clear the callback at its own end
    // while the first scope is still in use.
    PinScope(const PinScope&) = delete;
    PinScope& operator=(const PinScope&) = delete;

private:
    PinSource source_;
};

// Sorts the login errors for InitialSession. A refused PIN has its own code; a locked or expired
// one shares Initialise with the token, slot and device errors; the rest become KeyDevice.
uint32_t LoginFailure(int rc) {
    switch (rc) {
    case GNUTLS_E_PKCS11_PIN_ERROR:
        return Fail(CertCode::WrongPassword);
    case GNUTLS_E_PKCS11_PIN_LOCKED:
    case GNUTLS_E_PKCS11_PIN_EXPIRED:
    case GNUTLS_E_PKCS11_TOKEN_ERROR:
    case GNUTLS_E_PKCS11_SLOT_ERROR:
    case GNUTLS_E_PKCS11_DEVICE_ERROR:
        return Fail(CertCode::Initialise);
    default:
        return Fail(CertCode::KeyDevice);
    }
}

struct CrtDeleter {
    void operator()(gnutls_x509_crt_t c) const { gnutls_x509_crt_deinit(c); }
};
using Crt = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CrtDeleter>;

struct CrlDeleter {
    void operator()(gnutls_x509_crl_t c) const { gnutls_x509_crl_deinit(c); }
};
using Crl = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crl_t>, CrlDeleter>;

// A view, not a copy: `bytes` must stay alive and unchanged while the datum is in use. The const
// is cast away because gnutls_datum_t has a non-const pointer; the import calls only read through
// it.
gnutls_datum_t Datum(const std::string& bytes) {
    gnutls_datum_t d;
    d.data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    d.size = static_cast<unsigned>(bytes.size());
    return d;
}

// A certificate or a revocation list read from `bytes` in `format`; empty when unreadable.
template <class Owned, class Handle>
Owned Imported(const std::string& bytes, gnutls_x509_crt_fmt_t format, int (*init)(Handle*),
               int (*import)(Handle, const gnutls_datum_t*, gnutls_x509_crt_fmt_t)) {
    Handle handle = nullptr;
    if (init(&handle) < 0) return nullptr;
    // Owned before the import, so that a failed import frees the handle on return.
    Owned owned(handle);
    const gnutls_datum_t d = Datum(bytes);
    if (import(handle, &d, format) < 0) return nullptr;
    return owned;
}

Crt ImportCrt(const std::string& bytes, gnutls_x509_crt_fmt_t format) {
    return Imported<Crt>(bytes, format, gnutls_x509_crt_init, gnutls_x509_crt_import);
}

Crl ImportCrl(const std::string& bytes, gnutls_x509_crt_fmt_t format) {
    return Imported<Crl>(bytes, format, gnutls_x509_crl_init, gnutls_x509_crl_import);
}

// An empty file counts as read and leaves `out` empty; bad() reports only an error during the
// reading.
bool ReadWholeFile(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A PEM or DER file as DER bytes: `import` reads the bytes in a format into an owned object,
// `exportDer` writes the object out (gnutls_x509_crt_export2, gnutls_x509_crl_export2).
template <class Import, class Export>
bool FileAsDer(const std::string& path, std::string& der, Import import, Export exportDer) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // Bytes without a PEM block fail the first import and are then tried as DER.
    auto object = import(bytes, GNUTLS_X509_FMT_PEM);
    if (!object) object = import(bytes, GNUTLS_X509_FMT_DER);
    if (!object) return false;
    gnutls_datum_t out{};
    if (exportDer(object.get(), GNUTLS_X509_FMT_DER, &out) < 0) return false;
    // `der` is written only at this point, so after a failure it keeps what the caller had in it.
    der.assign(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    return true;
}

// Owns both the objects and the array that a GnuTLS list import allocates. An object picked out of
// the list must not be used after the list has ended.
struct ObjectList {
    gnutls_pkcs11_obj_t* items = nullptr;
    unsigned count = 0;
    ~ObjectList() {
        for (unsigned i = 0; i < count; ++i) gnutls_pkcs11_obj_deinit(items[i]);
        gnutls_free(items);
    }
};

}  // namespace

Pkcs11CertEngine::Pkcs11CertEngine(CertEngineSettings settings) : settings_(std::move(settings)) {}

Pkcs11CertEngine::~Pkcs11CertEngine() {
    Unload();
}

CertLoad Pkcs11CertEngine::Load() {
    // Starting from the unloaded state lets Load be called again without leaking the earlier
    // module. It also drops what SetConfiguration read, so that call must follow again.
    Unload();
    const std::string& path = settings_.modulePath;
    // The empty test comes first because front() needs a character.
    if (path.empty() || path.front() != '/') return CertLoad::LibraryMissing;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) return CertLoad::LibraryMissing;
    // C_GetFunctionList is the entry point a PKCS#11 module exports. A library without it is
    // closed again.
    if (!dlsym(module_, "C_GetFunctionList")) {
        Unload();
        return CertLoad::EntryMissing;
    }
    // Only this module: none of the system's configured ones.
    if (gnutls_pkcs11_init(GNUTLS_PKCS11_FLAG_MANUAL, nullptr) < 0) return CertLoad::Loaded;
    // A module that GnuTLS cannot start still gives Loaded. providerUp_ then stays false, and
    // tokenUrl answers Initialise to the calls that need the key.
    providerUp_ = gnutls_pkcs11_add_provider(path.c_str(), nullptr) >= 0;
    // Unload shuts GnuTLS's side down only when providerUp_ is true, so the init above has to be
    // undone here.
    if (!providerUp_) gnutls_pkcs11_deinit();
    return CertLoad::Loaded;
}

void Pkcs11CertEngine::Unload() {
    // GnuTLS lets go of the module before dlclose drops our handle, since its shutdown calls into
    // the module.
    if (providerUp_) {
        gnutls_pkcs11_set_pin_function(nullptr, nullptr);
        gnutls_pkcs11_deinit();
        providerUp_ = false;
    }
    if (module_) {
        dlclose(module_);
        module_ = nullptr;
    }
    // An empty string means not configured: VerifyCertificate then fails instead of going by an
    // earlier blacklist.
    caDer_.clear();
    crlDer_.clear();
}

// Walks the tokens from index 0 and takes the first whose label can be read and is not empty. The
// walk ends when GnuTLS has no token at index i, so no key at all and only unlabelled tokens both
// give Initialise.
uint32_t Pkcs11CertEngine::tokenUrl(std::string& url) const {
    if (!providerUp_) return Fail(CertCode::Initialise);
    for (unsigned i = 0;; ++i) {
        char* u = nullptr;
        const int rc = gnutls_pkcs11_token_get_url(i, GNUTLS_PKCS11_URL_GENERIC, &u);
        if (rc < 0) return Fail(CertCode::Initialise);  // no (initialised) key inserted
        const std::string candidate(u);
        gnutls_free(u);
        char label[256] = {};
        size_t size = sizeof label;
        if (gnutls_pkcs11_token_get_info(candidate.c_str(), GNUTLS_PKCS11_TOKEN_LABEL, label,
                                         &size) >= 0 &&
            label[0] != '\0') {
            url = candidate;
            return CertCode::Ok;
        }
    }
}

// Tests the password by listing the private keys with the login flag, which makes GnuTLS log in.
// The list itself is dropped: a key that takes the password but holds no private key still gives
// Ok.
uint32_t Pkcs11CertEngine::InitialSession(const std::string& password) {
    std::string url;
    if (const uint32_t rc = tokenUrl(url); rc != CertCode::Ok) return rc;
    PinScope pin(password);
    ObjectList keys;
    const int rc = gnutls_pkcs11_obj_list_import_url4(
        &keys.items, &keys.count, url.c_str(),
        GNUTLS_PKCS11_OBJ_FLAG_LOGIN | GNUTLS_PKCS11_OBJ_FLAG_PRIVKEY);
    return rc < 0 ? LoginFailure(rc) : CertCode::Ok;
}

// Lists the private keys, then the certificates, and exports the first certificate whose id equals
// that of a private key. `der` is empty after any failure.
uint32_t Pkcs11CertEngine::GetSelfCertificate(const std::string& password, std::string& der) {
    der.clear();
    std::string url;
    if (const uint32_t rc = tokenUrl(url); rc != CertCode::Ok) return rc;
    PinScope pin(password);
    // The user's own certificate is the one whose id a private key on the key shares. (The ids
    // are matched here: GnuTLS's own matching leaks its list of key ids.)
    ObjectList keys, certs;
    int rc = gnutls_pkcs11_obj_list_import_url4(
        &keys.items, &keys.count, url.c_str(),
        GNUTLS_PKCS11_OBJ_FLAG_LOGIN | GNUTLS_PKCS11_OBJ_FLAG_PRIVKEY);
    // The certificates are listed only if the keys were, so rc holds the first error and the tests
    // below serve both calls.
    if (rc >= 0) {
        rc = gnutls_pkcs11_obj_list_import_url4(
            &certs.items, &certs.count, url.c_str(),
            GNUTLS_PKCS11_OBJ_FLAG_LOGIN | GNUTLS_PKCS11_OBJ_FLAG_CRT);
    }
    // Unlike in InitialSession, a locked PIN or a device error ends as ReadCertificate here.
    if (rc == GNUTLS_E_PKCS11_PIN_ERROR) return Fail(CertCode::WrongPassword);
    if (rc < 0) return Fail(CertCode::ReadCertificate);
    auto idOf = [](gnutls_pkcs11_obj_t obj) {
        unsigned char id[256];
        size_t size = sizeof id;
        // An id that cannot be read becomes empty. Empty ids are left out on both sides, or a key
        // and a certificate without ids would match each other.
        if (gnutls_pkcs11_obj_get_info(obj, GNUTLS_PKCS11_OBJ_ID, id, &size) < 0) {
            return std::string();
        }
        return std::string(reinterpret_cast<const char*>(id), size);
    };
    std::vector<std::string> keyIds;
    for (unsigned i = 0; i < keys.count; ++i) {
        if (std::string id = idOf(keys.items[i]); !id.empty()) keyIds.push_back(std::move(id));
    }
    // Borrowed from `certs`, which frees the object when the method ends, so the export has to
    // happen before that.
    gnutls_pkcs11_obj_t own = nullptr;
    for (unsigned i = 0; i < certs.count && !own; ++i) {
        const std::string id = idOf(certs.items[i]);
        if (!id.empty() && std::find(keyIds.begin(), keyIds.end(), id) != keyIds.end()) {
            own = certs.items[i];
        }
    }
    if (!own) return Fail(CertCode::ReadCertificate);
    gnutls_datum_t out{};
    if (gnutls_pkcs11_obj_export2(own, &out) < 0) return Fail(CertCode::ReadCertificate);
    der.assign(reinterpret_cast<const char*>(out.data), out.size);
    gnutls_free(out.data);
    // 2048 bytes still pass, 2049 do not.
    if (der.size() > kCertBufferSize) {
        der.clear();
        return Fail(CertCode::BufferTooShort);
    }
    return CertCode::Ok;
}

uint32_t Pkcs11CertEngine::GetCertValidDate(const std::string& der, int& daysLeft) {
    const Crt crt = ImportCrt(der, GNUTLS_X509_FMT_DER);
    if (!crt) return Fail(CertCode::BadCertificate);
    const std::time_t expires = gnutls_x509_crt_get_expiration_time(crt.get());
    if (expires == static_cast<std::time_t>(-1)) return Fail(CertCode::BadCertificate);
    // Part of a day left counts as a day; a certificate expired by part of a day has 0.
    const double seconds = std::difftime(expires, std::time(nullptr));
    // With 36 hours left, 1.5 rounds up to 2. Expired for 36 hours, 1.5 rounds down and gives -1;
    // expired for 12 hours gives 0.
    daysLeft = seconds > 0 ? static_cast<int>(std::ceil(seconds / 86400.0))
                           : -static_cast<int>(std::floor(-seconds / 86400.0));
    return CertCode::Ok;
}

uint32_t Pkcs11CertEngine::GetCertDetail(const std::string& der, int item, std::string& detail) {
    detail.clear();
    if (item != kCertUserNameItem) return Fail(CertCode::SystemError);
    const Crt crt = ImportCrt(der, GNUTLS_X509_FMT_DER);
    if (!crt) return Fail(CertCode::BadCertificate);
    char name[1024] = {};
    size_t size = sizeof name;
    if (gnutls_x509_crt_get_dn_by_oid(crt.get(), GNUTLS_OID_X520_COMMON_NAME, 0, 0, name, &size) <
        0) {
        return Fail(CertCode::BadCertificate);
    }
    // The limit is measured after the conversion, in GBK bytes: 50 two-byte characters fill the
    // 100.
    detail = Utf8ToGbk(std::string_view(name, size));
    if (detail.size() > kCertDetailSize) {
        detail.clear();
        return Fail(CertCode::BufferTooShort);
    }
    return CertCode::Ok;
}

// Reads both files anew; `kind` has no effect. If the authority's file fails, both strings stay
// empty; if only the blacklist fails, caDer_ stays filled. VerifyCertificate then reports
// ConfigFile or Blacklist accordingly.
uint32_t Pkcs11CertEngine::SetConfiguration(int /*kind*/) {
    caDer_.clear();
    crlDer_.clear();
    if (!FileAsDer(settings_.caFile, caDer_, ImportCrt, gnutls_x509_crt_export2)) {
        return Fail(CertCode::ConfigFile);
    }
    if (!FileAsDer(settings_.crlFile, crlDer_, ImportCrl, gnutls_x509_crl_export2)) {
        return Fail(CertCode::Blacklist);
    }
    // A blacklist that the authority did not sign would let anyone clear a revoked certificate.
    const Crt ca = ImportCrt(caDer_, GNUTLS_X509_FMT_DER);
    const Crl crl = ImportCrl(crlDer_, GNUTLS_X509_FMT_DER);
    gnutls_x509_crt_t issuers[] = {ca.get()};
    unsigned verify = 0;
    // The verify call can succeed and still report a bad signature through `verify`, so both
    // results are tested. The null tests come first to keep a null handle out of the call.
    if (!ca || !crl || gnutls_x509_crl_verify(crl.get(), issuers, 1, 0, &verify) < 0 ||
        verify != 0) {
        crlDer_.clear();
        return Fail(CertCode::Blacklist);
    }
    return CertCode::Ok;
}

// Builds a trust list for this one call out of the stored authority certificate and blacklist,
// then maps the status bits GnuTLS reports to one code.
uint32_t Pkcs11CertEngine::VerifyCertificate(const std::string& der) {
    if (caDer_.empty()) return Fail(CertCode::ConfigFile);
    if (crlDer_.empty()) return Fail(CertCode::Blacklist);
    const Crt crt = ImportCrt(der, GNUTLS_X509_FMT_DER);
    if (!crt) return Fail(CertCode::BadCertificate);

    gnutls_x509_trust_list_t list = nullptr;
    if (gnutls_x509_trust_list_init(&list, 0) < 0) return Fail(CertCode::SystemError);
    struct ListDeleter {
        gnutls_x509_trust_list_t l;
        // The 1 makes the list free what was added to it as well.
        ~ListDeleter() { gnutls_x509_trust_list_deinit(l, 1); }
    } listOwner{list};
    // The list takes the authority's certificate and the blacklist as its own.
    Crt ca = ImportCrt(caDer_, GNUTLS_X509_FMT_DER);
    Crl crl = ImportCrl(crlDer_, GNUTLS_X509_FMT_DER);
    if (!ca || !crl) return Fail(CertCode::SystemError);
    gnutls_x509_crt_t cas[] = {ca.get()};
    if (gnutls_x509_trust_list_add_cas(list, cas, 1, 0) != 1) return Fail(CertCode::SystemError);
    // Released only once the list has taken it. Earlier, a failed add would leak the certificate;
    // without the release it would be freed twice.
    ca.release();
    gnutls_x509_crl_t crls[] = {crl.get()};
    if (gnutls_x509_trust_list_add_crls(list, crls, 1, 0, 0) != 1) {
        return Fail(CertCode::Blacklist);
    }
    crl.release();

    gnutls_x509_crt_t chain[] = {crt.get()};
    unsigned status = 0;
    if (gnutls_x509_trust_list_verify_crt(list, chain, 1, 0, &status, nullptr) < 0) {
        return Fail(CertCode::VerifyChain);
    }
    if (status == 0) return CertCode::Ok;
    // Several bits can be set together and the first match decides: a certificate both revoked and
    // expired gives Revoked.
    if (status & (GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA)) {
        return Fail(CertCode::Chain);
    }
    if (status & GNUTLS_CERT_SIGNATURE_FAILURE) return Fail(CertCode::VerifyChain);
    if (status & GNUTLS_CERT_REVOKED) return Fail(CertCode::Revoked);
    if (status & GNUTLS_CERT_EXPIRED) return Fail(CertCode::Expired);
    if (status & GNUTLS_CERT_NOT_ACTIVATED) return Fail(CertCode::BadCertificate);
    if (status & (GNUTLS_CERT_REVOCATION_DATA_SUPERSEDED |
                  GNUTLS_CERT_REVOCATION_DATA_ISSUED_IN_FUTURE)) {
        return Fail(CertCode::Blacklist);
    }
    // A status with none of the bits above is still a refusal.
    return Fail(CertCode::VerifyChain);
}

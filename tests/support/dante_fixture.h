#pragma once
// A real SOCKS 4/5 proxy for the proxy tests: danted on 127.0.0.1 on a free port with a config
// generated into a temporary folder, started as a daemon (-D) and stopped through its pid file.
// start() returns only once the port accepts connections; stop() waits until the server and its
// children are gone. Needs a QCoreApplication.
#include <sys/types.h>

#include <QTemporaryDir>
#include <string>

class DanteServer {
public:
    enum class Method {
        None,      // socksmethod: none
        Username,  // socksmethod: username (RFC 1929 against the system's accounts; needs root)
    };

    DanteServer() = default;
    ~DanteServer() { stop(); }
    DanteServer(const DanteServer&) = delete;
    DanteServer& operator=(const DanteServer&) = delete;

    // The danted program, or empty when it is not installed.
    static std::string Program();

    // Starts the server; false with the reason (and the server's log) in `error`. Without
    // `udpAssociate` its rules refuse UDP ASSOCIATE.
    bool start(Method method, std::string& error, bool udpAssociate = true);
    // Stops the server; false when it or one of its children could not be ended.
    bool stop();

    bool running() const { return pid_ > 0; }
    quint16 port() const { return port_; }
    std::string log() const;

private:
    bool startOnce(Method method, std::string& error, bool udpAssociate);

    QTemporaryDir dir_;
    quint16 port_ = 0;
    pid_t pid_ = 0;
};

// A system account for the proxy's user check: added with useradd -M and chpasswd, removed with
// userdel when the object goes. Only root can do this.
class TemporarySystemUser {
public:
    TemporarySystemUser() = default;
    ~TemporarySystemUser() { remove(); }
    TemporarySystemUser(const TemporarySystemUser&) = delete;
    TemporarySystemUser& operator=(const TemporarySystemUser&) = delete;

    static bool CanCreate();  // running as root
    bool create(const std::string& name, const std::string& password, std::string& error);
    void remove();

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

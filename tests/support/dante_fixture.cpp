/*
 * Runs a real danted SOCKS server on the loopback address for tests, and creates and removes
 * system users with a password. A start first ends the previous daemon, then makes up to three
 * attempts, each of which writes a configuration for a free port, launches danted and polls until
 * its pid file names a living process and the port accepts connections. The pid found there is
 * what stop() later works from, so it must be 0 whenever no daemon is being managed. Process
 * states are read from /proc, which ties the code to Linux.
 */
#include "support/dante_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Looks in PATH first, then in the system folders that an ordinary user's PATH often lacks.
// Returns an empty string when the program is not found.
std::string FindProgram(const char* name) {
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QString::fromLatin1(name),
                                              {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    return path.toStdString();
}

// A file that cannot be opened gives an empty string and no error, which lets callers poll for
// files that do not exist yet.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// State letter and parent of a process from /proc; false when there is no such process.
bool ProcessStat(pid_t pid, char& state, pid_t& parent) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or brackets, so the last
    // ')' marks its end. From "42 (a) b) S 7 ..." this reads state S and parent 7.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(stat.substr(close + 1));
    long ppid = 0;
    rest >> state >> ppid;
    parent = static_cast<pid_t>(ppid);
    return static_cast<bool>(rest);
}

// A zombie counts as gone: it no longer runs or holds a port and only waits for its parent to
// collect it.
bool Gone(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    return !ProcessStat(pid, state, parent) || state == 'Z';
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only folders with purely numeric names in /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t child = static_cast<pid_t>(std::stol(name));
        char state = 0;
        pid_t parent = 0;
        // A process may end between the listing and this read; ProcessStat then returns false and
        // it is skipped.
        if (ProcessStat(child, state, parent) && parent == pid && state != 'Z')
            children.push_back(child);
    }
    return children;
}

// Tries a real connection and closes it at once. Success shows that something listens on the port,
// not that it is danted.
bool Accepts(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The system picks the port; the probe closes on return, which frees it for danted.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs a program to its end; false with its output in `error` when it fails. A program that
// leaves a daemon behind writes into `outputFile`, so that no pipe of ours stays open in it.
bool Run(const std::string& program, const QStringList& args, const QByteArray& input,
         std::string& error, const QString& outputFile = {}) {
    QProcess p;
    // Error output is merged in, so that the message of a failed program ends up in `error`.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!outputFile.isEmpty()) {
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(outputFile);
    }
    p.start(QString::fromStdString(program), args);
    if (!p.waitForStarted(5000)) {
        error = program + " did not start";
        return false;
    }
    if (!input.isEmpty()) p.write(input);
    // A program that reads its input to the end, such as chpasswd, would otherwise wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        error = program + " did not finish";
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error =
            program + " " + args.join(' ').toStdString() + " failed (" +
            std::to_string(p.exitCode()) + "): " +
            (outputFile.isEmpty() ? p.readAll().toStdString() : ReadFile(outputFile.toStdString()));
        return false;
    }
    return true;
}

}  // namespace

std::string DanteServer::Program() {
    return FindProgram("danted");
}

std::string DanteServer::log() const {
    return ReadFile(dir_.filePath("danted.log").toStdString());
}

bool DanteServer::start(Method method, std::string& error, bool udpAssociate) {
    stop();
    // The free port is taken from the system and handed to danted; another process may get it
    // in between, so a failed start is tried again on a new port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each failed attempt overwrites `error`, so the caller sees the reason of the last one.
        if (startOnce(method, error, udpAssociate)) return true;
    }
    return false;
}

bool DanteServer::startOnce(Method method, std::string& error, bool udpAssociate) {
    const std::string program = Program();
    if (program.empty()) {
        error = "danted is not installed (package dante-server)";
        return false;
    }
    if (!dir_.isValid()) {
        error = "no temporary folder for danted";
        return false;
    }
    // danted drops to an unprivileged user for some of its work; let it see the folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    port_ = FreePort();
    const std::string conf = dir_.filePath("danted.conf").toStdString();
    const std::string pidFile = dir_.filePath("danted.pid").toStdString();
    // A file left by an earlier daemon would give the polling below the wrong pid.
    QFile::remove(QString::fromStdString(pidFile));
    {
        std::ofstream out(conf);
        out << "logoutput: " << dir_.filePath("danted.log").toStdString() << "\n"
            << "internal: 127.0.0.1 port = " << port_ << "\n"
            << "external: 127.0.0.1\n"
            << "socksmethod: " << (method == Method::Username ? "username" : "none") << "\n"
            << "clientmethod: none\n";
        // Only root can switch to other users, so these lines are left out for an ordinary user.
        if (::geteuid() == 0) out << "user.privileged: root\nuser.unprivileged: nobody\n";
        out << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
            << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: bind connect "
            << (udpAssociate ? "udpassociate bindreply udpreply" : "bindreply") << " }\n";
        if (!out) {
            error = "cannot write " + conf;
            return false;
        }
    }
    // -D makes danted a daemon, so Run returns when the starter exits. Success here does not yet
    // mean that the server is ready.
    if (!Run(program,
             {"-f", QString::fromStdString(conf), "-p", QString::fromStdString(pidFile), "-D"}, {},
             error, dir_.filePath("danted.out"))) {
        error += "\n" + log();
        return false;
    }

    // The daemon writes its pid file and opens its port after the starter has gone.
    bool died = false;
    const bool up = QTest::qWaitFor(
        [&] {
            // The file may be missing or still empty, so it is read again on each poll until it
            // yields a pid.
            if (pid_ <= 0) {
                const std::string text = ReadFile(pidFile);
                if (!text.empty()) pid_ = static_cast<pid_t>(std::atol(text.c_str()));
            }
            // A daemon that has already died ends the wait early. The lambda returns true for that
            // as well, which is why `died` is needed to tell the two outcomes apart.
            if (pid_ > 0 && Gone(pid_)) {
                died = true;
                return true;
            }
            return pid_ > 0 && Accepts(port_);
        },
        10000);
    if (up && !died) return true;
    error =
        "danted did not accept connections on 127.0.0.1:" + std::to_string(port_) + "\n" + log();
    // Also sets pid_ back to 0; otherwise the next attempt would watch the old process and never
    // read the new pid file.
    stop();
    return false;
}

bool DanteServer::stop() {
    // Besides having nothing to do, this guards the kill below: a pid of 0 would signal the test's
    // own process group.
    if (pid_ <= 0) return true;
    // The children must be listed before the signal: once their parent is dead they get another
    // one and can no longer be found through it.
    std::vector<pid_t> all = ChildrenOf(pid_);
    all.push_back(pid_);
    ::kill(pid_, SIGTERM);
    auto allGone = [&all] {
        for (pid_t p : all)
            if (!Gone(p)) return false;
        return true;
    };
    // They have five seconds to end by themselves; whatever is left is killed and given two more.
    if (!QTest::qWaitFor(allGone, 5000)) {
        for (pid_t p : all)
            if (!Gone(p)) ::kill(p, SIGKILL);
        (void)QTest::qWaitFor(allGone, 2000);
    }
    pid_ = 0;
    // False when a process outlived even SIGKILL's waiting time; pid_ is cleared in either case.
    return allGone();
}

// Adding users takes root rights as well as both tools.
bool TemporarySystemUser::CanCreate() {
    return ::geteuid() == 0 && !FindProgram("useradd").empty() && !FindProgram("chpasswd").empty();
}

bool TemporarySystemUser::create(const std::string& name, const std::string& password,
                                 std::string& error) {
    // An object manages one user at a time, so an earlier one is deleted first.
    remove();
    if (!Run(FindProgram("useradd"),
             {"-M", "-s", "/usr/sbin/nologin", QString::fromStdString(name)}, {}, error))
        return false;
    // Set only after useradd has succeeded. If the name already existed, remove() therefore does
    // not delete an account that was not created here.
    name_ = name;
    // The password goes through standard input, since arguments can be seen in the process list.
    const QByteArray line = QByteArray::fromStdString(name + ":" + password + "\n");
    if (!Run(FindProgram("chpasswd"), {}, line, error)) {
        remove();
        return false;
    }
    return true;
}

// A failure of userdel is ignored and the name is forgotten either way, so a second call does
// nothing.
void TemporarySystemUser::remove() {
    if (name_.empty()) return;
    std::string ignored;
    Run(FindProgram("userdel"), {QString::fromStdString(name_)}, {}, ignored);
    name_.clear();
}

// brokerage-sim --dir DIR [--trade-port N] [--push-port N] [--quote-port N] [--open-port N]
//               [--journal FILE] [--state FILE] [--date YYYYMMDD]
// Serves the stand-in brokerage on 127.0.0.1 until SIGINT or SIGTERM; with --journal, every
// request received is appended to FILE, one line each; with --state, the back office is read
// from FILE and FILE.log at start and kept there: every change is in FILE.log before an answer
// after it leaves, and FILE is written anew after the changes and at the end; with --date, the
// contracts of that day are listed (and no others) in place of today's.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brokerage_sim.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "brokerage-sim: %s\n"
                 "usage: brokerage-sim --dir DIR [--trade-port N] [--push-port N] "
                 "[--quote-port N] [--open-port N] [--journal FILE] [--state FILE] "
                 "[--date YYYYMMDD]\n"
                 "  --journal FILE  append one line per request received to FILE\n"
                 "  --state FILE    keep the back office (logins, opened accounts, funds,\n"
                 "                  holdings, the day's orders, fills and fund flow, order\n"
                 "                  numbers) across restarts in FILE and FILE.log: each change\n"
                 "                  is on disk before the answers after it leave\n"
                 "  --date YYYYMMDD list the contracts of that day, not today's\n",
                 why);
    return 2;
}

bool ParsePort(const char* text, quint16& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 65535) return false;
    out = static_cast<quint16>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    std::string journal;
    std::string state;
    int contractDate = 0;
    SimPorts ports;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        quint16* port = arg == "--trade-port"   ? &ports.trade
                        : arg == "--push-port"  ? &ports.push
                        : arg == "--quote-port" ? &ports.quote
                        : arg == "--open-port"  ? &ports.open
                                                : nullptr;
        if (arg == "--dir") {
            dir = value;
        } else if (arg == "--journal") {
            journal = value;
            if (journal.empty()) return Usage("--journal needs a file name");
        } else if (arg == "--state") {
            state = value;
            if (state.empty()) return Usage("--state needs a file name");
        } else if (arg == "--date") {
            if (!ParseDate(value, contractDate)) return Usage("--date must be a date YYYYMMDD");
        } else if (port) {
            if (!ParsePort(value, *port))
                return Usage((arg + " must be a port number from 0 to 65535").c_str());
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (dir.empty()) return Usage("--dir is required");

    QCoreApplication app(argc, argv);
    std::string error;
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(dir, error, contractDate);
    if (!sim || (!journal.empty() && !sim->openJournal(journal, error)) ||
        (!state.empty() && !sim->openState(state, error)) || !sim->listen(ports, error)) {
        std::fprintf(stderr, "brokerage-sim: %s\n", error.c_str());
        return 1;
    }
    // Order numbers start above any number given earlier on this day, by a run whose state is
    // lost or by one that kept none, so that an old number never names a new order.
    OrderBook& book = sim->orders();
    book.setNextNumber(std::max(book.nextNumber(),
                                FirstOrderNumberAt(QTime::currentTime().msecsSinceStartOfDay())));

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::fprintf(stderr, "brokerage-sim: socketpair: %s\n", std::strerror(errno));
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::quit(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    for (const std::string& line : sim->addressLines()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    const int code = app.exec();
    if (!sim->flushState(&error)) {
        std::fprintf(stderr, "brokerage-sim: %s\n", error.c_str());
        return 1;
    }
    return code;
}

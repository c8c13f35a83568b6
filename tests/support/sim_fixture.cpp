/*
 * Starts brokerage-sim inside the test process and drives it with clients. RunningSim and
 * StartWithState both load a sim from a folder, make it listen on free ports and stop its price
 * timer; a failure becomes a test failure and a null sim. OrderFlow works apart from Qt: connect()
 * logs in over plain sockets, run() keeps one request outstanding per connection, and drain()
 * collects the last answers. All three move data through step(), which polls, flushes unsent
 * bytes, feeds the packet reader and lets answered() record each result before next() chooses the
 * following request.
 */
#include "support/sim_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "support/qt_app.h"
#include "support/trade_client.h"

std::time_t TenOClock() {
    std::tm local = LocalTimeNow();
    local.tm_hour = 10;
    local.tm_min = 0;
    local.tm_sec = 0;
    return std::mktime(&local);
}

// The folder is a member declared ahead of sim_, so it is destroyed after the sim that was loaded
// from it.
RunningSim::RunningSim(int contractDate) : ownFolder_(std::make_unique<ProgramFolder>()) {
    start(ownFolder_->path(), contractDate);
}

RunningSim::RunningSim(const ProgramFolder& folder, int contractDate) {
    start(folder.path(), contractDate);
}

std::unique_ptr<BrokerageSim> StartWithState(const ProgramFolder& folder, std::time_t now) {
    TestApp();
    std::string error;
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(folder.path(), error, kSimContractDate);
    if (sim) {
        // Set before openState and listen, so whatever these read from the back office's clock is
        // already `now`. The value is captured, so the clock stands still until a test sets
        // another.
        sim->backOffice().setClock([now] { return now; });
        if (sim->openState(folder.file("state.txt"), error) && sim->listen(SimPorts{}, error)) {
            sim->priceTimer().stop();
            return sim;
        }
    }
    // Reached when loading, opening the state or listening failed; `error` was handed to each of
    // these steps.
    ADD_FAILURE() << error;
    return nullptr;
}

// {"a", "b"} gives "a|b|", a single empty field gives "|", and an empty list gives an empty
// string.
std::string JoinBody(std::initializer_list<std::string_view> fields) {
    std::string s;
    for (std::string_view f : fields) (s += f) += '|';
    return s;
}

std::vector<std::string> SplitRecords(const std::string& text) {
    std::vector<std::string> out;
    ForEachRecord(text, [&](std::string_view r) { out.emplace_back(r); });
    return out;
}

// On failure sim_ stays null and error_ keeps the reason. The accessors dereference sim_
// unchecked, so a test has to look at ok() first.
void RunningSim::start(const std::string& dir, int contractDate) {
    TestApp();
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(dir, error_, contractDate);
    if (!sim || !sim->listen(SimPorts{}, error_)) {
        ADD_FAILURE() << "brokerage-sim did not start: " << error_;
        return;
    }
    sim->priceTimer().stop();
    sim_ = std::move(sim);
}

ReaderEvent OpenAccount(const ProtocolSettings& settings, uint16_t port, std::string_view name,
                        std::string_view idNumber) {
    TestTradeClient open(settings, ReaderPolicy::Mossgrove());
    if (!open.connectTo(port)) return {};
    ProgramContext& ctx = open.context();
    ctx.Operator.RequestFunction = "98102";
    // The name and number go in unescaped: a '|' in either would shift every field after it.
    ctx.Operator.RequestBody = "00-11-22-33-44-55|" + std::string(name) + "|" +
                               std::string(idNumber) + "|a@b.c|x|000000|13800000000|666666666666|" +
                               G("职务") + "|";
    std::string packet, error;
    int len = 0;
    // The steps run left to right and stop at the first failure, so events()[0] is reached just
    // when one event has arrived.
    if (!PackMossgroveRequest(ctx, packet, len, error) || !open.sendBytes(packet) ||
        !open.waitForEvents(1))
        return {};
    return open.events()[0];
}

// ---- OrderFlow --------------------------------------------------------------------------------

struct OrderFlow::Connection {
    Connection(const ProtocolSettings& settings, OrderFlow::Login l)
        : login(std::move(l)), reader(settings, ReaderPolicy::Dispatcher()) {
        ctx.Protocol = settings;
    }
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }

    // The request whose answer is outstanding. Answers are told apart by this alone, which works
    // because a connection has at most one request on its way.
    enum class Waiting { Nothing, Login, Order, Withdrawal };
    OrderFlow::Login login;
    ProgramContext ctx;
    PacketReader reader;
    int fd = -1;
    std::string out;  // bytes not yet taken by the socket
    Waiting waiting = Waiting::Nothing;
    int64_t order = 0;  // the order being withdrawn
    bool loggedIn = false;
};

OrderFlow::OrderFlow(const ProtocolSettings& settings, Ticket ticket, bool withdraw)
    : settings_(settings), ticket_(std::move(ticket)), withdraw_(withdraw) {}

// Defined here because destroying the vector of unique_ptr needs the complete Connection type,
// which the header only declares.
OrderFlow::~OrderFlow() = default;

// Logins are sent one after the other and their answers awaited together. On failure the
// connections already in connections_ stay there until the OrderFlow is destroyed.
bool OrderFlow::connect(uint16_t port, const std::vector<Login>& logins, std::string& error) {
    for (const Login& l : logins) {
        auto c = std::make_unique<Connection>(settings_, l);
        c->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (c->fd < 0 || ::connect(c->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            error = "cannot connect to port " + std::to_string(port) + ": " + std::strerror(errno);
            return false;
        }
        // The socket connects while still blocking and is made non-blocking afterwards: step()
        // reads until EAGAIN, and a blocking recv would hang there once the data ran out.
        // TCP_NODELAY keeps small requests from being held back.
        const int one = 1;
        ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(c->fd, F_SETFL, ::fcntl(c->fd, F_GETFL) | O_NONBLOCK);
        send(*c, "5100", LoginRequestBody(l.client, l.password));
        c->waiting = Connection::Waiting::Login;
        connections_.push_back(std::move(c));
    }
    auto waiting = [&] {
        for (const auto& c : connections_)
            if (c->waiting == Connection::Waiting::Login) return true;
        return false;
    };
    // A connection closed by the sim keeps waiting for its login, but step() returns false once no
    // live one is left or nothing comes for 10 seconds. The check of loggedIn below then names the
    // failed client.
    while (waiting())
        if (!step(10000, false)) break;
    for (const auto& c : connections_)
        if (!c->loggedIn) {
            error = "the login of " + c->login.client + " failed";
            return false;
        }
    return true;
}

void OrderFlow::send(Connection& c, std::string_view function, const std::string& body) {
    c.ctx.Operator.RequestFunction = std::string(function);
    c.ctx.Operator.RequestBody = body;
    std::string packet, error;
    int len = 0;
    if (!PackRequest(c.ctx, packet, len, error)) return;
    c.out += packet;
    flush(c);
}

// Of 300 bytes the socket may take 120; the other 180 stay at the front of `out`, and step() asks
// for POLLOUT until they are gone. MSG_NOSIGNAL turns writing to a closed peer into an error
// instead of a SIGPIPE that would end the test program.
void OrderFlow::flush(Connection& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n <= 0) break;  // the rest goes when the socket takes it (or the sim has gone)
        c.out.erase(0, static_cast<size_t>(n));
    }
}

// The next request of a connection: the withdrawal of the order just placed, or a new order.
void OrderFlow::next(Connection& c) {
    const std::string head = "0||" + c.login.client + "|" + c.login.password + "|";
    // An acknowledged order 17 is followed by a 5203 ending in "17|". A refused order left `order`
    // at 0 and a finished withdrawal left `waiting` at Withdrawal, so both lead to a new order.
    if (c.waiting == Connection::Waiting::Order && withdraw_ && c.order != 0) {
        c.waiting = Connection::Waiting::Withdrawal;
        send(c, "5203", head + std::to_string(c.order) + "|");
        return;
    }
    c.waiting = Connection::Waiting::Order;
    c.order = 0;
    const Ticket& t = ticket_;
    send(c, "5202",
         head + "||" + t.code + "|" + t.openClose + "|" + t.buySell + "|" + t.price + "|" +
             t.hands + "|0|1|2|1");
}

// Has to run before next(), which overwrites the `waiting` and `order` that are read here.
void OrderFlow::answered(Connection& c, const ReaderEvent& e) {
    const bool ok = e.kind == ReaderEvent::Kind::Answer && e.header.ReturnCode() == '0';
    switch (c.waiting) {
        case Connection::Waiting::Login:
            c.loggedIn = ok;
            break;
        case Connection::Waiting::Order: {
            // The order number is the first field of the answer. A return code of '0' with no
            // readable number, or with number 0, still counts as a refusal.
            long long number = 0;
            c.order = ok && TryParseInt(GetField(e.text, 0), number) ? number : 0;
            if (c.order != 0)
                placed_.push_back({c.login.client, c.order});
            else
                ++refusals_;
            break;
        }
        case Connection::Waiting::Withdrawal:
            if (ok)
                withdrawn_.push_back({c.login.client, c.order});
            else
                ++refusals_;
            break;
        case Connection::Waiting::Nothing:
            break;
    }
}

bool OrderFlow::step(int timeoutMs, bool sending) {
    std::vector<pollfd> fds;
    std::vector<Connection*> live;
    for (const auto& c : connections_) {
        if (c->fd < 0) continue;
        // POLLOUT is asked for just while bytes are left over; an idle socket is nearly always
        // writable, and poll() would return at once without end.
        fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        live.push_back(c.get());
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
    // fds and live share an index, which differs from that of connections_ once one is closed:
    // with the first of three gone, fds[0] and live[0] both mean the second.
    for (size_t i = 0; i < fds.size(); ++i) {
        Connection& c = *live[i];
        if (fds[i].revents & POLLOUT) flush(c);
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        while (true) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {  // the sim has gone: what it answered before is read
                ::close(c.fd);
                c.fd = -1;
                break;
            }
            c.reader.feed(std::string_view(buf, static_cast<size_t>(n)), [&](ReaderEvent& e) {
                answered(c, e);
                // With `sending` false the connection falls idle after its answer, the state from
                // which run() starts it again.
                if (sending && c.loggedIn)
                    next(c);
                else
                    c.waiting = Connection::Waiting::Nothing;
            });
        }
    }
    return true;
}

void OrderFlow::run(const std::function<bool()>& done, int timeoutMs) {
    for (const auto& c : connections_)
        if (c->fd >= 0 && c->waiting == Connection::Waiting::Nothing) next(*c);
    // `done` is checked between steps, so requests may still be outstanding when it holds; drain()
    // reads their answers. The timeout applies to each wait, not to the whole run.
    while (!done())
        if (!step(timeoutMs, true)) return;
}

void OrderFlow::drain(int timeoutMs) {
    while (step(timeoutMs, false)) {
    }
}

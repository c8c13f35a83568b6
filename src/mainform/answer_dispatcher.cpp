#include "answer_dispatcher.h"

#include <QObject>
#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"

namespace {

constexpr size_t kHeaderSize = 80;

// The numbers of the dispatch table; every one but 9004 is handled by the page that owns it.
constexpr int kDispatchTable[] = {
    5100, 5101, 5102, 5103, 5200, 5201, 5202, 5203, 5300, 5301, 5302, 5303, 5304, 5306,
    5307, 5308, 5309, 5401, 5402, 5403, 5404, 5420, 5421, 5422, 5423, 5424, 5425, 5426,
    5427, 5428, 5429, 5430, 5431, 5435, 5436, 5437, 5438, 5439, 5440, 5441, 5442, 5443,
    5444, 5445, 5446, 5447, 5448, 5449, 5450, 5451, 5452, 5453, 5455, 5457, 5458, 5501,
    5502, 5503, 5504, 5505, 5506, 5507, 5508, 5509, 5510, 5998, 9001, 9002, 9003, 9004};

constexpr int kIgnored = 9004;  // accepted and ignored
constexpr int kLoginCheck = 5100;

int FunctionNumber(std::string_view text) {
    long long n = 0;
    if (!TryParseInt(text, n) || n < 0 || n > 99999) return 0;
    return static_cast<int>(n);
}

// The status texts, converted once.
struct Texts {
    std::string open = G("『");
    std::string close = G("』");
    std::string succeeded = G("』返回成功！");
    std::string failed = G("失败：");
    std::string loginFailed = G("』失败：");
    std::string working = G("正在处理『");
    std::string workingEnd = G("』请等待...升级过程中其他页面将暂不可用！");
    std::string error = G("接收数据处理错误：");
    std::string badCipher = G("不支持该种加密方式");
    std::string unknownError = G("未知错误");
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

}  // namespace

AnswerDispatcher::AnswerDispatcher(ProgramContext& ctx, std::function<void()> showStatus,
                                   std::function<void(int)> playAlert, MessageService* messages)
    : ctx_(ctx),
      showStatus_(std::move(showStatus)),
      playAlert_(std::move(playAlert)),
      messages_(messages),
      policy_(ReaderPolicy::Dispatcher()),
      reader_(ctx.Protocol, policy_),
      context_(std::make_unique<QObject>()) {}

AnswerDispatcher::~AnswerDispatcher() {
    if (worker_) worker_->waitForDone();  // its result goes with context_
}

void AnswerDispatcher::setOffThreadAbove(size_t bytes) {
    offThreadAbove_ = bytes;
    if (bytes == 0 || worker_) return;
    workerReader_ = std::make_unique<PacketReader>(ctx_.Protocol, policy_);
    worker_ = std::make_unique<QThreadPool>();
    worker_->setMaxThreadCount(1);
    worker_->setExpiryTimeout(-1);
}

void AnswerDispatcher::addRoute(const std::string& function, Route route) {
    routes_[function].push_back(std::move(route));
}

void AnswerDispatcher::addFirstRoute(const std::string& function, Route route) {
    std::vector<Route>& routes = routes_[function];
    routes.insert(routes.begin(), std::move(route));
}

void AnswerDispatcher::addTap(const std::string& function, AnswerHandler tap) {
    taps_[function].push_back(std::move(tap));
}

void AnswerDispatcher::registerHandler(const std::string& function, AnswerHandler handler) {
    addRoute(function, Route{nullptr, std::move(handler)});
}

void AnswerDispatcher::unregisterHandler(const std::string& function) {
    routes_.erase(function);
    taps_.erase(function);
}

bool AnswerDispatcher::InDispatchTable(std::string_view function) {
    const int n = FunctionNumber(function);
    return std::find(std::begin(kDispatchTable), std::end(kDispatchTable), n) !=
           std::end(kDispatchTable);
}

void AnswerDispatcher::clear() {
    std::string().swap(buffer_);  // a large answer's allocation goes with it
    consumed_ = 0;
    reader_.clear();
    dropPending();
    busy_ = false;
    holds_ = 0;
    ++generation_;
}

std::function<void()> AnswerDispatcher::hold() {
    ++holds_;
    const unsigned generation = generation_;
    return [this, generation, life = std::weak_ptr<char>(life_),
            released = std::make_shared<bool>(false)] {
        if (*released || life.expired()) return;
        *released = true;
        if (generation != generation_ || --holds_ > 0) return;
        resumeLater();
    };
}

// The bytes that waited are taken once the event loop is back here, never inside the caller.
void AnswerDispatcher::resumeLater() {
    const unsigned generation = generation_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, generation] {
            if (generation != generation_ || busy()) return;
            while (takePacket()) {
            }
            dropTaken();
        },
        Qt::QueuedConnection);
}

void AnswerDispatcher::dropPending() {
    std::string().swap(pending_);
    pendingJoined_ = 0;
}

void AnswerDispatcher::setStatus(char kind, std::string text) {
    ctx_.StatusDisplay.Kind = kind;
    ctx_.StatusDisplay.Text = std::move(text);
    if (showStatus_) showStatus_();
}

void AnswerDispatcher::TradeDataAvailable(std::string_view data) {
    if (data.empty()) return;
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(data);
    while (takePacket()) {
    }
    dropTaken();
}

// The bytes already taken leave the buffer; the allocation of a large arrival goes with them, so
// that it is neither held while an answer's handler runs nor kept for the connection's life.
void AnswerDispatcher::dropTaken() {
    if (consumed_ == 0 || buffer_.capacity() <= PacketReader::kKeptCapacity) return;
    std::string rest(buffer_, consumed_);
    buffer_.swap(rest);
    consumed_ = 0;
}

// Takes the packet at the front of the buffer; false when there is none whole (or the buffer
// was dropped). The packet leaves the buffer before anything outside runs.
bool AnswerDispatcher::takePacket() {
    if (busy()) return false;  // a worker has an answer, or a page lists one: later bytes wait
    const size_t avail = buffer_.size() - consumed_;
    if (avail == 0) return false;
    const char* p = buffer_.data() + consumed_;
    // A stream that does not begin with a start byte cannot be framed again: all of it goes.
    if (p[0] != '\x01') {
        clear();
        return false;
    }
    if (avail < kHeaderSize) return false;

    const TPacketHeader header(HeaderLayout::Kestrion, std::string_view(p, kHeaderSize));
    const long bodyLength = ParseBodyLength(header.BodyLengthText());
    if (bodyLength < 0) {
        clear();
        return false;
    }
    const size_t size = kHeaderSize + static_cast<size_t>(bodyLength);
    if (avail < size) return false;

    const std::string function = TrimStr(header.FunctionNo());
    const int number = FunctionNumber(function);
    const char returnCode = header.ReturnCode();
    const bool failed = returnCode != '0' && number != kLoginCheck;

    if (policy_.acceptedKinds.find(header.CipherKind()) == std::string_view::npos) {
        // The packet and what was joined before it go; the request stays outstanding until the
        // system timer's time-out releases it.
        consumed_ += size;
        reader_.clear();
        dropPending();
        if (messages_)
            MsgBoxCentered(*messages_, QStringFromGbk(T().badCipher), MessageKind::Warning);
        else
            setStatus('1', T().badCipher);
        return true;
    }

    // A failed packet drops what was joined before it. The reader deciphers the body and joins
    // it; on the answer's last packet it inflates the joined text and gives the answer.
    if (failed) {
        reader_.clear();
        dropPending();
    }
    const Packet packet{header, function, number, returnCode, failed};
    const std::string_view bytes(p, size);
    std::optional<ReaderEvent> event;
    const bool collected = offThreadAbove_ > 0 && !failed &&
                           (!pending_.empty() ||
                            (header.MoreFollows() == '1' && reader_.answerText().empty()));
    if (collected) {
        if (!collect(packet, bytes, event)) return false;  // the worker has it
    } else {
        reader_.feed(bytes, [&event](ReaderEvent& e) { event = std::move(e); });
        consumed_ += size;
    }
    return finishPacket(packet, event);
}

// A packet of an answer that may go to the worker: kept as it came, the join limit checked as the
// reader checks it. The last packet of a long answer starts the worker (false); that of a short
// one is read here at once.
bool AnswerDispatcher::collect(const Packet& packet, std::string_view bytes,
                               std::optional<ReaderEvent>& event) {
    const size_t body = bytes.size() - kHeaderSize;
    consumed_ += bytes.size();
    if (pendingJoined_ + body + 8 > policy_.joinLimit) {
        const size_t joined = pendingJoined_ + body;
        dropPending();
        event.emplace();
        event->kind = ReaderEvent::Kind::TooLong;
        event->header = packet.header;
        event->message = G("应答数据超过长度限制");
        event->detail = "joined answer of " + std::to_string(joined) +
                        " bytes exceeds its limit of " + std::to_string(policy_.joinLimit) +
                        " bytes";
        return true;
    }
    pending_.append(bytes);
    // Deciphered, a body keeps its length (kind '1' rounds it up to whole blocks).
    pendingJoined_ += packet.header.CipherKind() == '1' ? (body + 7) / 8 * 8 : body;
    if (packet.header.MoreFollows() == '1') return true;
    if (pending_.size() >= offThreadAbove_) {
        startWorker(packet);
        return false;
    }
    std::string whole;
    whole.swap(pending_);
    pendingJoined_ = 0;
    reader_.feed(whole, [&event](ReaderEvent& e) { event = std::move(e); });
    return true;
}

void AnswerDispatcher::startWorker(const Packet& packet) {
    busy_ = true;
    auto bytes = std::make_shared<std::string>();
    bytes->swap(pending_);
    pendingJoined_ = 0;
    const unsigned generation = generation_;
    PacketReader* reader = workerReader_.get();
    QObject* context = context_.get();
    worker_->start([this, bytes, packet, generation, reader, context] {
        auto event = std::make_shared<std::optional<ReaderEvent>>();
        reader->clear();
        reader->feed(*bytes, [&event](ReaderEvent& e) { *event = std::move(e); });
        std::string().swap(*bytes);
        reader->clear();
        QMetaObject::invokeMethod(
            context,
            [this, packet, generation, event] { workerDone(generation, packet, std::move(*event)); },
            Qt::QueuedConnection);
    });
}

// The worker's answer, back on this thread: handled as its last packet would have been, then
// the bytes that waited are taken.
void AnswerDispatcher::workerDone(unsigned generation, const Packet& packet,
                                  std::optional<ReaderEvent> event) {
    if (generation != generation_) return;  // the connection or the buffers were dropped since
    busy_ = false;
    if (!event) {
        fail(T().unknownError);
        return;
    }
    if (!finishPacket(packet, event)) return;
    while (takePacket()) {
    }
    dropTaken();
}

// The packet's outcome on the status line, then its answer to the handlers once it is whole.
bool AnswerDispatcher::finishPacket(const Packet& packet, std::optional<ReaderEvent>& event) {
    const std::string& function = packet.function;
    const TPacketHeader& header = packet.header;
    const std::string name = FunctionName(packet.number);
    if (packet.failed) {
        setStatus('1', name + T().failed + header.ErrorText());
        if (playAlert_) playAlert_(6);
    } else if (packet.returnCode != '0') {
        setStatus('0', T().open + name + T().loginFailed + header.ErrorText());
    } else {
        setStatus('0', T().open + name + T().succeeded);
    }

    if (event && event->kind != ReaderEvent::Kind::Answer) {
        // The trader sees what went wrong with which answer; the cause goes to the log.
        qWarning("answer %s refused: %s", function.c_str(), event->detail.c_str());
        fail(T().open + name + T().close + event->message);
        return false;
    }
    if (!event) {  // more follows
        setStatus('0', T().working + name + T().workingEnd);
        const size_t joined = pending_.empty() ? reader_.answerText().size() : pendingJoined_;
        for (const auto& listener : progressListeners_) listener(function, joined);
        return true;
    }

    dropTaken();
    Answer answer;
    answer.header = event->header;
    answer.function = function;
    answer.number = packet.number;
    answer.returnCode = packet.returnCode;
    answer.errorText = header.ErrorText();
    answer.text = std::move(event->text);
    answer.origin = wayBack_;
    event.reset();
    ctx_.Operator.MaySend = true;
    ctx_.Operator.AwaitingAnswer = false;
    try {
        dispatch(answer);
    } catch (const std::exception& e) {
        qWarning("answer %s: handler failed: %s", function.c_str(), GbkToUtf8(e.what()).c_str());
        fail(e.what());
        return false;
    } catch (...) {
        qWarning("answer %s: handler failed with an unknown exception", function.c_str());
        fail(T().unknownError);
        return false;
    }
    return true;
}

void AnswerDispatcher::dispatch(const Answer& answer) {
    // Copies: a handler may add or remove routes.
    if (const auto taps = taps_.find(answer.function); taps != taps_.end()) {
        const std::vector<AnswerHandler> seen = taps->second;
        for (const AnswerHandler& tap : seen)
            if (tap) tap(answer);
    }
    if (const auto routes = routes_.find(answer.function); routes != routes_.end()) {
        const std::vector<Route> tried = routes->second;
        for (const Route& route : tried) {
            if (!route.claims || !route.claims(answer)) continue;
            if (route.handle) route.handle(answer);
            return;
        }
        for (const Route& route : tried) {
            if (route.claims) continue;
            if (route.handle) route.handle(answer);
            return;
        }
        return;  // no route takes it: the packet's outcome stays
    }
    // A number of the table whose case is not built leaves the packet's outcome on the status
    // line (a re-login's 5100 among them).
    if (answer.number == kIgnored || InDispatchTable(answer.function)) return;
    if (unhandledFunction) unhandledFunction(answer);
}

// Handling failed: whatever is buffered is dropped, the request slot is free again, and the
// error is shown.
void AnswerDispatcher::fail(const std::string& message) {
    for (const auto& listener : errorListeners_) listener();
    clear();
    ctx_.Operator.MaySend = true;
    ctx_.Operator.AwaitingAnswer = false;
    setStatus('1', T().error + message);
}

#pragma once
// A trade client made of the protocol core alone: a plain TCP socket on 127.0.0.1, requests
// packed with PackRequest, answers taken by a PacketReader under the policy given. Reading never
// blocks; waits run the Qt event loop, so that an in-process server answers meanwhile.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/operator_record.h"
#include "common/packet_reader.h"

// The body of a login check 5100.
std::string LoginRequestBody(std::string_view account, std::string_view password,
                             std::string_view version = "1.0.0.0001",
                             std::string_view passwordKind = "1");

class TestTradeClient {
public:
    TestTradeClient(const ProtocolSettings& settings, ReaderPolicy policy);
    ~TestTradeClient();
    TestTradeClient(const TestTradeClient&) = delete;
    TestTradeClient& operator=(const TestTradeClient&) = delete;

    bool connectTo(uint16_t port);
    void close();

    // Packs and sends a request (kind '2', the next sequence number).
    bool send(std::string_view function, std::string_view body);
    bool sendBytes(std::string_view bytes);

    // Reads what has arrived; each read is one arrival for the reader.
    void poll();
    // Waits until the reader has given `count` events in all, or the connection closed.
    bool waitForEvents(size_t count, int timeoutMs = 5000);
    bool waitForClose(int timeoutMs = 5000);
    // Sends a request and waits for the next event.
    std::optional<ReaderEvent> request(std::string_view function, std::string_view body,
                                       int timeoutMs = 5000);

    const std::vector<ReaderEvent>& events() const { return events_; }
    const std::vector<std::string>& arrivals() const { return arrivals_; }
    std::string received() const;  // every byte received, in order
    bool closed() const { return closed_; }
    ProgramContext& context() { return ctx_; }
    PacketReader& reader() { return reader_; }

private:
    ProgramContext ctx_;
    PacketReader reader_;
    int fd_ = -1;
    bool closed_ = false;
    std::vector<ReaderEvent> events_;
    std::vector<std::string> arrivals_;
};

#pragma once
// The answers a server gives, by function number: handlers register here, so that each answer
// joins the server where it is built and the server itself knows no function.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "answer_packet.h"
#include "common/packet.h"

class SimSession;

// A request as the server read it: its header and its deciphered body.
struct SimRequest {
    TPacketHeader header;
    std::string function;  // FunctionNo, trimmed
    std::string body;

    // Field `index` of the body (fields end with '|').
    std::string field(int index) const;
};

struct SimReply {
    char returnCode = '0';
    std::string errorText;                 // GBK
    std::string body;                      // plain body
    std::optional<AnswerOptions> options;  // the server's options when unset

    static SimReply Ok(std::string body) {
        SimReply r;
        r.body = std::move(body);
        return r;
    }
    static SimReply Fail(char code, std::string errorText) {
        SimReply r;
        r.returnCode = code;
        r.errorText = std::move(errorText);
        return r;
    }
};

using SimHandler = std::function<SimReply(const SimRequest&, SimSession&)>;

class HandlerTable {
public:
    // Registers the handler of `function`, in place of one registered before.
    void add(std::string function, SimHandler handler) {
        handlers_[std::move(function)] = std::move(handler);
    }
    void remove(std::string_view function) {
        const auto it = handlers_.find(function);
        if (it != handlers_.end()) handlers_.erase(it);
    }
    const SimHandler* find(std::string_view function) const {
        const auto it = handlers_.find(function);
        return it == handlers_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, SimHandler, std::less<>> handlers_;
};

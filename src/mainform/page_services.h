#pragma once
// What a page of the main window works with, handed to each page's constructor by the program's
// assembly (KestrionPages): the run's context, the message boxes, the clock, the validation
// chains, the list looks, the options, the answer dispatcher, the system timer, the page host and
// the sender. Pages register their lists, chains, refreshes and close steps with the shell
// (TfrmMain) and reach nothing else of it.
#include <functional>
#include <string>

#include "common/operator_record.h"
#include "mainform/request_sender.h"

class AnswerDispatcher;
class ClientOptions;
class InputRegistry;
class LookStore;
class MessageService;
class SteadyClock;
class SystemTimer;

struct PageServices {
    ProgramContext& ctx;
    MessageService& messages;
    const SteadyClock& clock;
    InputRegistry& inputs;
    LookStore& looks;
    ClientOptions& options;
    AnswerDispatcher& dispatcher;
    SystemTimer& timer;
    PageHost& host;
    RequestSender& sender;
    // The status line shows ctx.StatusDisplay.
    std::function<void()> showStatus;
    // The alert sound of a kind 0-6 (6: operation failed).
    std::function<void(int kind)> alert;

    TROperator& op() const { return ctx.Operator; }
    bool send(const std::string& function, const RequestBody& body, Origin from,
              SendMode mode = {}) const {
        return sender.Send(function, body, from, mode);
    }
    // The status line's kind ('0' plain, '1' red, '2' green) and text (GBK), shown.
    void status(char kind, std::string gbkText) const {
        ctx.StatusDisplay.Kind = kind;
        ctx.StatusDisplay.Text = std::move(gbkText);
        if (showStatus) showStatus();
    }
    // The client's folder: the program folder, the client number and '/'.
    std::string clientFolder() const {
        return ctx.ExeDir + std::to_string(ctx.Operator.ClientNo) + "/";
    }
};

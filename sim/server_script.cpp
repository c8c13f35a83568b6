/*
 * Keeps scripted steps in a queue and hands each one out once. The adding methods all go through
 * queue, which returns a reference to the stored step, so modifiers chained on it change what take
 * later moves out.
 */
#include "server_script.h"

ScriptStep& ServerScript::queue(std::string function, ScriptStep::Action action) {
    ScriptStep& step = steps_.emplace_back();
    step.function = std::move(function);
    step.action = action;
    return step;
}

ScriptStep& ServerScript::answer(std::string function, std::string body) {
    ScriptStep& step = queue(std::move(function), ScriptStep::Action::Answer);
    step.body = std::move(body);
    return step;
}

ScriptStep& ServerScript::fail(std::string function, char returnCode, std::string errorText) {
    ScriptStep& step = queue(std::move(function), ScriptStep::Action::Fail);
    step.returnCode = returnCode;
    step.errorText = std::move(errorText);
    return step;
}

ScriptStep& ServerScript::handle(std::string function) {
    return queue(std::move(function), ScriptStep::Action::Handle);
}

ScriptStep& ServerScript::raw(std::string function, std::string bytes) {
    ScriptStep& step = queue(std::move(function), ScriptStep::Action::Raw);
    step.raw = std::move(bytes);
    return step;
}

ScriptStep& ServerScript::drop(std::string function) {
    return queue(std::move(function), ScriptStep::Action::Drop);
}

ScriptStep& ServerScript::silent(std::string function) {
    return queue(std::move(function), ScriptStep::Action::Silent);
}

std::optional<ScriptStep> ServerScript::take(std::string_view function) {
    for (auto it = steps_.begin(); it != steps_.end(); ++it) {
        // The earliest match wins: with "" queued ahead of "5506", a 5506 request gets the "" step
        // and the named one stays for the next request.
        if (it->function.empty() || it->function == function) {
            // Moved out before the erase destroys the element; returning at once keeps the loop
            // off the invalidated iterator.
            ScriptStep step = std::move(*it);
            steps_.erase(it);
            return step;
        }
    }
    return std::nullopt;
}

#include "trading/stepped_fill.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "common/packet.h"
#include "common/ui/new_list.h"
#include "mainform/answer_dispatcher.h"

namespace stepped_fill {

namespace {

// Records read between two looks at the clock.
constexpr int kRecordsPerLook = 256;

struct State {
    ~State() {
        if (release) release();  // the list's owner went: later answers are taken again
    }
    QObject* owner = nullptr;
    TNewList* list = nullptr;
    std::string text;  // the answer's, kept until the last step
    size_t pos = 0;    // the first record not yet read
    Rows rows;         // read and not yet in the list
    QElapsedTimer sinceAdded;
    RowOf rowOf;
    std::function<void()> done;
    std::function<void()> release;
};

void AddRows(TNewList& list, Rows&& rows) {
    if (rows.keys.empty())
        list.AddRows(std::move(rows.lines));
    else
        list.AddRows(std::move(rows.lines), std::move(rows.keys));
}

// Reads up to `count` records from s.pos; false when none is left.
bool ReadRecords(State& s, int count, Rows& rows) {
    const std::string_view text(s.text);
    size_t end = s.pos;
    for (int n = 0; n < count; ++n) {
        const size_t crlf = text.find("\r\n", end);
        if (crlf == std::string_view::npos) {
            end = text.size();  // text after the last CR LF is no record
            break;
        }
        end = crlf + 2;
    }
    ForEachRecord(text.substr(s.pos, end - s.pos),
                  [&](std::string_view record) { s.rowOf(record, rows); });
    s.pos = end;
    return s.pos < text.size();
}

void Step(const std::shared_ptr<State>& state) {
    State& s = *state;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more && clock.elapsed() < kStepMs) more = ReadRecords(s, kRecordsPerLook, s.rows);
    if (!more || s.sinceAdded.elapsed() >= kAddEveryMs) {
        AddRows(*s.list, std::move(s.rows));
        s.rows = {};
        s.sinceAdded.start();
    }
    if (more) {
        QTimer::singleShot(0, s.owner, [state] { Step(state); });
        return;
    }
    std::string().swap(s.text);
    const std::function<void()> release = std::move(s.release);
    s.release = nullptr;
    if (s.done) s.done();
    if (release) release();
}

}  // namespace

void Fill(QObject& owner, AnswerDispatcher& dispatcher, TNewList& list, const std::string& text,
          RowOf rowOf, std::function<void()> done) {
    if (CountAnswerRecords(text) <= kRecordsAtOnce) {
        Rows rows;
        rows.lines.reserve(CountAnswerRecords(text));
        ForEachRecord(text, [&](std::string_view record) { rowOf(record, rows); });
        AddRows(list, std::move(rows));
        if (done) done();
        return;
    }
    auto state = std::make_shared<State>();
    state->owner = &owner;
    state->list = &list;
    state->text = text;
    state->rowOf = std::move(rowOf);
    state->done = std::move(done);
    state->release = dispatcher.hold();
    state->sinceAdded.start();
    Step(state);
}

}  // namespace stepped_fill

#pragma once
// Lists a long answer's records in steps from the event loop, so that the window keeps painting
// while a day's orders or fills come in: each step reads records for a few milliseconds, and the
// rows read join the list now and then; the dispatcher holds the answers after this one until the last step
// has run `done`. A short answer is listed at once, `done` included.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class AnswerDispatcher;
class TNewList;

namespace stepped_fill {

// Answers of up to this many records are listed at once.
constexpr size_t kRecordsAtOnce = 5000;
// The time one step reads records for.
constexpr int kStepMs = 4;
// How often the rows read so far join the list: every change of the list repaints it, and a
// repaint of the window takes about as long as a step.
constexpr int kAddEveryMs = 100;

// The rows read and not yet in the list; a page that keys its rows gives one key per line.
struct Rows {
    std::vector<std::string> lines;
    std::vector<uint32_t> keys;
};
// Appends the row of one record to `rows`.
using RowOf = std::function<void(std::string_view record, Rows& rows)>;

// Lists the records of `text` into `list` through `rowOf`, then calls `done`. The steps stop
// when `owner` goes (`done` is then not called).
void Fill(QObject& owner, AnswerDispatcher& dispatcher, TNewList& list, const std::string& text,
          RowOf rowOf, std::function<void()> done);

}  // namespace stepped_fill

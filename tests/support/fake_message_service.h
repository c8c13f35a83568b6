/*
 * Both ways of showing a box end in record(), which stores the call and then picks the answer at
 * once. A test fills the answer queue before running the code and looks at the stored boxes
 * afterwards. Clearing the record leaves queued answers in place.
 */
#pragma once
// A message service for tests: records every box and answers from a queue (or the default).
#include <deque>
#include <vector>

#include "common/ui/message_service.h"

class FakeMessageService : public MessageService {
public:
    struct Shown {
        MessageKind kind;
        QString text;
        int buttons;
        bool centered;
    };

    // The parent widget is dropped, so a test cannot tell which window a box belonged to.
    int show(QWidget*, MessageKind kind, const QString& text, int buttons = MbOk) override
    {
        return record(kind, text, buttons, false);
    }
    int showCentered(MessageKind kind, const QString& text, int buttons = MbOk) override
    {
        return record(kind, text, buttons, true);
    }

    std::vector<Shown> shown;
    std::deque<int> answers;  // taken in order; when empty, defaultAnswer
    int defaultAnswer = MbOk;

    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
    bool showedText(const QString& text) const { return texts().contains(text); }
    void clear() { shown.clear(); }

private:
    int record(MessageKind kind, const QString& text, int buttons, bool centered)
    {
        shown.push_back({kind, text, buttons, centered});
        // With two queued answers, the first two boxes use them up and the third gets
        // defaultAnswer.
        if (answers.empty())
            return defaultAnswer;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

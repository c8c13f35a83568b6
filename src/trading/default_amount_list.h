#pragma once
// The client's default amounts (DefaultAmount.ini in the client folder), read at start. The entry
// pages look up the row of their contract; the settings list changes the rows, each change read
// over the file as it stands and written back whole.
#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trading/core/default_amounts.h"

class DefaultAmountList : public QObject {
    Q_OBJECT

public:
    DefaultAmountList(QObject* parent, std::string path);

    const std::vector<DefaultAmountRow>& rows() const { return table_.rows; }
    // The row of a contract as the quotes look it up (the trimmed code exactly); null when none.
    const DefaultAmountRow* find(std::string_view code) const { return table_.find(code); }
    // Why the file could not be read at start or at the last change; empty when it was read.
    const std::string& readError() const { return readError_; }

    // Reads the file again, lets `edit` change the rows and writes them back. False with `error`
    // when the file cannot be read (nothing is written over it) or written (the rows stay as the
    // file holds them); `edit` returning false changes nothing.
    bool change(const std::function<bool(std::vector<DefaultAmountRow>&)>& edit,
                std::string& error);

Q_SIGNALS:
    void changed();

private:
    DefaultAmountTable table_;
    std::string readError_;
};

/*
 * Each edit runs on a fresh read of the file, and a failed save puts the earlier rows back, so the
 * rows in memory do not run ahead of the file.
 */
#include "trading/default_amount_list.h"

DefaultAmountList::DefaultAmountList(QObject* parent, std::string path)
    : QObject(parent), table_(std::move(path)) {
    setObjectName(QStringLiteral("DefaultAmountList"));
    table_.load(&readError_);
}

bool DefaultAmountList::change(const std::function<bool(std::vector<DefaultAmountRow>&)>& edit,
                               std::string& error) {
    readError_.clear();
    if (!table_.load(&readError_)) {
        error = readError_;
        Q_EMIT changed();
        return false;
    }
    std::vector<DefaultAmountRow> rows = table_.rows;
    // A declined edit counts as success; the caller learns of it from its own edit function.
    if (!edit(rows)) return true;
    const std::vector<DefaultAmountRow> before = std::move(table_.rows);
    table_.rows = std::move(rows);
    if (!table_.save(&error)) {
        table_.rows = before;
        Q_EMIT changed();
        return false;
    }
    Q_EMIT changed();
    return true;
}

#pragma once
// The four common fields that begin every request of the main window.
#include <string>

#include "common/operator_record.h"

// "0||" client "|" password "|".
inline std::string CommonFields(const TROperator& op) {
    return std::to_string(op.RequestPrefixNo) + "|" + op.RequestPrefixText + "|" +
           std::to_string(op.ClientNo) + "|" + op.Password + "|";
}

#pragma once
// A reserved withdrawal of the back office (预约取款): registered by the client (5501), confirmed
// by the brokerage, drawn with the fund password (5503) or cancelled (5505). Money is kept in
// whole ten-thousandths, like prices.
#include <cstdint>
#include <string>
#include <string_view>

namespace reservation_status {
constexpr char kUnconfirmed = '0';  // 未确认: registered, not yet seen by the brokerage
constexpr char kConfirmed = '1';    // 已确认: may be drawn or cancelled
constexpr char kDrawn = '2';        // 成功
constexpr char kCancelled = '3';    // 取消
}  // namespace reservation_status

struct SimReservation {
    int64_t serial = 0;  // counted from 1 over every client and day
    int client = 0;
    int date = 0;         // YYYYMMDD registered
    char kind = '0';      // '0' manual transfer (手工转帐), '3' bank-futures transfer (银期转帐)
    std::string bankNo;   // GBK
    int reservedDate = 0;  // YYYYMMDD the money is wanted on
    int validDate = 0;     // YYYYMMDD the reservation may be drawn until
    int64_t amount = 0;    // reserved, ten-thousandths (whole cents)
    int64_t drawn = 0;     // drawn, ten-thousandths
    char status = reservation_status::kUnconfirmed;
    int executeDate = 0;  // YYYYMMDD drawn or cancelled; 0 before
    std::string remark;   // GBK
};

// The status's name as the reservation list shows it (GBK).
std::string ReservationStatusName(char status);
// The kind's name (GBK).
std::string ReservationKindName(char kind);

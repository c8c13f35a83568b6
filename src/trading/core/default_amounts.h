#pragma once
// Default amounts per contract: the hands a quote pick puts into the entry when buying or
// selling, and the over-buy/over-sell offset (超买超卖价) added to the ask of a buy and taken from
// the bid of a sell. Kept in the client's DefaultAmount.ini (not an ini file), one row per line
// in list order, every field followed by '|'.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trading/core/answer_records.h"

enum class DefaultAmountField : int {
    Code = 0,       // v_report_code: contract code
    AmountB = 1,    // amountB: hands of a buy (digits, may be empty)
    AmountS = 2,    // amountS: hands of a sell
    BSPrice = 3,    // BSPrice: the offset; empty or "0" for none
    PriceStep = 4,  // en_price_step: the contract's price tick when the row was made
};
using DefaultAmountLine = AnswerFields<DefaultAmountField, 5>;

struct DefaultAmountRow {
    std::string code;
    std::string amountB;
    std::string amountS;
    std::string bsPrice;
    std::string tick;

    static DefaultAmountRow FromLine(std::string_view line);
    std::string Line() const;
};

class DefaultAmountTable {
public:
    explicit DefaultAmountTable(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // Reads the file again; a missing file is an empty table. False (the table empty) with
    // `error` when the file cannot be read.
    bool load(std::string* error = nullptr);
    // Writes every row through a temporary file and a rename.
    bool save(std::string* error = nullptr) const;

    std::vector<DefaultAmountRow> rows;

    // The row of a contract as the quotes look it up: field 0 equal to the trimmed code.
    const DefaultAmountRow* find(std::string_view code) const;

private:
    std::string path_;
};

// A row for the same contract as `code`, both trimmed, letters in any case (adding).
bool HoldsDefaultCode(const std::vector<DefaultAmountRow>& rows, std::string_view code);

// A price against the contract's tick, both texts, in whole ten-thousandths.
enum class TickCheck {
    Ok,
    BelowTick,    // the price is below one tick
    NotMultiple,  // not a whole number of ticks
    NotANumber,   // the price or the tick is no number, or the tick is not above 0 (unknown)
};
TickCheck CheckTickMultiple(std::string_view price, std::string_view tick);

// What a quote pick takes from the contract's row: the hands of its side ("-" or empty read as
// "0"), and the picked price moved by the offset (up for a buy, down for a sell) when the moved
// price stays below the upper limit (a buy) or above the lower limit (a sell). The price stays as
// picked when the offset, the price or the limit is no number, and when the price is 0 (no quote
// on that side: an offset from it would make an order far from the market).
struct DefaultPick {
    std::string amount;
    std::string price;
};
DefaultPick ApplyDefaultAmount(const DefaultAmountRow& row, bool buy, std::string_view price,
                               std::string_view upperLimit, std::string_view lowerLimit);

#pragma once
// The field order of the normal entry as the client keeps it ([EntrustOrder] Order of
// LumbrookNormal.ini): the five field names, each followed by '|', in the order Enter and Tab
// go through them. Names and texts are GBK.
#include <string>
#include <string_view>
#include <vector>

// The five names in the default order: 合约, 买卖, 开平仓, 价格, 手数.
const std::vector<std::string>& DefaultEntryFieldOrder();

// The order a stored text gives: its first five '|'-fields when each of the five names is among
// them, else (an empty text too) the default order.
std::vector<std::string> EntryFieldOrder(std::string_view stored);

// The text to store: every name followed by '|'.
std::string EntryFieldOrderText(const std::vector<std::string>& names);

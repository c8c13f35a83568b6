#pragma once
// Steps the trading pages share that show their outcome on the main window.
#include <ctime>
#include <string>

struct PageServices;

// Appends `record` to the client's order log of the day `now` names; a failure is said in red on
// the status line ("写委托日志失败：" and why). False when the record was not written.
bool WriteOrderLogOrSay(const PageServices& services, const std::string& record,
                        const std::tm& now);

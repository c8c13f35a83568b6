#pragma once
// Steps the trading pages share that show their outcome on the main window.
#include <ctime>
#include <string>

struct NormalOptions;
struct PageServices;

// Appends `record` to the client's order log of the day `now` names; a failure is said in red on
// the status line ("写委托日志失败：" and why). False when the record was not written.
bool WriteOrderLogOrSay(const PageServices& services, const std::string& record,
                        const std::tm& now);

// Tells the trader that the option file at `path` could not be written and the options changed
// hold for this run only.
void SayOptionsNotSaved(const PageServices& services, const std::string& path);

// Writes one option of LumbrookNormal.ini. When the file cannot be written the option takes its
// new value all the same, as the control that changed it shows (the close tries to write it
// again), and the trader is told it was not stored.
void SetOptionOrSay(const PageServices& services, bool NormalOptions::*member, bool value);
void SetOptionOrSay(const PageServices& services, std::string NormalOptions::*member,
                    const std::string& value);

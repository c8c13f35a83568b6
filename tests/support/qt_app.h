#pragma once
// The one Qt application object of a test program, and waiting on a condition while the event
// loop runs (the in-process servers live on it).
#include <functional>

class QCoreApplication;

// The application object; a QCoreApplication is made on first use when the program has none.
QCoreApplication& TestApp();

// Runs the event loop until `done` holds or `timeoutMs` has passed; the result of `done`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

#pragma once
// The way in: prepares the run's state for the login and shows the login dialog.
#include <functional>

#include "login/login_environment.h"

class TfrmLogin;

// Sets the local port bases, MaySend, AwaitingAnswer and ShowSystemInfo, then opens TfrmLogin
// (not blocking). `done` is called once with true when the login succeeded, false when the
// dialog was closed or the third refusal ended it. Returns the dialog, which deletes itself.
TfrmLogin* ExecuteLogin(LoginEnvironment& env, std::function<void(bool)> done);

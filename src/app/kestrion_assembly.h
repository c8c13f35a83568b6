#pragma once
// The one assembly of Kestrion's main window: every page, in the order they are made, over the
// shell, the sockets and the sound layer. main() and the window tests make the window through it,
// so what the tests run is what a trader runs; tests control only the layers in MainEnvironment
// that a test must (clock, message boxes, look store, the sim's address).
#include <memory>

#include "mainform/main_form.h"

class SoundAlerts;
class UsbKeyRecheck;

// The pages of the main window, made in this order during start-up; the sound settings tab
// configures `sounds`; the bill confirmation and the transfers check the key through `usbKey`.
std::vector<std::function<void(TfrmMain&)>> KestrionPages(SoundAlerts& sounds,
                                                         UsbKeyRecheck& usbKey);

// The main window of a logged-in run: env's layers with every page of the program (env.pages is
// set to KestrionPages(sounds, usbKey)) and `sounds` for the alerts. Null when start-up stopped.
std::unique_ptr<TfrmMain> MakeKestrionMainWindow(MainEnvironment& env, SoundAlerts& sounds,
                                                 UsbKeyRecheck& usbKey);

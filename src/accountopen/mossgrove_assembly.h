#pragma once
// The one assembly of Mossgrove's window: main() and the window tests make it through here, so
// what the tests run is what an applicant runs; tests set only the layers of the environment
// they must (clock, message boxes, MAC address, program folder).
#include <QString>
#include <memory>
#include <string>

#include "accountopen/register_form.h"

// The program folder: KESTRION_HOME when set, else the folder of the executable; with a
// trailing '/'.
std::string MossgroveProgramFolder();

// The registration window over env's layers; a MAC address source and a wall clock are
// filled in when env has none.
std::unique_ptr<TRegister> MakeMossgroveWindow(MossgroveEnvironment& env);

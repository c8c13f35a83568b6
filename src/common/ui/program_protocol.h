#pragma once
// Protocol.ini of the program folder, read at start by both programs.
#include <QString>

#include "common/operator_record.h"

// Reads Protocol.ini of ctx.ExeDir into ctx.Protocol. False, with `message` saying in Chinese
// what is wrong, when the file is missing or a value is missing or invalid.
bool LoadProgramProtocol(ProgramContext& ctx, QString& message);

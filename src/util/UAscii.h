#pragma once
// The notation in which the user types control characters: a carriage return is shown and
// entered as "<CR>", a line feed as "<LF>", and so on for the codes 0 to 31.
#include <QString>

// Name of a control character code 0..31 in lower case ("nul" .. "us"), empty for other codes.
QString CtrlName(int code);
// Every character below 0x20 becomes "<" + its name in upper case + ">"; others stay.
QString CtrlToNames(const QString &text);
// Every "<name>" of the codes 0..31 (letter case ignored) becomes its character.
QString NamesToCtrl(const QString &text);

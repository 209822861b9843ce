#pragma once
// Who the connected reader is: the decoding of its identification replies into the program-wide
// reader identity (util/UGlobals.h), and the texts that show that identity. The main window runs
// the decoding on every reply before the pages see it; zentactl runs the same function, so both
// front ends agree on what a reader said.
#include <QString>
#include <cstdint>

// The model (reader type 1..) and firmware version in an identification line ("ORVAN ZENTA
// v174", possibly after "START "; `restarted` says whether it was there). False when the line
// names no known model; then `type` and `firmware` are left as they were. A line too short for
// a version leaves `firmware` as it was.
bool ParseIdentificationLine(QString text, uint8_t &type, int &firmware, bool *restarted = nullptr);

// Decodes one reply as the main window's OnReceive does:
// - low 12 bits 0x102 or 0xFFF (the reply to "0102", or a line without a reply code): the
//   identification line, model prefix and version digits, possibly after "START ";
// - 0x103: capabilities and the versions of the Bluetooth and LEGIC modules;
// - 0x104: the serial number.
// Other replies change nothing. Returns true when the line announced that the reader restarted
// ("START "): the caller schedules the restart prompt.
bool DecodeIdentityReply(int cmd, const QString &args, const uint8_t *buf, int buflen);

// The firmware status line of the main window while connected: "<model> firmware v1.74",
// with " (firmware update recommended)" when the version is below `recommended`, or
// "Failed to get firmware version" when the reader gave no known identification line.
QString FirmwareInfoText(int recommended);
// A module version as the module update windows show it: "v1.05" for 0x105 (Bluetooth, the
// hex digits with a dot after the first), "v3.1.0.0" for 0x03010000 (LEGIC, byte by byte).
// Version 0 is what the identity holds while no "0103" reply long enough to carry the version
// has come: "« unknown »", never "v0.0.0.0".
QString UnknownVersionText();
QString BleVersionText(int version);
QString LegicVersionText(uint32_t version);
// ReaderSerial as 32 upper-case hex digits.
QString ReaderSerialText();

#pragma once
// Program-wide reader state. One set of values for the whole program, as the reader, the
// pages and the windows all look at the same connected reader.
#include <QString>
#include <array>
#include <cstdint>

extern uint8_t ReaderType;          // type of the identified reader, 0 = none
extern uint8_t ReaderModel;         // model the configuration is edited for
extern int FirmwareVersion;         // 0 = not identified
extern uint8_t ReaderCapabilities;  // 255 until a reader has answered "0103"
extern bool BleModuleOk;
extern int BleVersion;
extern bool LegicModuleOk;
extern uint32_t LegicVersion;
extern std::array<uint8_t, 16> ReaderSerial;
extern bool ReaderSerialValid;
extern int ConfigLockState;         // 0 locked/unknown, 1 unlocked without password, 2 unlocked with password
extern bool Connected;
extern uint8_t UserMode;            // 0 Simple, 1 Advanced, 2 Orvan
extern bool ConfigModified;
extern QString DocumentFileName;
extern int ModuleUpdateMode;        // 0 normal, 1 Bluetooth module update, 2 LEGIC module update
extern QString ModuleUpdateFile;

// Model prefixes of the identification line, indexed by reader type 1..10 (index 0 empty).
extern const std::array<const char *, 11> ModelPrefixes;

// What the CONNECT action clears before it opens the link.
void ResetReaderIdentity();
// Every value back to its start-of-program value (tests).
void ResetGlobals();

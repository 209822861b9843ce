/*
 * Defines the program-wide reader state declared in the header, with its start values, the table
 * of model prefixes and two reset routines. ResetReaderIdentity clears only the values that come
 * from identifying a reader; ResetGlobals runs it and then restores everything else, so both give
 * the same start values for the identity fields.
 */
#include "UGlobals.h"

uint8_t ReaderType = 0;
uint8_t ReaderModel = 0;
int FirmwareVersion = 0;
uint8_t ReaderCapabilities = 255;
bool BleModuleOk = true;
int BleVersion = 0;
bool LegicModuleOk = true;
uint32_t LegicVersion = 0;
std::array<uint8_t, 16> ReaderSerial{};
bool ReaderSerialValid = false;
int ConfigLockState = 0;
bool Connected = false;
uint8_t UserMode = 0;
bool ConfigModified = false;
QString DocumentFileName;
int ModuleUpdateMode = 0;
QString ModuleUpdateFile;

// Each non-empty prefix ends with a blank.
const std::array<const char *, 11> ModelPrefixes = {
    "",
    "ORVAN Vosk ",
    "ORVAN VoskOSDP ",
    "ORVAN VoskSmart ",
    "ORVAN VoskSmartOSDP ",
    "ORVAN VoskTraxID ",
    "ORVAN VoskTraxIDOSDP ",
    "ORVAN VoskSmartTraxID ",
    "ORVAN VoskSmartTraxIDOSDP ",
    "ORVAN ZENTA ",
    "ORVAN ZENTAOSDP ",
};

void ResetReaderIdentity()
{
    ReaderType = 0;
    FirmwareVersion = 0;
    ReaderCapabilities = 255;
    ReaderSerial.fill(0);
    ReaderSerialValid = false;
    ConfigLockState = 0;
}

void ResetGlobals()
{
    ResetReaderIdentity();
    // From here on, only what ResetReaderIdentity leaves alone: model, modules, connection, user
    // mode, document and module update.
    ReaderModel = 0;
    BleModuleOk = true;
    BleVersion = 0;
    LegicModuleOk = true;
    LegicVersion = 0;
    Connected = false;
    UserMode = 0;
    ConfigModified = false;
    DocumentFileName.clear();
    ModuleUpdateMode = 0;
    ModuleUpdateFile.clear();
}

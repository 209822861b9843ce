/*
 * Holds the one serial output format record that the whole program shares.
 */
#include "USerialSettings.h"

TSerialSettings &SerialSettings()
{
    // Built with its defaults on the first call and kept until the program ends.
    static TSerialSettings settings;
    return settings;
}

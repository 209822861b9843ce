#pragma once
// The live identification list without a window: recognising an identification message among
// the lines the link receives, taking it apart in the reader's serial output format, and the
// list of the last 20 different identifications with how often each came in.
#include "ident/UTagInfo.h"

#include <QString>
#include <vector>

struct TSerialSettings;

// What one received line is, taken apart with `settings`.
struct TIdentMessage {
    bool listed = false;   // an identification: `tag` holds it
    bool matched = false;  // recognised by its prefix or suffix: no reply of a command
    TTagInfo tag;
};

// Takes one line (without its line end) apart: the prefix and the suffix must be there when
// they are set; then source and type (two hex digits each, when the format carries them) and
// at least two characters of identification. Text identifications (type 128) are characters,
// except from an OSDP reader model, whose data arrives as hex. Identification bytes beyond
// TAG_ID_MAX are cut off.
TIdentMessage ParseIdentLine(const QString &line, const TSerialSettings &settings, bool osdpModel);

class TTagList {
public:
    static constexpr int MaxEntries = 20;

    // Counts `tag` in: an entry whose first bytes are all of `tag`'s identification bytes is
    // the same identification (the new record replaces it and its count goes up); a new one
    // is appended, the oldest dropped when the list is full. Returns the entry's index.
    int Add(const TTagInfo &tag);
    void Clear()
    {
        FEntries.clear();
        FReceived = 0;
    }

    int Count() const { return int(FEntries.size()); }
    const TTagInfo &At(int index) const { return FEntries.at(size_t(index)); }
    // Identifications counted in since the list was made or cleared (every Add).
    qint64 Received() const { return FReceived; }

private:
    std::vector<TTagInfo> FEntries;  // oldest first
    qint64 FReceived = 0;
};

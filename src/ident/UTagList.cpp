#include "ident/UTagList.h"

#include "link/USerialSettings.h"
#include "util/UTools.h"

#include <algorithm>
#include <cstring>

namespace {

// Two characters as a hex byte; -1 when either is not a hex digit.
int HexByteAt(const QString &s, qsizetype at)
{
    if (at + 1 >= s.size())
        return -1;
    const int hi = HexDigit(s.at(at));
    const int lo = HexDigit(s.at(at + 1));
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

TIdentMessage ParseIdentLine(const QString &line, const TSerialSettings &settings, bool osdpModel)
{
    TIdentMessage msg;
    QString rest = line;
    if (!settings.Prefix.isEmpty()) {
        if (!rest.startsWith(settings.Prefix))
            return msg;
        rest.remove(0, settings.Prefix.size());
        msg.matched = true;
    }
    if (!settings.Suffix.isEmpty()) {
        if (!rest.endsWith(settings.Suffix)) {
            msg.matched = false;
            return msg;
        }
        rest.chop(settings.Suffix.size());
        msg.matched = true;
    }
    int source = -1;
    if (settings.AddSource) {
        source = HexByteAt(rest, 0);
        rest.remove(0, 2);
    }
    int type = 255;
    if (settings.AddType) {
        const int t = HexByteAt(rest, 0);
        type = t < 0 ? 255 : t;
        rest.remove(0, 2);
    }
    if (rest.size() < 2) {
        msg.matched = false;
        return msg;
    }

    uint8_t buf[TAG_ID_SIZE];
    buf[0] = source >= 0 ? TagSourceFind(source) : uint8_t(ID_TAG_SOURCE_UNKNOWN);
    buf[1] = uint8_t(type);
    int n = 0;
    if (type == ID_TAG_TYPE_TEXT && !osdpModel) {
        n = int(std::min<qsizetype>(rest.size(), TAG_ID_MAX));
        for (int i = 0; i < n; ++i)
            buf[2 + i] = uint8_t(rest.at(i).unicode() & 0xFF);
    } else {
        // A longer message than the record can hold is cut at its size.
        n = HexToBytes(rest, buf + 2, TAG_ID_MAX);
    }
    msg.tag = BytesToTagInfo(buf, n + 2);
    msg.listed = true;
    return msg;
}

int TTagList::Add(const TTagInfo &tag)
{
    ++FReceived;
    const size_t n = size_t(std::clamp(int(tag.idlen), 0, TAG_ID_MAX));
    // Only the new identification's own bytes are compared: a longer entry that begins with
    // them is the same card read in full before, and the shorter reading takes its place. An
    // entry shorter than the new one is another card, even when the new one's surplus bytes
    // are zeros (the free bytes of a record are zeros too).
    auto same = [&](const TTagInfo &e) {
        return size_t(std::max(int(e.idlen), 0)) >= n && std::memcmp(e.id.data(), tag.id.data(), n) == 0;
    };
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), same);
    int index;
    int count;
    if (found != FEntries.end()) {
        index = int(found - FEntries.begin());
        count = found->identcount + 1;
        *found = tag;
    } else {
        count = 1;
        if (int(FEntries.size()) >= MaxEntries)
            FEntries.erase(FEntries.begin());
        FEntries.push_back(tag);
        index = int(FEntries.size()) - 1;
    }
    TTagInfo &entry = FEntries[size_t(index)];
    entry.description = TagInfoDescription(entry).left(TAG_DESCRIPTION_MAX);
    entry.identcount = count;
    return index;
}

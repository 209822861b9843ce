/*
 * Holds the LEGIC settings: the variant bits, a fixed number of search records and data-window
 * records, and the shared 13.56 MHz enable bit, and maps them to commands "0480", "0481" and
 * "0482". Each record type packs into and unpacks from its wire bytes. Fields() exposes every
 * record byte through accessor lambdas, so the generic field code can default, clamp and save
 * them. Normalize ties the enable bit to the variant bits and cleans the stamps, and SwitchState
 * keeps the variants that were switched off so that a later "on" brings them back. Nothing is sent
 * or read unless ReaderHasLegic is true.
 */
#include "pages/UConfigLegic.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <algorithm>

// Search record layout: Mode, STyp, SNum, SStrLen, the stamp bytes from offset 4, and PSL at
// offset 16; the bytes not written stay zero.
std::array<uint8_t, LEGIC_SEARCH_RECORD> TLegicSearch::Record() const
{
    std::array<uint8_t, LEGIC_SEARCH_RECORD> r{};
    r[0] = Mode;
    r[1] = STyp;
    r[2] = SNum;
    r[3] = SStrLen;
    std::copy(SStr.begin(), SStr.end(), r.begin() + 4);
    r[16] = PSL;
    return r;
}

void TLegicSearch::SetRecordStart(const uint8_t *bytes, int count)
{
    // Starts from the current record, so a short reply changes only its first bytes: with count 2
    // only Mode and STyp change. A negative count copies nothing, and a count past the record size
    // is cut to it.
    std::array<uint8_t, LEGIC_SEARCH_RECORD> r = Record();
    std::copy_n(bytes, std::clamp(count, 0, LEGIC_SEARCH_RECORD), r.begin());
    Mode = r[0];
    STyp = r[1];
    SNum = r[2];
    SStrLen = r[3];
    // SStrLen is taken as sent, while the stamp bytes are copied whole, whatever the length says.
    std::copy_n(r.begin() + 4, LEGIC_STAMP_SIZE, SStr.begin());
    PSL = r[16];
}

std::array<uint8_t, LEGIC_WINDOW_RECORD> TLegicWindow::Record() const
{
    // DAdr goes low byte first: 0x0123 gives 0x23, 0x01.
    return {AMap, DTyp, uint8_t(DAdr & 0xFF), uint8_t(DAdr >> 8), DLen, UFlg};
}

void TLegicWindow::SetRecordStart(const uint8_t *bytes, int count)
{
    // Same overlay as the search record: a short reply keeps the later fields.
    std::array<uint8_t, LEGIC_WINDOW_RECORD> r = Record();
    std::copy_n(bytes, std::clamp(count, 0, LEGIC_WINDOW_RECORD), r.begin());
    AMap = r[0];
    DTyp = r[1];
    // Rebuilds DAdr from its two bytes, low byte first.
    DAdr = uint16_t(r[2] | r[3] << 8);
    DLen = r[4];
    UFlg = r[5];
}

TLegicConfig::TLegicConfig() : TSharedHFModel(HF_LEGIC)
{
    InitConfig(true);
}

namespace {

// A byte of a record in one of the arrays of the page.
template <class Rec, size_t N>
TFieldSpec RecordByte(std::array<Rec, N> TLegicConfig::*array, int index, uint8_t Rec::*member, const QString &key,
                      const QString &caption, int def, int high = INT32_MAX)
{
    // The lambdas capture the member pointers and the index by value, so each field reaches the
    // same record byte of whichever model it is given; the lower bound is always 0.
    TFieldSpec f = TFieldSpec::Byte(key, caption);
    f.Default = def;
    f.Low = 0;
    f.High = high;
    f.Get = [=](const TConfigModel &m) { return int((static_cast<const TLegicConfig &>(m).*array)[size_t(index)].*member); };
    f.Set = [=](TConfigModel &m, int v) { (static_cast<TLegicConfig &>(m).*array)[size_t(index)].*member = uint8_t(v); };
    return f;
}

} // namespace

QList<TFieldSpec> TLegicConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TLegicConfig;
    QList<TFieldSpec> fields{
        F::Number(&C::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable LEGIC"), 0),
        F::Number(&C::RFIDOptions, QStringLiteral("RFIDOptions"), QStringLiteral("LEGIC variants"), LEGIC_ALL),
    };
    // Keys run "SearchPattern0_Mode" and so on, while captions count from 1; only the first search
    // defaults to segment search, and the others default to disabled.
    for (int d = 0; d < LEGIC_SEARCHES; ++d) {
        const QString key = QStringLiteral("SearchPattern%1_").arg(d);
        const QString name = QStringLiteral("Search %1: ").arg(d + 1);
        fields << RecordByte(&C::SearchPattern, d, &TLegicSearch::Mode, key + "Mode", name + "Search enable",
                             d == 0 ? LEGIC_SEARCH_SEGMENT : LEGIC_SEARCH_DISABLED)
               << RecordByte(&C::SearchPattern, d, &TLegicSearch::STyp, key + "STyp", name + "Segment type",
                             LEGIC_SEGMENT_DATA)
               << RecordByte(&C::SearchPattern, d, &TLegicSearch::SNum, key + "SNum", name + "Segment number", 0,
                             LEGIC_MAX_SEGMENT);
        // The used stamp bytes only: their count is the stamp length.
        F stamp = F::HexBytes(key + "SStr", name + "Segment stamp search", LEGIC_STAMP_SIZE);
        stamp.CutLonger = true;
        // Gives at most LEGIC_STAMP_SIZE bytes even when SStrLen holds more.
        stamp.GetBytes = [d](const TConfigModel &m) {
            const TLegicSearch &s = static_cast<const TLegicConfig &>(m).SearchPattern[size_t(d)];
            return QByteArray(reinterpret_cast<const char *>(s.SStr.data()), std::min<int>(s.SStrLen, LEGIC_STAMP_SIZE));
        };
        // Zeroes the whole stamp before copying, so no bytes of an older, longer stamp remain
        // after SStrLen.
        stamp.SetBytes = [d](TConfigModel &m, const QByteArray &bytes) {
            TLegicSearch &s = static_cast<TLegicConfig &>(m).SearchPattern[size_t(d)];
            s.SStr.fill(0);
            s.SStrLen = uint8_t(std::min<qsizetype>(bytes.size(), LEGIC_STAMP_SIZE));
            std::copy_n(bytes.constData(), s.SStrLen, s.SStr.begin());
        };
        fields << stamp
               << RecordByte(&C::SearchPattern, d, &TLegicSearch::PSL, key + "PSL", name + "Stamp length", 0,
                             LEGIC_STAMP_SIZE);
    }
    // Windows are captioned by letter ("Data A: " for index 0); AMap defaults to 1 for the first
    // window and 0 for the rest.
    for (int d = 0; d < LEGIC_WINDOWS; ++d) {
        const QString key = QStringLiteral("DataWindow%1_").arg(d);
        const QString name = QStringLiteral("Data %1: ").arg(QChar('A' + d));
        // DAdr is a 16-bit word, so it gets its own accessors instead of RecordByte.
        F adr = F::Word(key + "DAdr", name + "Data address");
        adr.Get = [d](const TConfigModel &m) { return int(static_cast<const TLegicConfig &>(m).DataWindow[size_t(d)].DAdr); };
        adr.Set = [d](TConfigModel &m, int v) { static_cast<TLegicConfig &>(m).DataWindow[size_t(d)].DAdr = uint16_t(v); };
        fields << RecordByte(&C::DataWindow, d, &TLegicWindow::AMap, key + "AMap", name + "Allocation of data to search",
                             d == 0 ? 1 : 0)
               << RecordByte(&C::DataWindow, d, &TLegicWindow::DTyp, key + "DTyp", name + "Data type", LEGIC_DATA_SEGMENT)
               << adr
               << RecordByte(&C::DataWindow, d, &TLegicWindow::DLen, key + "DLen", name + "Data length", 0,
                             LEGIC_MAX_DATA_LEN)
               << RecordByte(&C::DataWindow, d, &TLegicWindow::UFlg, key + "UFlg", name + "UID options", 0);
    }
    return fields;
}

void TLegicConfig::InitConfig(bool force)
{
    (void)force;
    // Resets every record first, then InitFields applies the declared defaults on top.
    SearchPattern.fill(TLegicSearch{});
    DataWindow.fill(TLegicWindow{});
    InitFields();
    // With nothing saved yet, the first switch-on enables all variants.
    PreviousRFIDOptions = LEGIC_ALL;
}

QString TLegicConfig::StampText(int search) const
{
    const TLegicSearch &s = SearchPattern[size_t(search)];
    return BytesToHex(s.SStr.data(), std::min<int>(s.SStrLen, LEGIC_STAMP_SIZE));
}

void TLegicConfig::SetStampText(int search, const QString &hex)
{
    // A longer stamp is cut to the twelve bytes the record holds; the bytes after the used
    // ones are zero, so the command never carries a stale tail.
    TLegicSearch &s = SearchPattern[size_t(search)];
    s.SStr.fill(0);
    // The result of HexToBytes, at most LEGIC_STAMP_SIZE, becomes SStrLen.
    s.SStrLen = uint8_t(HexToBytes(hex, s.SStr.data(), LEGIC_STAMP_SIZE));
}

int TLegicConfig::ForcedStampLength(uint8_t segmentType)
{
    // Segment type "any" forces stamp length 0 and "access" forces 5; -1 leaves PSL as it is.
    if (segmentType == LEGIC_SEGMENT_ANY)
        return 0;
    if (segmentType == LEGIC_SEGMENT_ACCESS)
        return 5;
    return -1;
}

void TLegicConfig::Normalize()
{
    // The three enable boxes each show the LEGIC bit and their own variant bit; the controls
    // rebuild both from the boxes.
    const bool on = (_EnableFlagsHF & HF_LEGIC) && (RFIDOptions & LEGIC_ALL);
    _EnableFlagsHF = on ? HF_LEGIC : 0;
    RFIDOptions = on ? uint8_t(RFIDOptions & LEGIC_ALL) : 0;
    ClampFields();
    // A mode, segment type or data type the lists do not know shows no selection and is kept.
    for (int d = 0; d < LEGIC_SEARCHES; ++d) {
        // The round trip through the hex text caps SStrLen at the stamp size and zeroes the bytes
        // after it.
        SetStampText(d, StampText(d));
        TLegicSearch &s = SearchPattern[size_t(d)];
        const int forced = ForcedStampLength(s.STyp);
        if (forced >= 0)
            s.PSL = uint8_t(forced);
    }
    for (TLegicWindow &w : DataWindow) {
        // Only the three low allocation bits and the two known UID option bits are kept.
        w.AMap &= 0x07;
        w.UFlg &= LEGIC_UID_REVERSE | LEGIC_UID_PRIME_FORMAT;
    }
}

QString TLegicConfig::GetReportUse() const
{
    // One 0 or 1 entry per variant, taken from VariantEnabled.
    return QString::asprintf("LEGIC15693:%d;LEGIC14443:%d;PRIME:%d", VariantEnabled(LEGIC_ADVANT_15693) ? 1 : 0,
                             VariantEnabled(LEGIC_ADVANT_14443A) ? 1 : 0, VariantEnabled(LEGIC_PRIME) ? 1 : 0);
}

int TLegicConfig::GetState() const
{
    return VariantEnabled(LEGIC_ALL) ? 1 : 0;
}

void TLegicConfig::SwitchState(int state)
{
    if (state == 128) {
        // A second "off" must not forget what the first one saved.
        if (GetState() != 0)
            PreviousRFIDOptions = RFIDOptions;
        _EnableFlagsHF = 0;
        RFIDOptions = 0;
    } else if (state == 129) {
        // Restores the variants saved by the last effective "off". Example: options 0x03 and off
        // save 0x03; a second off finds state 0 and keeps 0x03; on restores 0x03.
        _EnableFlagsHF = HF_LEGIC;
        RFIDOptions = PreviousRFIDOptions;
    }
}

bool TLegicConfig::ReaderHasLegic()
{
    return IsZentaModel(ReaderType);
}

void TLegicConfig::PrepareTransmit(QStringList &commands) const
{
    // A reader model for which IsZentaModel is false gets no LEGIC commands, not even the shared
    // byte.
    if (!ReaderHasLegic())
        return;
    // One command for the variants, then one per search and one per window, each with its index as
    // two hex digits followed by the packed record.
    commands.append(QString::asprintf("0480%02X", RFIDOptions));
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        const auto r = SearchPattern[size_t(i)].Record();
        commands.append(QString::asprintf("0481%02X", i) + BytesToHex(r.data(), int(r.size())));
    }
    for (int i = 0; i < LEGIC_WINDOWS; ++i) {
        const auto r = DataWindow[size_t(i)].Record();
        commands.append(QString::asprintf("0482%02X", i) + BytesToHex(r.data(), int(r.size())));
    }
    // The shared byte goes last, carrying this page's _EnableFlagsHF.
    AppendSharedHFWrite(commands, _EnableFlagsHF);
}

void TLegicConfig::PrepareReceive(QStringList &commands) const
{
    if (!ReaderHasLegic())
        return;
    commands.append(QStringLiteral("0480"));
    for (int i = 0; i < LEGIC_SEARCHES; ++i)
        commands.append(QString::asprintf("0481%02X", i));
    for (int i = 0; i < LEGIC_WINDOWS; ++i)
        commands.append(QString::asprintf("0482%02X", i));
    AppendSharedHFRead(commands);
}

void TLegicConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    // Replies for the shared 13.56 MHz byte are handled there first.
    if (ReceiveSharedHF(cmd, buf, buflen))
        return;
    switch (cmd & 0xFFF) {
    case 0x480:
        if (buflen >= 1)
            RFIDOptions = buf[0];
        break;
    case 0x481:
        // The first byte is the record index; an index out of range is ignored, and at least one
        // record byte must follow it.
        if (buflen >= 2 && buf[0] < LEGIC_SEARCHES)
            SearchPattern[buf[0]].SetRecordStart(buf + 1, buflen - 1);
        break;
    case 0x482:
        if (buflen >= 2 && buf[0] < LEGIC_WINDOWS)
            DataWindow[buf[0]].SetRecordStart(buf + 1, buflen - 1);
        break;
    default:
        break;
    }
}

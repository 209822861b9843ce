#pragma once
// The LEGIC page, widget-free half: which LEGIC variants a ZENTA reader reads ("0480"), three
// segment searches ("0481" with an index) and three data windows ("0482" with an index), and
// the LEGIC bit of the shared "0420" byte. Only ZENTA readers have LEGIC; for any other reader
// the page sends and reads nothing, not even its share of "0420". Section "FrameLegic".
#include "pages/UConfigModel.h"

#include <array>

constexpr uint8_t HF_LEGIC = 0x40;

// Bits of RFIDOptions.
enum : uint8_t {
    LEGIC_ADVANT_15693 = 0x01,
    LEGIC_ADVANT_14443A = 0x02,
    LEGIC_PRIME = 0x04,
    LEGIC_ALL = 0x07,
};

// Search modes, segment types and data types as the reader knows them.
enum : uint8_t {
    LEGIC_SEARCH_DISABLED = 0,
    LEGIC_SEARCH_UID_ONLY = 1,
    LEGIC_SEARCH_SEGMENT = 3,
    LEGIC_SEGMENT_ANY = 0x00,
    LEGIC_SEGMENT_DATA = 0x40,
    LEGIC_SEGMENT_ACCESS = 0x50,
    LEGIC_DATA_STAMP = 0x21,
    LEGIC_DATA_SEGMENT = 0x30,
    // 2..5: the unique ID; bit 0 clear = with size, value 2/4 = left aligned.
    LEGIC_DATA_UID_SIZE_LEFT = 2,
    LEGIC_DATA_UID_SIZE_RIGHT = 3,
    LEGIC_DATA_UID_LEFT = 4,
    LEGIC_DATA_UID_RIGHT = 5,
    LEGIC_UID_PRIME_FORMAT = 0x01,
    LEGIC_UID_REVERSE = 0x02,
};

constexpr int LEGIC_SEARCHES = 3;
constexpr int LEGIC_WINDOWS = 3;
constexpr int LEGIC_STAMP_SIZE = 12;
constexpr int LEGIC_SEARCH_RECORD = 17;
constexpr int LEGIC_WINDOW_RECORD = 6;
constexpr int LEGIC_MAX_SEGMENT = 126;
constexpr int LEGIC_MAX_DATA_LEN = 64;

// One segment search; its bytes in this order are the payload of "0481" after the index.
struct TLegicSearch {
    uint8_t Mode = 0;
    uint8_t STyp = 0;
    uint8_t SNum = 0;
    uint8_t SStrLen = 0;
    std::array<uint8_t, LEGIC_STAMP_SIZE> SStr{};
    uint8_t PSL = 0;

    std::array<uint8_t, LEGIC_SEARCH_RECORD> Record() const;
    // Copies `count` bytes over the start of the record; the rest keeps its values.
    void SetRecordStart(const uint8_t *bytes, int count);
};

// One data window; its bytes in this order are the payload of "0482" after the index.
struct TLegicWindow {
    uint8_t AMap = 0;
    uint8_t DTyp = 0;
    uint16_t DAdr = 0; // low byte first on the wire
    uint8_t DLen = 0;
    uint8_t UFlg = 0;

    std::array<uint8_t, LEGIC_WINDOW_RECORD> Record() const;
    void SetRecordStart(const uint8_t *bytes, int count);
};

class TLegicConfig : public TSharedHFModel {
public:
    TLegicConfig();

    // _EnableFlagsHF comes from TSharedHFModel.
    uint8_t RFIDOptions = LEGIC_ALL;
    uint8_t PreviousRFIDOptions = LEGIC_ALL; // memory only
    std::array<TLegicSearch, LEGIC_SEARCHES> SearchPattern{};
    std::array<TLegicWindow, LEGIC_WINDOWS> DataWindow{};

    QString ComponentName() const override { return QStringLiteral("FrameLegic"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TLegicConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    void PrepareTransmit(QStringList &commands) const override;
    void PrepareReceive(QStringList &commands) const override;

    // Whether variant `bit` of RFIDOptions is on as its enable box shows it: the LEGIC bit of
    // the shared byte and the variant's own bit.
    bool VariantEnabled(uint8_t bit) const { return (_EnableFlagsHF & HF_LEGIC) && (RFIDOptions & bit); }
    // The used stamp bytes of a search as hex, as its edit shows them; and back, cut to 12 bytes.
    QString StampText(int search) const;
    void SetStampText(int search, const QString &hex);
    // The stamp length a segment type forces on its edit: 0 for "any", 5 for an access
    // segment, -1 for none.
    static int ForcedStampLength(uint8_t segmentType);
    // The data type the controls compose for a unique ID.
    static uint8_t UidDataType(bool includeSize, bool leftAligned)
    {
        return uint8_t((includeSize ? 3 : 5) - (leftAligned ? 1 : 0));
    }
    static bool IsUidDataType(uint8_t type) { return type >= 2 && type <= 5; }

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    // The reader has LEGIC only when it is a ZENTA.
    static bool ReaderHasLegic();
};

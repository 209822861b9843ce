// The page contract, checked for every page of the registry: a page that is registered gets
// these tests without writing any. The window's frame and the command line's headless page
// over the same model must agree byte for byte; a document round trip must keep every field;
// a short reply must leave the fields beyond it alone; the shared 13.56 MHz byte is read once
// and every page writes only its own bits of it.
#include "PageFixtures.h"
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"
#include "pages/ui/ULazyPage.h"
#include "pages/ui/UPageFrames.h"

#include <QtTest>
#include <memory>
#include <set>

namespace {

const TPageInfo &Info(int category)
{
    for (const TPageInfo &p : PageRegistry())
        if (p.Category == category)
            return p;
    qFatal("no category %d", category);
}

// Every key of a page's section with its value, as the page writes it.
QStringList Saved(IMyFrame &page)
{
    TMemIniFile F;
    page.SaveConfig(F);
    QStringList out;
    for (const QString &section : F.ReadSections())
        for (const QString &key : F.ReadSection(section))
            out << section + QLatin1Char('/') + key + QLatin1Char('=') + F.ReadString(section, key, QString());
    return out;
}

QSet<QString> Changed(const QStringList &base, const QStringList &now)
{
    QSet<QString> changed;
    for (const QString &line : now)
        if (!base.contains(line))
            changed.insert(line.section(QLatin1Char('='), 0, 0));
    return changed;
}

void Load(IMyFrame &page, const QString &key, const QString &value)
{
    TMemIniFile F;
    F.WriteString(page.ComponentName(), key, value);
    page.LoadConfig(F);
}

// Texts at and beyond the edges of a field: what a file or a person can offer.
QStringList EdgeValues(const TFieldSpec &f)
{
    if (f.Kind == TFieldSpec::Hex)
        return {QString(), QString(2 * f.Max, QLatin1Char('F')), QString(2 * f.Max + 2, QLatin1Char('A')),
                QStringLiteral("ABC"), QStringLiteral("junk")};
    if (f.Kind == TFieldSpec::Text)
        return {QString(), QString(f.Max, QLatin1Char('A')), QString(f.Max + 3, QLatin1Char('B')),
                QStringLiteral("<CR>1<lf>"), QStringLiteral("12 ab"), QStringLiteral("<ESC>").repeated(f.Max + 1)};
    return {QString::number(f.Min), QString::number(f.Max), QString::number(qint64(f.Max) + 1), QStringLiteral("junk"),
            QString::number(f.Min + (qint64(f.Max) - f.Min) / 2)};
}

QStringList SendList(IMyFrame &page)
{
    QStringList commands;
    page.PrepareTransmit(commands);
    return commands;
}

} // namespace

class TestPageContract : public QObject {
    Q_OBJECT

    void addPages()
    {
        QTest::addColumn<int>("category");
        for (const TPageInfo &p : PageRegistry())
            QTest::newRow(qPrintable(p.Section)) << p.Category;
    }

private slots:
    void init() { ResetGlobals(); }

    // Twelve categories in order, each with a section of its own and the shared byte's eight
    // bits split among them; the model and the frame carry the registry's names.
    void registry()
    {
        QCOMPARE(PageRegistry().size(), 12);
        QSet<QString> sections;
        uint8_t bits = 0;
        for (int i = 0; i < PageRegistry().size(); ++i) {
            const TPageInfo &p = PageRegistry()[i];
            QCOMPARE(p.Category, i + 1);
            QVERIFY(!sections.contains(p.Section));
            sections.insert(p.Section);
            QCOMPARE(bits & p.SharedHFBits, 0);
            bits |= p.SharedHFBits;
            QCOMPARE(p.DefaultHFBits & ~p.SharedHFBits, 0);
            const auto model = CreatePageModel(p);
            QCOMPARE(model->ComponentName(), p.Section);
            QCOMPARE(model->Caption(), p.Caption);
            std::unique_ptr<TConfigFrame> frame(CreatePageFrame(p.Category));
            QVERIFY(frame);
            QCOMPARE(frame->ComponentName(), p.Section);
            QCOMPARE(frame->objectName(), p.Section);
        }
        QCOMPARE(int(bits), 0xFF);
        QCOMPARE(SettingsPageInfo().Section, QStringLiteral("FrameApplSettings"));
        QVERIFY(!CreatePageFrame(0));
        QVERIFY(!CreatePageFrame(13));
    }

    // Every field at and beyond its edges: the window's controls make of it what the model's
    // normalisation makes of it, so the window and the command line save and send the same.
    void controlsRoundTripEqualsNormalize_data() { addPages(); }
    void controlsRoundTripEqualsNormalize()
    {
        QFETCH(int, category);
        const TPageInfo &info = Info(category);
        THeadlessPage probe(CreatePageModel(info));
        for (const TFieldSpec &field : probe.Model().Fields()) {
            for (const QString &value : EdgeValues(field)) {
                const QByteArray what = (field.Key + QLatin1Char('=') + value).toLatin1();
                THeadlessPage headless(CreatePageModel(info));
                std::unique_ptr<TConfigFrame> frame(CreatePageFrame(category));
                for (IMyFrame *page : {static_cast<IMyFrame *>(&headless), static_cast<IMyFrame *>(frame.get())}) {
                    page->InitConfig(true);
                    Load(*page, field.Key, value);
                    page->Config2Controls();
                    page->Controls2Config();
                }
                QVERIFY2(Saved(*frame) == Saved(headless), what.constData());
                for (uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(9)}) {
                    ReaderType = type;
                    QVERIFY2(SendList(*frame) == SendList(headless), what.constData());
                }
                ReaderType = 0;
            }
        }
    }

    // A frame built only when its category is first shown takes over the page's model as it
    // stands: what it then saves and sends is what a frame built at start makes of the same
    // document, at every field's edges, and the model is the same before and after.
    void frameBuiltLateTakesTheModel_data() { addPages(); }
    void frameBuiltLateTakesTheModel()
    {
        QFETCH(int, category);
        const TPageInfo &info = Info(category);
        THeadlessPage probe(CreatePageModel(info));
        for (const TFieldSpec &field : probe.Model().Fields()) {
            for (const QString &value : EdgeValues(field)) {
                const QByteArray what = (field.Key + QLatin1Char('=') + value).toLatin1();
                std::unique_ptr<TConfigFrame> early(CreatePageFrame(category));
                TLazyPage late(info);
                int notified = 0;
                late.SetOnUpdateUI([&](IMyFrame *sender) {
                    QCOMPARE(sender, static_cast<IMyFrame *>(&late));
                    ++notified;
                });
                for (IMyFrame *page : {static_cast<IMyFrame *>(early.get()), static_cast<IMyFrame *>(&late)}) {
                    page->InitConfig(true);
                    Load(*page, field.Key, value);
                    page->Config2Controls();
                }
                QVERIFY(!late.Built());
                const QStringList before = Saved(late);
                std::unique_ptr<TConfigFrame> frame(late.Build());
                QVERIFY(frame);
                QVERIFY(late.Built());
                QCOMPARE(late.Frame(), frame.get());
                QVERIFY(&late.Model() == &frame->Model());
                QVERIFY2(Saved(late) == before, what.constData());
                QCOMPARE(notified, 0); // building is no edit
                early->Controls2Config();
                late.Controls2Config();
                QVERIFY2(Saved(late) == Saved(*early), what.constData());
                for (uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(9)}) {
                    ReaderType = type;
                    QVERIFY2(SendList(late) == SendList(*early), what.constData());
                }
                ReaderType = 0;
                late.SetOnUpdateUI({});
            }
        }
    }

    // Save, then load into a fresh page: the same fields. A document written by the tool is
    // one the same page takes whole, and the check of its values accepts all of them.
    void saveThenLoadKeepsEveryField_data() { addPages(); }
    void saveThenLoadKeepsEveryField()
    {
        QFETCH(int, category);
        const TPageInfo &info = Info(category);
        THeadlessPage first(CreatePageModel(info));
        for (const TFieldSpec &field : first.Model().Fields())
            Load(first, field.Key,
                 field.Kind == TFieldSpec::Hex ? QString(2 * field.Max, QLatin1Char('5'))
                                               : QString::number(std::clamp(0x5A, field.Min, field.Max)));
        TMemIniFile F;
        first.SaveConfig(F);
        QVERIFY(first.CheckConfig(F).isEmpty());
        THeadlessPage second(CreatePageModel(info));
        second.LoadConfig(F);
        QCOMPARE(Saved(second), Saved(first));
        QVERIFY(second.InvalidFields().isEmpty());
    }

    // A reply is taken only as far as it reaches: what lies in the buffer beyond its length
    // never matters, an empty reply changes nothing, and every field a reply of n bytes
    // changes is changed by every longer reply too.
    void shortReplyLeavesLaterFieldsAlone_data() { addPages(); }
    void shortReplyLeavesLaterFieldsAlone()
    {
        QFETCH(int, category);
        const TPageInfo &info = Info(category);
        ReaderType = 9;
        THeadlessPage probe(CreatePageModel(info));
        QStringList reads;
        probe.PrepareReceive(reads);
        // Two buffers that agree on the reply and differ in everything after it.
        std::vector<uint8_t> one(ReplyBufferSize), other(ReplyBufferSize);
        for (size_t i = 0; i < one.size(); ++i) {
            one[i] = uint8_t(0xA5 ^ (i * 29));
            other[i] = uint8_t(~one[i]);
        }
        constexpr int longest = 64;
        for (const QString &read : reads) {
            const int code = read.left(4).toInt(nullptr, 16);
            QSet<QString> before;
            for (int n = 0; n <= longest; ++n) {
                std::copy_n(one.begin(), n, other.begin());
                if (n > 0)
                    other[n - 1] = one[n - 1];
                THeadlessPage page(CreatePageModel(info)), twin(CreatePageModel(info));
                const QStringList base = Saved(page);
                page.OnReceive(code, BytesToHex(one.data(), n), one.data(), n);
                twin.OnReceive(code, BytesToHex(other.data(), n), other.data(), n);
                const QSet<QString> changed = Changed(base, Saved(page));
                const QByteArray what = QStringLiteral("%1 with %2 bytes").arg(read).arg(n).toLatin1();
                QVERIFY2(Saved(twin) == Saved(page), what.constData());
                if (n == 0)
                    QVERIFY2(changed.isEmpty(), what.constData());
                QVERIFY2(changed.contains(before), what.constData());
                before = changed;
                for (size_t i = size_t(n); i < other.size(); ++i)
                    other[i] = uint8_t(~one[i]);
            }
        }
    }

    // The read list of all pages asks for the shared byte once, where the first page that owns
    // bits of it stands; each page asks for it exactly when it owns bits.
    void sharedByteReadOnce_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::newRow("no reader") << 0;
        QTest::newRow("VOSK DX") << 1;
        QTest::newRow("ZENTA") << 9;
    }
    void sharedByteReadOnce()
    {
        QFETCH(int, readerType);
        ReaderType = uint8_t(readerType);
        QStringList all;
        bool anyOwner = false;
        for (const TPageInfo &info : PageRegistry()) {
            THeadlessPage page(CreatePageModel(info));
            QStringList own;
            page.PrepareReceive(own);
            const bool shares = info.SharedHFBits && (!info.SharedHFOnlyZenta || IsZentaModel(ReaderType));
            QCOMPARE(own.filter(QRegularExpression("^0420")).size(), shares ? 1 : 0);
            anyOwner = anyOwner || shares;
            page.PrepareReceive(all);
        }
        QCOMPARE(all.filter(QRegularExpression("^0420")).size(), anyOwner ? 1 : 0);
    }

    // Whatever a page holds of the shared byte, it writes only its own bits, and the send list
    // of all pages carries the byte once with the bits of all of them.
    void sharedByteOwnBitsOnly_data() { addPages(); }
    void sharedByteOwnBitsOnly()
    {
        QFETCH(int, category);
        const TPageInfo &info = Info(category);
        ReaderType = 9;
        THeadlessPage page(CreatePageModel(info));
        const uint8_t all[] = {0xFF};
        page.OnReceive(0x420, QStringLiteral("FF"), all, 1);
        page.Controls2Config();
        const QStringList writes = SendList(page).filter(QRegularExpression("^0420"));
        QCOMPARE(writes.size(), info.SharedHFBits ? 1 : 0);
        if (!writes.isEmpty()) {
            const int value = writes.first().mid(4).toInt(nullptr, 16);
            QCOMPARE(value & ~info.SharedHFBits, 0);
            QCOMPARE(value, int(info.SharedHFBits)); // as read: every own bit on
        }
    }

    void sendListCarriesSharedByteOnce()
    {
        ReaderType = 9;
        QStringList commands;
        const uint8_t all[] = {0xFF};
        std::vector<std::unique_ptr<THeadlessPage>> pages;
        for (const TPageInfo &info : PageRegistry()) {
            pages.push_back(std::make_unique<THeadlessPage>(CreatePageModel(info)));
            pages.back()->OnReceive(0x420, QStringLiteral("FF"), all, 1);
            pages.back()->Controls2Config();
            pages.back()->PrepareTransmit(commands);
        }
        QCOMPARE(commands.filter(QRegularExpression("^0420")), QStringList{"0420FF"});
    }
};

ZTEST_REGISTER(TestPageContract)
#include "tst_pagecontract.moc"

// The ID-source editor: its rows and default values, the hex byte check when a cell is left
// (through the real cell editor), the duplicates warning with Cancel and Ignore, and what OK
// and Cancel do to the program's table.
#include "TestRegistry.h"

#include "pages/UIDSources.h"
#include "pages/ui/UEditIDSources.h"
#include "util/UPrompts.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

QStringList Values(const TFormEditIDSources &editor)
{
    QStringList out;
    for (int r = 0; r < editor.RowCount(); ++r)
        out << editor.Value(r);
    return out;
}

// Types `text` into the value cell of `row` and leaves the cell, as a person does.
void TypeIntoCell(TFormEditIDSources &editor, int row, const QString &text)
{
    QTableWidget *list = editor.ValueList;
    const QModelIndex index = list->model()->index(row, 1);
    list->setCurrentIndex(index); // opens the cell's editor
    if (!list->indexWidget(index))
        list->edit(index);
    auto *edit = qobject_cast<QLineEdit *>(list->indexWidget(index));
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // The cell is left from the event loop, as after a real key press.
    QTRY_VERIFY(!list->indexWidget(index));
}

} // namespace

class TestEditIDSources : public QObject {
    Q_OBJECT
private slots:
    void init() { IDSourceTableReset(); }

    void rowsAndDefaults()
    {
        TFormEditIDSources editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit ID-source values"));
        QCOMPARE(editor.LabelCaption->text(), QStringLiteral("ID-source lookup table"));
        QCOMPARE(editor.RowCount(), 13);
        QCOMPARE(editor.ValueList->horizontalHeaderItem(0)->text(), QStringLiteral("ID-source"));
        QCOMPARE(editor.ValueList->horizontalHeaderItem(1)->text(), QStringLiteral("Value (hex)"));
        QCOMPARE(editor.ValueList->horizontalHeader()->sectionSize(0), 200);
        QCOMPARE(editor.ValueList->item(0, 0)->text(), QStringLiteral("PROX-LF"));
        QCOMPARE(editor.ValueList->item(12, 0)->text(), QStringLiteral("EMVCO"));
        QCOMPARE(Values(editor), (QStringList{"00", "01", "02", "03", "05", "06", "07", "08", "09", "0A", "0B", "0C", "0D"}));
        QVERIFY(editor.btnOK->isDefault());
        // Shown again, the editor shows the table as it is then.
        IDSourceTable[5] = 0x7E;
        editor.show();
        QCOMPARE(editor.Value(4), QStringLiteral("7E"));
        editor.reject();
    }

    // Leaving a cell: a hex byte is taken (written as two upper-case digits), anything else
    // is refused with the message and the cell keeps its value.
    void cellCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("two digits") << "3f" << "3F" << QStringList{};
        QTest::newRow("one digit") << "7" << "07" << QStringList{};
        QTest::newRow("FF") << "FF" << "FF" << QStringList{};
        QTest::newRow("1g") << "1g" << "01" << QStringList{"'1g' is not a valid hex byte value"};
        QTest::newRow("empty") << "" << "01" << QStringList{"'' is not a valid hex byte value"};
        QTest::newRow("sign") << "-1" << "01" << QStringList{"'-1' is not a valid hex byte value"};
        QTest::newRow("blank") << " " << "01" << QStringList{"' ' is not a valid hex byte value"};
        QTest::newRow("third digit cut by the cell") << "123" << "12" << QStringList{};
    }
    void cellCheck()
    {
        QFETCH(QString, typed);
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TFormEditIDSources editor;
        editor.show();
        TypeIntoCell(editor, 1, typed);
        QTEST(editor.Value(1), "value");
        QTEST(prompts.messageTexts(), "messages");
        for (const auto &s : prompts.shown)
            QCOMPARE(s.type, TMsgType::Error);
        editor.reject();
    }

    // Two rows with 05: the warning; Cancel keeps the dialog open with the user's values and
    // the table as it was; Ignore stores them. Entries 4, 14 and 15 have no row and keep theirs.
    void duplicates_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        QTest::newRow("Cancel") << int(mrCancel) << false;
        QTest::newRow("Ignore") << int(mrIgnore) << true;
    }
    void duplicates()
    {
        QFETCH(int, answer);
        QFETCH(bool, stored);
        IDSourceTable[4] = 0x44;
        IDSourceTable[14] = 0xEE;
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        prompts.answerMessage(answer);
        TFormEditIDSources editor;
        editor.show();
        QVERIFY(editor.SetValue(0, QStringLiteral("05"))); // PROX-LF as MIFARE
        QVERIFY(editor.SetValue(12, QStringLiteral("40")));
        editor.btnOK->click();
        QCOMPARE(prompts.messageTexts(), QStringList{"Warning: ID-source lookup table contains duplicates"});
        QCOMPARE(prompts.shown.first().type, TMsgType::Warning);
        QCOMPARE(prompts.shown.first().buttons, int(mbCancel | mbIgnore));
        QCOMPARE(editor.isVisible(), !stored);
        QCOMPARE(editor.result(), stored ? int(QDialog::Accepted) : 0);
        QCOMPARE(editor.Value(0), QStringLiteral("05"));
        QCOMPARE(int(IDSourceTable[0]), stored ? 5 : 0);
        QCOMPARE(int(IDSourceTable[13]), stored ? 0x40 : 13);
        QCOMPARE(int(IDSourceTable[4]), 0x44);
        QCOMPARE(int(IDSourceTable[14]), 0xEE);
        QCOMPARE(int(IDSourceTable[15]), 15);
        if (!stored) {
            // Mended, the same OK goes through without a question.
            QVERIFY(editor.SetValue(0, QStringLiteral("30")));
            prompts.clear();
            editor.btnOK->click();
            QVERIFY(prompts.messageTexts().isEmpty());
            QCOMPARE(int(IDSourceTable[0]), 0x30);
            QCOMPARE(editor.result(), int(QDialog::Accepted));
        }
    }

    // A reordered table without duplicates needs no question; Cancel never touches the table.
    void okAndCancel()
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        {
            TFormEditIDSources editor;
            editor.show();
            for (int r = 0; r < editor.RowCount(); ++r)
                QVERIFY(editor.SetValue(r, QString::asprintf("%02X", 0x20 + 12 - r)));
            editor.btnCancel->click();
            QCOMPARE(int(IDSourceTable[0]), 0);
        }
        TFormEditIDSources editor;
        editor.show();
        for (int r = 0; r < editor.RowCount(); ++r)
            QVERIFY(editor.SetValue(r, QString::asprintf("%02X", 0x20 + 12 - r)));
        editor.btnOK->click();
        QVERIFY(prompts.messageTexts().isEmpty());
        QCOMPARE(int(IDSourceTable[0]), 0x2C);
        QCOMPARE(int(IDSourceTable[13]), 0x20);
        QCOMPARE(int(IDSourceTable[4]), 4);
        QCOMPARE(IDSourceTableFind(0x2C), 0);
    }

    // OK while a cell is still being edited checks that cell first.
    void okLeavesTheCell()
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TFormEditIDSources editor;
        editor.show();
        QTableWidget *list = editor.ValueList;
        const QModelIndex index = list->model()->index(2, 1);
        list->setCurrentIndex(index);
        if (!list->indexWidget(index))
            list->edit(index);
        auto *edit = qobject_cast<QLineEdit *>(list->indexWidget(index));
        QVERIFY(edit);
        edit->setText(QStringLiteral("2A"));
        editor.btnOK->click();
        QCOMPARE(int(IDSourceTable[2]), 0x2A);
    }
};

ZTEST_REGISTER(TestEditIDSources)
#include "tst_editidsources.moc"

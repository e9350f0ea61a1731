// The ramp/soak window's logic without widgets: the table's texts, which
// editor a cell gets and when it keeps its content, how a typed value is
// taken, corrected or refused, and the buttons around the transfers.
#include "core/texts.h"
#include "rampsoak/logic/ramp_soak_editor.h"

#include <QtTest>
#include <map>

using namespace zu;

namespace {

class RecordingView : public RampSoakView {
  public:
    // Keyed by (column, row). A cell that was never set has no entry, so cell() gives an empty
    // string for it; that is how a value cell can be seen to stay blank before a program is read.
    std::map<std::pair<int, int>, std::string> cells;
    bool editBox = false;
    RampSoakCellKind kind = RampSoakCellKind::None;
    std::string caption;
    int maxStepItem = 0, stepLinkItem = 0, hour = 0, minute = 0;
    bool minuteEnabled = true;
    std::string sp;
    // Starts at -1, outside the pattern range, so a test can tell whether setStartPattern was ever
    // called.
    int start = -1;
    RampSoakButtons shownButtons;
    bool progressShown = false;
    std::string progressCaption;
    int progress = -1;
    int curveDrawn = 0;
    std::vector<std::string> told;

    std::string cell(int col, int row) const {
        auto it = cells.find({col, row});
        return it == cells.end() ? std::string() : it->second;
    }
    void setCellText(int col, int row, const std::string& text) override {
        cells[{col, row}] = text;
    }
    void showEditBox(bool shown) override { editBox = shown; }
    void showCellEditor(RampSoakCellKind k, const std::string& c) override {
        kind = k;
        caption = c;
    }
    void setMaxStep(int item) override { maxStepItem = item; }
    int maxStep() const override { return maxStepItem; }
    void setStepLink(int item) override { stepLinkItem = item; }
    int stepLink() const override { return stepLinkItem; }
    // Minutes are enabled here only when the hour is not 15. minuteEnabled changes only in this
    // method, so a test that sees it false knows the editor called setTime with hour 15.
    void setTime(int h, int m) override {
        hour = h;
        minute = m;
        minuteEnabled = h != 15;
    }
    int timeHour() const override { return hour; }
    int timeMinute() const override { return minute; }
    void setSpEdit(const std::string& text) override { sp = text; }
    std::string spEdit() const override { return sp; }
    void setStartPattern(int item) override { start = item; }
    void enableButtons(const RampSoakButtons& b) override { shownButtons = b; }
    // The caption is kept only when the box is shown. Hiding the box with any caption leaves the
    // last one in place, so a test can still read it afterwards.
    void showTransferProgress(bool shown, const std::string& c) override {
        progressShown = shown;
        if (shown)
            progressCaption = c;
    }
    void setTransferProgress(int position) override { progress = position; }
    // Counts redraws. Tests compare the count before and after one action to require exactly one
    // redraw.
    void redrawCurve() override { ++curveDrawn; }
    // Messages are kept in order, and tests read the newest with back().
    void tell(const std::string& text) override { told.push_back(text); }
};

// Set values are tenths: 1234 shows as "123.4" and -25 as "-2.5". Times are minutes: 90 shows as
// "01:30" and 900 as "15:00". Index 9 is 8 x pattern 1 + step 1. A link of 8 shows as "Prog End".
RampSoakProgram Loaded() {
    RampSoakProgram p;
    p.StartPattern = 2;
    p.PatternMaxStep = {3, 1, 0, 0, 0, 0, 0, 7};
    p.PatternLoopCount = {5, 0, 0, 0, 0, 0, 0, 99};
    p.PatternLink = {1, 8, 0, 0, 0, 0, 0, 8};
    p.StepSetValue[0] = 1234;
    p.StepSetValue[9] = -25;
    p.StepTime[0] = 90;
    p.StepTime[9] = 900;
    return p;
}

// The view is declared before the editor, so it is built first and the editor's reference to it is
// valid. FormShow runs before ProgramLoaded, the same order as the window shown and then a read
// arriving.
struct Fixture {
    RecordingView view;
    RampSoakEditor editor{view};
    Fixture() {
        editor.FormShow();
        editor.ProgramLoaded(Loaded());
    }
};

} // namespace

class TestRampSoakEditor : public QObject {
    Q_OBJECT
  private slots:
    // Column c holds pattern c - 1, and column 0 holds the row labels. For step s, row 2 + 2s is
    // its set value and row 3 + 2s its time. Example: index 9 is pattern 1, step 1, so it appears
    // at column 2, rows 4 and 5.
    void fixedTextsAndValueCells() {
        Fixture f;
        const RecordingView& v = f.view;
        QCOMPARE(v.cell(1, 0), "Pattern 0");
        QCOMPARE(v.cell(8, 0), "Pattern 7");
        QCOMPARE(v.cell(0, 1), "Step Max.");
        QCOMPARE(v.cell(0, 2), "Set Value 0");
        QCOMPARE(v.cell(0, 3), "Execute Time 0");
        QCOMPARE(v.cell(0, 16), "Set Value 7");
        QCOMPARE(v.cell(0, 17), "Execute Time 7");
        QCOMPARE(v.cell(0, 18), "Loop Count");
        QCOMPARE(v.cell(0, 19), "Link Pattern");
        QCOMPARE(v.cell(1, 1), "3");
        QCOMPARE(v.cell(1, 2), "123.4");
        QCOMPARE(v.cell(1, 3), "01:30");
        QCOMPARE(v.cell(2, 4), "-2.5"); // pattern 1, step 1 = k 9
        QCOMPARE(v.cell(2, 5), "15:00");
        QCOMPARE(v.cell(1, 18), "5");
        QCOMPARE(v.cell(1, 19), "Pattern 1");
        QCOMPARE(v.cell(2, 19), "Prog End");
        QCOMPARE(v.start, 2);
    }

    // FormShow alone writes only the fixed texts, and the value cells stay unset.
    void cellsStayEmptyUntilAProgramIsRead() {
        RecordingView view;
        RampSoakEditor editor(view);
        editor.FormShow();
        QCOMPARE(view.cell(1, 0), "Pattern 0");
        QCOMPARE(view.cell(1, 2), "");
        QVERIFY(!view.editBox);
        QCOMPARE(view.shownButtons, RampSoakButtons{}); // Write, Save, Edit, ProgStart off
        // Nothing typed can reach a program that was never read.
        editor.ProgTableClick(1, 18);
        // Clicking the loop-count cell and confirming "7" must leave the program equal to a
        // default-built one.
        view.sp = "7";
        editor.POKBtClick();
        QCOMPARE(editor.program(), RampSoakProgram{});
    }

    // Each row names the clicked cell, the editor kind and caption it should get, and the value
    // loaded into that editor. Column 8 is pattern 7 (max step 7), and pattern 1's link is 8. A
    // time of 900 loads as hour 15 with the minute box off. The set-value caption ends in a space.
    void editorOfEachKind_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("row 1") << 8 << 1 << int(RampSoakCellKind::StepCount) << "Step Count"
                               << "item 7";
        QTest::newRow("row 18") << 1 << 18 << int(RampSoakCellKind::LoopCount) << "Loop Count"
                                << "5";
        QTest::newRow("row 19") << 2 << 19 << int(RampSoakCellKind::Link) << "Link Pattern"
                                << "item 8";
        QTest::newRow("odd row") << 2 << 5 << int(RampSoakCellKind::Time) << "Hour"
                                 << "15:0, minutes off";
        QTest::newRow("even row") << 2 << 4 << int(RampSoakCellKind::SetValue) << "Set Value "
                                  << "-2.5";
    }
    void editorOfEachKind() {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        Fixture f;
        f.editor.ProgTableClick(col, row);
        RecordingView& v = f.view;
        QCOMPARE(int(v.kind), kind);
        QCOMPARE(QString::fromStdString(v.caption), caption);
        QString got;
        // Turns each kind's editor state into one string, so a single comparison covers all five
        // rows.
        switch (RampSoakCellKind(kind)) {
        case RampSoakCellKind::StepCount:
            got = QStringLiteral("item %1").arg(v.maxStepItem);
            break;
        case RampSoakCellKind::Link:
            got = QStringLiteral("item %1").arg(v.stepLinkItem);
            break;
        case RampSoakCellKind::Time:
            got = QStringLiteral("%1:%2%3").arg(v.hour).arg(v.minute).arg(
                v.minuteEnabled ? "" : ", minutes off");
            break;
        default:
            got = QString::fromStdString(v.sp);
        }
        QCOMPARE(got, shown);
        QCOMPARE(f.editor.currentCol(), col);
        QCOMPARE(f.editor.currentRow(), row);
    }

    // The rules by which a value typed into SPEdit is taken (Enter or POKBt).
    void typedValues_data() {
        // Each row lists: the row clicked in column 1, the text typed, the cell text afterwards,
        // SPEdit afterwards, and the integer stored. Loop counts above 99 become 99, and 12.7
        // becomes 12. Negative values and letters keep the old 5, yet SPEdit keeps what was typed.
        // Set values are kept in tenths: "12.34" is stored as 123 and shown as "12.3". A refused
        // set value puts "123.4" back into SPEdit as well as the cell.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("spEditAfter");
        QTest::addColumn<int>("stored");
        // loop count of pattern 0 (was 5)
        QTest::newRow("loop 150 -> 99") << 18 << "150"
                                        << "99"
                                        << "150" << 99;
        QTest::newRow("loop -3 keeps 5") << 18 << "-3"
                                         << "5"
                                         << "-3" << 5;
        QTest::newRow("loop letters keep 5") << 18 << "ab"
                                             << "5"
                                             << "ab" << 5;
        QTest::newRow("loop 12.7 -> 12") << 18 << "12.7"
                                         << "12"
                                         << "12.7" << 12;
        QTest::newRow("loop 0") << 18 << "0"
                                << "0"
                                << "0" << 0;
        // set value of pattern 0 step 0 (was 123.4)
        QTest::newRow("12.34 -> 123") << 2 << "12.34"
                                      << "12.3"
                                      << "12.34" << 123;
        // -1000.0 (-10000 tenths) is the lowest value accepted, so anything below it is refused.
        QTest::newRow("-1000.5 refused") << 2 << "-1000.5"
                                         << "123.4"
                                         << "123.4" << 1234;
        QTest::newRow("-1000.0 accepted") << 2 << "-1000.0"
                                          << "-1000.0"
                                          << "-1000.0" << -10000;
        QTest::newRow("-0.5 keeps its sign") << 2 << "-0.5"
                                             << "-0.5"
                                             << "-0.5" << -5;
        // 32767 tenths is the highest set value taken; "3276.8" would need 32768.
        QTest::newRow("3276.7 fits a register") << 2 << "3276.7"
                                                << "3276.7"
                                                << "3276.7" << 32767;
        QTest::newRow("3276.8 refused") << 2 << "3276.8"
                                        << "123.4"
                                        << "123.4" << 1234;
        QTest::newRow("letters refused") << 2 << "hot"
                                         << "123.4"
                                         << "123.4" << 1234;
        QTest::newRow("a huge number refused") << 2 << "99999999999999999999"
                                               << "123.4"
                                               << "123.4" << 1234;
    }
    // Every row expects one redraw, including the ones where the value is refused and nothing
    // changes.
    void typedValues() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, spEditAfter);
        QFETCH(int, stored);
        Fixture f;
        f.editor.ProgTableClick(1, row);
        f.view.sp = typed.toStdString();
        const int drawn = f.view.curveDrawn;
        f.editor.POKBtClick();
        QCOMPARE(QString::fromStdString(f.view.cell(1, row)), cell);
        QCOMPARE(QString::fromStdString(f.view.sp), spEditAfter);
        const RampSoakProgram& p = f.editor.program();
        QCOMPARE(row == 18 ? p.PatternLoopCount[0] : p.StepSetValue[0], stored);
        QCOMPARE(f.view.curveDrawn, drawn + 1);
    }

    // Changing the hour applies at once, with no POKBt. Hour 15 forces minute 0 and stores 15 x 60
    // = 900. Then hour 2 with minute 5 stores 2 x 60 + 5 = 125, shown as "02:05".
    void hour15ForcesZeroMinutes() {
        Fixture f;
        f.editor.ProgTableClick(1, 3); // 01:30
        QCOMPARE(f.view.hour, 1);
        QCOMPARE(f.view.minute, 30);
        f.view.hour = 15; // chosen in TimeHour
        f.editor.TimeHourChange();
        QCOMPARE(f.view.minute, 0);
        QVERIFY(!f.view.minuteEnabled);
        QCOMPARE(f.editor.program().StepTime[0], 900);
        QCOMPARE(f.view.cell(1, 3), "15:00");
        f.view.hour = 2;
        f.editor.TimeHourChange();
        QVERIFY(f.view.minuteEnabled);
        f.view.minute = 5;
        f.editor.TimeMinChange();
        QCOMPARE(f.editor.program().StepTime[0], 125);
        QCOMPARE(f.view.cell(1, 3), "02:05");
    }

    // Column 3 is pattern 2. The list item chosen is stored as the value itself: item 6 gives 6
    // steps, and item 8 gives link 8, shown as "Prog End".
    void stepCountAndLink() {
        Fixture f;
        f.editor.ProgTableClick(3, 1);
        f.view.maxStepItem = 6;
        f.editor.POKBtClick();
        QCOMPARE(f.editor.program().PatternMaxStep[2], 6);
        QCOMPARE(f.view.cell(3, 1), "6");
        f.editor.ProgTableClick(3, 19);
        f.view.stepLinkItem = 8;
        f.editor.POKBtClick();
        QCOMPARE(f.editor.program().PatternLink[2], 8);
        QCOMPARE(f.view.cell(3, 19), "Prog End");
    }

    // Moving to another cell of the same kind leaves SPEdit as it was, and confirming writes that
    // text into the new cell. Here "50" goes to pattern 1 step 1 as 500 tenths and shows as
    // "50.0", while pattern 0 step 0 stays 1234.
    void sameKindKeepsTheEditor() {
        Fixture f;
        f.editor.ProgTableClick(1, 2); // set value 123.4
        QCOMPARE(f.view.sp, "123.4");
        f.view.sp = "50";
        f.editor.ProgTableClick(2, 4); // another set value: SPEdit stays
        QCOMPARE(f.view.sp, "50");
        f.editor.POKBtClick(); // and Enter copies it into the new cell
        QCOMPARE(f.editor.program().StepSetValue[9], 500);
        QCOMPARE(f.view.cell(2, 4), "50.0");
        QCOMPARE(f.editor.program().StepSetValue[0], 1234);
        // Another kind in between loads the editor again.
        f.editor.ProgTableClick(1, 18);
        QCOMPARE(f.view.sp, "5");
        f.editor.ProgTableClick(1, 2);
        QCOMPARE(f.view.sp, "123.4");
        // The fixed row and column select nothing.
        f.editor.ProgTableClick(0, 4);
        f.editor.ProgTableClick(3, 0);
        QCOMPARE(f.editor.currentCol(), 1);
        QCOMPARE(f.editor.currentRow(), 2);
    }

    // Edit shows the edit box and reloads SPEdit from the program for the current cell (2, 18).
    // That is pattern 1's loop count of 0, so the typed but unapplied "42" is lost. It also
    // redraws once.
    void editButtonLoadsFromTheProgram() {
        Fixture f;
        f.editor.ProgTableClick(1, 18);
        f.view.sp = "42"; // typed, not applied
        f.editor.ProgTableClick(2, 18);
        QCOMPARE(f.view.sp, "42");
        const int drawn = f.view.curveDrawn;
        f.editor.EditPBtClick();
        QVERIFY(f.view.editBox);
        QCOMPARE(f.view.sp, "0"); // pattern 1's loop count
        QCOMPARE(f.view.curveDrawn, drawn + 1);
    }

    // The start pattern is taken straight from the given item and triggers one redraw.
    void startPattern() {
        Fixture f;
        const int drawn = f.view.curveDrawn;
        f.editor.ProgStartChange(6);
        QCOMPARE(f.editor.program().StartPattern, 6);
        QCOMPARE(f.view.curveDrawn, drawn + 1);
    }

    // Read is refused in three ways: with no transfers object, with no connected slot, and with a
    // family 'A' controller. Each refusal tells the user and requests no read. A family 'C'
    // controller starts the read at 0x474C. Ending early restores the default buttons, and loading
    // a program turns on ProgStart, Save, Edit and Write.
    void buttonsAroundATransfer() {
        RecordingView view;
        RampSoakEditor editor(view);
        editor.FormShow();
        editor.ReadSBtClick(); // no monitor yet
        QCOMPARE(view.told.size(), std::size_t(1));
        MonitorModel model;
        ParameterImage parameters;
        // The transfers object works on the editor's own program, so a finished read lands in the
        // table. The editor is also passed as the transfers' view, so transfer outcomes reach
        // RecordingView through the editor.
        RampSoakTransfers transfers(model, parameters, editor.program(), editor);
        editor.setTransfers(&transfers);
        editor.ReadSBtClick(); // nothing connected
        QCOMPARE(QString::fromStdString(view.told.back()),
                 QString::fromLatin1(text::RampSoakNoDevice));
        // Slot 0 is selected and connected. The tests then change only its family.
        model.SelectedSlot = 0;
        model.deviceSlots[0].connected = true;
        model.deviceSlots[0].Family = 'A';
        editor.ReadSBtClick();
        QCOMPARE(QString::fromStdString(view.told.back()),
                 QString::fromLatin1(text::RampSoakNoProgram));
        QVERIFY(!model.req.BulkReadStart);
        model.deviceSlots[0].Family = 'C';
        editor.ReadSBtClick();
        QVERIFY(model.req.BulkReadStart && model.req.RampSoakReadStart);
        QCOMPARE(int(model.req.BulkReadRegister), 0x474C);
        QVERIFY(view.progressShown);
        QCOMPARE(view.progressCaption, "Reading Now");
        RampSoakButtons during;
        during.ReadSBt = during.ReadFBt = false;
        QCOMPARE(view.shownButtons, during);
        // The engine ended it (the controller was dropped): all back.
        model.req.BulkReadStart = model.req.RampSoakReadStart = false;
        // The request flags are cleared by hand first, as the engine would have done before
        // reporting the early end.
        transfers.RampSoakEndedEarly(true);
        QVERIFY(!view.progressShown);
        QCOMPARE(view.shownButtons, RampSoakButtons{});
        QCOMPARE(QString::fromStdString(view.told.back()),
                 QString::fromLatin1(text::RampSoakReadStopped));

        // With no transfer running, loading a program turns the program buttons on.
        editor.ProgramLoaded(Loaded());
        RampSoakButtons all;
        all.ProgStart = all.SaveFBt = all.EditPBt = all.WrBt = true;
        QCOMPARE(view.shownButtons, all);
        editor.WrBtClick();
        QVERIFY(model.req.RampSoakWriteActive);
        QCOMPARE(view.progressCaption, "Writing Now");
        RampSoakButtons writing;
        writing.ReadSBt = writing.ReadFBt = false;
        writing.EditPBt = true; // the table can be edited while a write runs
        QCOMPARE(view.shownButtons, writing);
        // While a write runs, Read must neither start nor request anything.
        editor.ReadSBtClick(); // refused while it runs: nothing changes
        QVERIFY(!model.req.BulkReadStart);
    }
};

// No widget is created, since RecordingView stands in for the window.
QTEST_GUILESS_MAIN(TestRampSoakEditor)
#include "tst_ramp_soak_editor.moc"

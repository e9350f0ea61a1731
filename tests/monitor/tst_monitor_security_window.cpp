// The monitor window's trend view, security box, password dialog and hidden
// mode, offscreen, against the built-in simulated controllers (A at 1, B at 2,
// C at 3) on virtual time.
#include "monitor/logic/security.h"
#include "monitor/widgets/parameter_panel_form.h"
#include "monitor_window_rig.h"
#include "ui/chart_image.h"
#include "ui/radio_group.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// The requests the simulated controller at `address` has handled, from `from` on.
std::vector<sim::Request> Heard(WindowRig& rig, int address, std::size_t from = 0) {
    sim::Device* d = rig.lines.simulatedBus().find(std::uint8_t(address));
    if (!d || from >= d->log.size())
        return {};
    return {d->log.begin() + long(from), d->log.end()};
}

std::size_t HeardSoFar(WindowRig& rig, int address) {
    sim::Device* d = rig.lines.simulatedBus().find(std::uint8_t(address));
    return d ? d->log.size() : 0;
}

bool Heard(const std::vector<sim::Request>& log, int function, int reg, int operand = -1) {
    for (const sim::Request& r : log)
        if (r.function == function && r.reg == reg && (operand < 0 || r.operand == operand))
            return true;
    return false;
}

// Slot 0 polls the controller at `address` until its parameters are shown.
void ConnectSlot0(WindowRig& rig, int address) {
    rig.find<QSpinBox>("ComAddr0")->setValue(address);
    QTest::mouseClick(rig.find("RunBt0"), Qt::LeftButton);
    QVERIFY(rig.runUntil([&] { return !rig.find("ParaPL")->isHidden(); }, 30000));
}

// What the security dialog looks like over the window, for a screenshot.
QImage WindowWithDialog(WindowRig& rig) {
    QImage shot = rig.window->grab().toImage();
    QPainter p(&shot);
    const QPixmap dialog = rig.password.grab();
    const QRect at(shot.rect().center() - dialog.rect().center(), dialog.size());
    p.drawPixmap(at.topLeft(), dialog);
    p.setPen(Qt::darkGray); // where a window manager would frame it
    p.drawRect(at.adjusted(-1, -1, 0, 0));
    return shot;
}

// The password dialog shown over the monitor, on its own: what it tells
// its owner when it closes is noted.
struct DialogWatch {
    WindowRig& rig;
    QStringList closed;
    explicit DialogWatch(WindowRig& r) : rig(r) {
        rig.show();
        rig.password.onClose = [this](const QString& t) { closed << t; };
        rig.password.showOver(rig.window.get());
    }
    ~DialogWatch() { rig.password.onClose = nullptr; }
};

enum class Close { Ok, Enter, Box, Cancel, Escape };

// Types a key into the open password dialog and presses OK.
void EnterKey(WindowRig& rig, const char* key) {
    auto* edit = rig.password.findChild<QLineEdit*>("PassEdit1");
    edit->clear();
    QTest::keyClicks(edit, QLatin1String(key));
    QTest::mouseClick(rig.password.findChild<QPushButton*>("PassBt"), Qt::LeftButton);
}

} // namespace

class TestMonitorSecurityWindow : public QObject {
    Q_OBJECT

  private slots:
    void passwordDialog();
    void passwordDialogClosingWays_data();
    void passwordDialogClosingWays();
    void lockAndUnlockOnTheBuiltInLine();
    void hiddenModeOnTheLine();
    void hiddenModeNeedsWritingOnFamilyB();
    void trendViewOnTheLine();
};

void TestMonitorSecurityWindow::passwordDialog() {
    WindowRig rig;
    DialogWatch watch(rig);
    const QStringList& closed = watch.closed;
    TZUCPassword& d = rig.password;
    QVERIFY(d.isVisible());
    QVERIFY(!d.isModal());
    QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(d.windowTitle(), QStringLiteral("Password Dialog"));
    QCOMPARE(d.findChild<QLabel*>("Label1")->text(), QStringLiteral("Enter 4 digits of password "));
    QCOMPARE(d.findChild<QLabel*>("Label2")->text(), QStringLiteral("with 0~9, A~F"));
    auto* edit = d.findChild<QLineEdit*>("PassEdit1");
    auto* ok = d.findChild<QPushButton*>("PassBt");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(d.findChild<QPushButton*>("CancelBt")->text(), QStringLiteral("Cancel"));
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(!ok->isEnabled());

    QTest::keyClicks(edit, "12a");
    QCOMPARE(edit->text(), QStringLiteral("12A"));
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(edit, "b");
    QCOMPARE(edit->text(), QStringLiteral("12AB"));
    QVERIFY(ok->isEnabled());
    QTest::keyClicks(edit, "9"); // a fifth character does not go in
    QCOMPARE(edit->text(), QStringLiteral("12AB"));
    // the echo is "*"
    QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), 42);

    edit->setCursorPosition(4);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "g"); // no hex digit: the whole text goes
    QCOMPARE(edit->text(), QString());
    QVERIFY(!ok->isEnabled());
    QVERIFY(closed.isEmpty());

    QTest::keyClicks(edit, "f00d");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(closed, QStringList{QStringLiteral("F00D")});

    // one instance: the text stays for the next showing
    d.showOver(rig.window.get());
    QCOMPARE(edit->text(), QStringLiteral("F00D"));
    QVERIFY(ok->isEnabled());
    QVERIFY(rig.window->geometry().contains(d.geometry().center(), false) ||
            rig.window->frameGeometry().contains(d.frameGeometry().center()));
    d.close();
}

void TestMonitorSecurityWindow::passwordDialogClosingWays_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("told"); // the text the owner is told
    const QString key = QStringLiteral("1234");
    QTest::newRow("OK") << int(Close::Ok) << key;
    QTest::newRow("Enter") << int(Close::Enter) << key;
    QTest::newRow("close box") << int(Close::Box) << key;
    QTest::newRow("Cancel clears first") << int(Close::Cancel) << QString();
    QTest::newRow("Escape is Cancel") << int(Close::Escape) << QString();
}

void TestMonitorSecurityWindow::passwordDialogClosingWays() {
    QFETCH(int, how);
    QFETCH(QString, told);
    WindowRig rig;
    DialogWatch watch(rig);
    TZUCPassword& d = rig.password;
    auto* edit = d.findChild<QLineEdit*>("PassEdit1");
    QTest::keyClicks(edit, "1234");
    switch (Close(how)) {
    case Close::Ok:
        QTest::mouseClick(d.findChild<QPushButton*>("PassBt"), Qt::LeftButton);
        break;
    case Close::Enter:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case Close::Box:
        d.close();
        break;
    case Close::Cancel:
        QTest::mouseClick(d.findChild<QPushButton*>("CancelBt"), Qt::LeftButton);
        break;
    case Close::Escape:
        QTest::keyClick(edit, Qt::Key_Escape);
        break;
    }
    QVERIFY(!d.isVisible());
    QCOMPARE(watch.closed, QStringList{told});
    QCOMPARE(edit->text(), told);
}

// Lock the family-C controller to "PV,SV" with its key: the panel turns
// read-only and shows "N/A"; unlock it with key 1: writable again.
void TestMonitorSecurityWindow::lockAndUnlockOnTheBuiltInLine() {
    WindowRig rig;
    rig.show();
    ConnectSlot0(rig, 3);
    QWidget* box = rig.find("SecurityPL");
    auto* level = rig.find<RadioGroup>("SLevel");
    QVERIFY(rig.runUntil([&] { return !box->isHidden() && level->isEnabled(); }, 10000));
    QCOMPARE(level->itemIndex(), 0);
    QCOMPARE(rig.find<QComboBox>("Pass1")->currentText(), QStringLiteral("Enable"));
    QVERIFY(rig.find("CtrlBox")->isEnabled());

    level->button(2)->click(); // "PV,SV"
    QVERIFY(rig.runUntil([&] { return rig.password.isVisible(); }, 10000));
    if (const QString shot = qEnvironmentVariable("ZUCOMM_SECURITY_SHOT"); !shot.isEmpty()) {
        QTest::keyClicks(rig.password.findChild<QLineEdit*>("PassEdit1"), "33");
        QVERIFY(WindowWithDialog(rig).save(shot));
    }
    EnterKey(rig, "3333");
    auto* pb = rig.find<QLineEdit>("Pb");
    QVERIFY(rig.runUntil([&] { return pb->text() == QStringLiteral("N/A"); }, 20000));
    QCOMPARE(rig.lines.simulatedBus().find(3)->security().level(), 2);
    QCOMPARE(level->itemIndex(), 2);
    for (const char* group : {"CtrlBox", "TempBox", "PIDBox", "AlmBox", "AdjustBox"})
        QVERIFY2(!rig.find(group)->isEnabled(), group);
    QVERIFY(rig.find("SV")->isEnabled());
    QVERIFY(!rig.find("AT")->isEnabled());
    QCOMPARE(rig.find<QComboBox>("LockStatus")->currentText(), QStringLiteral("Not SV"));
    QCOMPARE(rig.find<QLineEdit>("RangeHi")->text(), QString());
    QVERIFY(!rig.window->statusBar()->currentMessage().contains("refused"));

    level->button(0)->click(); // "Unlock All"
    QVERIFY(rig.runUntil([&] { return rig.password.isVisible(); }, 10000));
    EnterKey(rig, "1111");
    QVERIFY(rig.runUntil(
        [&] { return rig.find("CtrlBox")->isEnabled() && pb->text() != QStringLiteral("N/A"); },
        20000));
    QCOMPARE(rig.lines.simulatedBus().find(3)->security().level(), 8);
    QCOMPARE(level->itemIndex(), 0);
    QVERIFY(rig.find("AT")->isEnabled());
    bool number = false;
    pb->text().trimmed().toDouble(&number);
    QVERIFY2(number, qPrintable(pb->text()));

    // a wrong key: refused, told in the status line, the level stays
    level->button(1)->click();
    QVERIFY(rig.runUntil([&] { return rig.password.isVisible(); }, 10000));
    EnterKey(rig, "ABCD");
    QVERIFY(rig.runUntil(
        [&] { return rig.window->statusBar()->currentMessage().contains("refused the key"); },
        10000));
    QVERIFY(rig.runUntil([&] { return level->itemIndex() == 0; }, 5000));
    QCOMPARE(rig.lines.simulatedBus().find(3)->security().level(), 8);
}

// "XQT" on a family-C controller: after the next read-back the unlock and
// the factory reads go out and the factory fields are shown; an empty text
// leaves hidden mode.
void TestMonitorSecurityWindow::hiddenModeOnTheLine() {
    WindowRig rig;
    rig.show();
    ConnectSlot0(rig, 3);
    QWidget* rtd = rig.find("RTDOfs");
    QVERIFY(rtd->isHidden());
    auto* pass = rig.find<QLineEdit>("PassEdit");
    QTest::mouseDClick(rig.find("FWVersion"), Qt::LeftButton);
    QTest::keyClicks(pass, "XQT");
    const std::size_t from = HeardSoFar(rig, 3);
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(rig.find("SecurityPL")->isHidden());
    QVERIFY(rig.runUntil([&] { return !rtd->isHidden(); }, 20000));
    const auto heard = Heard(rig, 3, from);
    QVERIFY(Heard(heard, 6, 0x472A, 0x6C3E));
    QVERIFY(Heard(heard, 3, 0x4730, 7));
    QVERIFY(Heard(heard, 3, 0x4737, 2));
    for (const char* f : {"RTDGain", "TCOfs", "TCGain", "ColdJ", "mVOfs", "mVGain", "OutputType1",
                          "OutputType2", "ClearBt1", "ClearBt2"})
        QVERIFY2(!rig.find(f)->isHidden(), f);
    QCOMPARE(rig.find<QLineEdit>("mVGain")->text().trimmed(), QStringLiteral("9876"));
    // the security box stays off the factory fields while the code is in the box
    rig.runUntil([] { return false; }, 3000);
    QVERIFY(rig.find("SecurityPL")->isHidden());

    QTest::mouseDClick(rig.find("FWVersion"), Qt::LeftButton);
    pass->clear();
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(rtd->isHidden());
    QVERIFY(rig.find("ClearBt1")->isHidden());
    QVERIFY(!rig.window->engine().model().req.HiddenMode);
    QVERIFY(!rig.find("SecurityPL")->isHidden());
    // further read-backs leave the factory registers alone
    const std::size_t after = HeardSoFar(rig, 3);
    rig.window->engine().model().req.ParameterRefresh = true;
    rig.runUntil([] { return false; }, 5000);
    const auto later = Heard(rig, 3, after);
    QVERIFY(Heard(later, 3, 0x4701, 7)); // a read-back did run
    QVERIFY(!Heard(later, 3, 0x4730));
}

void TestMonitorSecurityWindow::hiddenModeNeedsWritingOnFamilyB() {
    WindowRig rig;
    rig.lines.simulatedBus().find(2)->poke(0x4726, 0); // communication write off
    rig.show();
    ConnectSlot0(rig, 2);
    QVERIFY(rig.runUntil(
        [&] { return rig.window->engine().model().deviceSlots[0].ComWriteEnabled == 0; }, 10000));
    auto* pass = rig.find<QLineEdit>("PassEdit");
    pass->setText(QStringLiteral("XQT"));
    const std::size_t from = HeardSoFar(rig, 2);
    QTest::keyClick(pass, Qt::Key_Return);
    rig.window->engine().model().req.ParameterRefresh = true;
    rig.runUntil([] { return false; }, 5000);
    QVERIFY(!rig.window->engine().model().req.HiddenMode);
    QVERIFY(rig.find("RTDOfs")->isHidden());
    const auto heard = Heard(rig, 2, from);
    QVERIFY(Heard(heard, 3, 0x4701, 7));
    QVERIFY(!Heard(heard, 3, 0x4730));
    QVERIFY(!Heard(heard, 6, 0x472A));
}

// PV RECORD swaps the parameter panel for the chart of the selected
// controller's PV, SETTING swaps back.
void TestMonitorSecurityWindow::trendViewOnTheLine() {
    WindowRig rig;
    rig.show();
    QTest::mouseClick(rig.find("RunBt0"), Qt::LeftButton);
    // chosen before the first read-back: the panel does not cover the chart
    rig.action("RECORD1")->trigger();
    auto* chart = rig.find<ChartImage>("DrawIme");
    QVERIFY(chart->isVisible());
    QVERIFY(rig.action("RECORD1")->isChecked());
    QVERIFY(!rig.action("SETTING1")->isChecked());
    QVERIFY(rig.runUntil(
        [&] {
            return rig.window->engine().model().req.ParameterPanelShown ||
                   rig.window->trend().ring(0).writePosition > 20;
        },
        30000));
    QVERIFY(rig.find("ParaPL")->isHidden());

    // a few minutes of the simulated process: its PV moves toward the SV,
    // which is lowered half way
    rig.runUntil([] { return false; }, 120000);
    rig.lines.simulatedBus().find(1)->poke(0x4701, 600);
    rig.runUntil([] { return false; }, 120000);
    const TrendRing& ring = rig.window->trend().ring(0);
    QVERIFY(ring.writePosition >= 230);
    QVERIFY(ring.hasRange);
    const TrendGeometry& g = rig.window->trend().geometry();
    // the picture is the chart's frame, with no black band beside it
    QCOMPARE(chart->size(), QSize(g.backWidth, g.backHeight));
    const QImage image = chart->image();
    int curve = 0;
    for (int x = g.left + 2; x < g.left + 230; ++x)
        for (int y = 1; y < g.base - 1; ++y)
            curve += image.pixel(x, y) == qRgb(255, 255, 255);
    QVERIFY2(curve > 150, qPrintable(QString::number(curve)));
    if (const QString shot = qEnvironmentVariable("ZUCOMM_TREND_SHOT"); !shot.isEmpty())
        QVERIFY(rig.window->grab().save(shot));

    rig.action("SETTING1")->trigger();
    QVERIFY(!chart->isVisible());
    QVERIFY(rig.find("ParaPL")->isVisible());
    QVERIFY(rig.action("SETTING1")->isChecked());
    QVERIFY(!rig.action("RECORD1")->isChecked());
    QVERIFY(rig.find("SecurityPL")->isHidden()); // family A
}

QTEST_MAIN(TestMonitorSecurityWindow)
#include "tst_monitor_security_window.moc"

/*
 * Tests the PC serial port settings dialog (TProtocol): how a stored setting word is decoded into
 * radio choices, which ports are offered, the notices it shows, keyboard focus order, and what OK,
 * Cancel and Escape do to the setting file and the open line. Judging by the test data, the word
 * is port * 256 plus a low byte whose bit 7 is RTU, bits 4 to 6 the baud item, bits 2 and 3 the
 * parity item, bit 1 eight data bits and bit 0 two stop bits. makePc must run before openWindow,
 * because the window takes references to the state and reply objects. init gives each test a fresh
 * temporary folder and clears recorded messages, and cleanup tears down in reverse order.
 */
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "core/serial_access.h"
#include "core/texts.h"
#include "protocol/pc_port_face.h"
#include "protocol/protocol_window.h"
#include "support/scripted_line.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace zu;

namespace {

// A file that cannot be opened reads as "<missing>", so comparing it with an expected text fails
// visibly instead of matching an empty result.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY here returns only from this helper, but it still records the failure for the
// running test.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestPcPortDialog : public QObject {
    Q_OBJECT

    VirtualClock clock;
    // Passed to every AppState that makePc builds.
    test::ScriptedLineFactory lines;
    // Recreated by init for each test and holds the setting file, so no test sees another test's
    // file.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ReplyGathering> replies;
    ScriptedDialogs dialogs;
    // Built by openWindow and released before replies and state, because it refers to both.
    std::unique_ptr<TProtocol> window;

    // A PC with the given ports (device paths by COM number).
    void makePc(const std::map<int, QString>& devices) {
        // Maps each COM number to its device text. COM numbers left out count as absent ports.
        PortDirectory pd;
        for (const auto& [n, dev] : devices)
            pd.set(n, dev);
        state = std::make_unique<AppState>(clock, lines, pd);
        // Keeps the setting file inside the per-test folder, so tests can read or check for it
        // with file().
        state->settingFilePath = dir->filePath("SETDT.$$$");
        state->BuildPortPresent();
        // Built after state because it holds a reference to it.
        replies = std::make_unique<ReplyGathering>(*state);
    }
    void openWindow() {
        window = std::make_unique<TProtocol>(ProtocolContext{*state, dialogs, *replies, nullptr});
        window->show();
    }
    RadioGroup* group(const char* name) { return window->findChild<RadioGroup*>(name); }
    QRadioButton* com(int n) {
        return window->findChild<QRadioButton*>(QStringLiteral("COM%1").arg(n));
    }
    void click(QAbstractButton* b) {
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        // Presses 6 pixels from the left edge at mid-height, a point inside the button. The
        // enabled check makes clicking a disabled item fail the test rather than do nothing.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    void clickItem(const char* groupName, int index) { click(group(groupName)->button(index)); }
    void clickOk() { click(window->findChild<QPushButton*>("OKBt")); }
    QString file() const { return state->settingFilePath; }

  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Messages from an earlier test would otherwise count against this one.
        dialogs.clear();
        window.reset();
    }
    void cleanup() {
        // Reverse order of construction: the window refers to replies and state, and replies
        // refers to state.
        window.reset();
        replies.reset();
        state.reset();
    }

    void prepareFromWord_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QList<int>>("expected"); // format, stop, baud, parity, dataLen, port
        // 946 = 3 * 256 + 178, and 178 = 128 (RTU) + 3 * 16 (baud item 3) + 2 (eight bits), so
        // parity and stop bits are item 0.
        QTest::newRow("946: COM3 19200 8N1 RTU") << 946 << QList<int>{1, 0, 3, 0, 1, 3};
        QTest::newRow("292: COM1 9600 7E1 ASCII") << 292 << QList<int>{0, 0, 2, 1, 0, 1};
        // 3 * 256 + 128 + 32 is RTU with bit 1 clear, yet the data length shows item 1 because RTU
        // always uses eight bits.
        QTest::newRow("RTU with the 7-bit code shows 8 bits")
            << (3 * 256 + 128 + 32) << QList<int>{1, 0, 2, 0, 1, 3};
        // Baud code 7 (0x70) and parity code 3 (0x0C) have no item of their own, so they show the
        // last items, 4 and 2.
        QTest::newRow("codes the groups lack show the last item")
            << (1 * 256 + 0x70 + 0x0C + 1) << QList<int>{0, 1, 4, 2, 0, 1};
        QTest::newRow("port above 12 gives the first present")
            << (13 * 256 + 36) << QList<int>{0, 0, 2, 1, 0, 1};
        // In two's complement, the low byte of −5 is 0xFB: RTU, baud code 7, parity code 2, eight
        // bits and two stop bits. Baud clamps to item 4, and the port falls back to COM1, the
        // first present.
        QTest::newRow("negative word") << -5 << QList<int>{1, 1, 4, 2, 1, 1};
    }
    void prepareFromWord() {
        QFETCH(int, word);
        QFETCH(QList<int>, expected);
        std::array<bool, 13> present{};
        // Only COM1 and COM3 exist, which is why the fallback rows land on port 1.
        present[1] = present[3] = true;
        const PcFaceChoice c = PreparePcFace(word, present);
        QCOMPARE((QList<int>{c.formatIndex, c.stopBitIndex, c.baudIndex, c.parityIndex,
                             c.dataLenIndex, c.port}),
                 expected);
        QVERIFY(!c.noPort);
    }

    void missingPortGivesWayToFirstPresent() {
        makePc({{2, "/dev/ttyS1"}, {7, "/dev/ttyUSB0"}});
        // The word names COM5, which this PC lacks, so the dialog must fall back to COM2 without
        // any message.
        state->ComSettingWord = 5 * 256 + 36;
        openWindow();
        QVERIFY(com(2)->isChecked());
        QCOMPARE(state->Com.ComPortNumber, 2);
        // Only ports with a device are enabled. COM1 to COM12 are checked.
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(com(n)->isEnabled(), n == 2 || n == 7);
        QVERIFY(dialogs.messages().isEmpty());
    }

    // Ports the user may not open are told at the first PC port dialog of the
    // run, and not again; the device face leaves it for the PC face.
    void portsThatMayNotBeOpenedAreToldOnce() {
        makePc({{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}});
        const QString notice = SerialAccessNotice({{"/dev/ttyS0", true, false, "dialout", true},
                                                   {"/dev/ttyUSB0", true, false, "dialout", true}},
                                                  "ann");
        state->SerialAccessNotice = notice;
        state->ProtocolDeviceMode = true;
        openWindow();
        // In device mode the notice is held back and left for the PC face.
        QVERIFY(dialogs.messages().isEmpty());
        window.reset();
        state->ProtocolDeviceMode = false;
        openWindow();
        QCOMPARE(dialogs.messages(), QStringList{notice});
        QVERIFY(notice.contains("sudo usermod -aG dialout ann"));
        window.reset();
        openWindow();
        // The dialogs are not cleared between openings, so a count of one shows the notice was not
        // repeated.
        QCOMPARE(dialogs.messages().size(), 1);
    }

    void eachPortShowsItsDevice() {
        makePc({{1, "sim"}, {3, "/dev/ttyUSB0"}, {7, "tcp://10.0.0.50:4001"}});
        openWindow();
        // A serial device server by its host and port.
        QCOMPARE(window->findChild<QLabel*>("COM7Device")->text(), QString("10.0.0.50:4001 (TCP)"));
        QVERIFY(com(7)->isEnabled());
        QCOMPARE(com(7)->toolTip(), QString("COM7 = 10.0.0.50:4001 (TCP)"));
        auto* dev3 = window->findChild<QLabel*>("COM3Device");
        QVERIFY(dev3);
        QCOMPARE(dev3->text(), QString("/dev/ttyUSB0"));
        QVERIFY(com(3)->toolTip().contains("/dev/ttyUSB0"));
        // A "sim" device is labelled "simulated", and a port with no device has an empty label.
        QCOMPARE(window->findChild<QLabel*>("COM1Device")->text(), QString("simulated"));
        QVERIFY(window->findChild<QLabel*>("COM2Device")->text().isEmpty());
        QCOMPARE(com(3)->text(), QString("COM3"));
    }

    void simulatedLineIsNamedWithoutAnAdapter_data() {
        QTest::addColumn<QStringList>("devices"); // COM1, COM2, ...
        QTest::addColumn<QString>("hint");        // empty: no hint shown
        QTest::newRow("a UART and sim") << QStringList{"/dev/ttyS0", "sim"}
                                        << "COM2 is the simulated line: three demo controllers "
                                           "at addresses 1, 2 and 3";
        QTest::newRow("sim alone") << QStringList{"sim"}
                                   << "COM1 is the simulated line: three demo controllers at "
                                      "addresses 1, 2 and 3";
        // When a USB or ACM adapter is present, no simulated-line hint is shown, even if a sim
        // port exists.
        QTest::newRow("a USB adapter")
            << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "sim"} << QString();
        QTest::newRow("an ACM adapter") << QStringList{"/dev/ttyACM0", "sim"} << QString();
        QTest::newRow("no simulated line") << QStringList{"/dev/ttyS0"} << QString();
    }
    void simulatedLineIsNamedWithoutAnAdapter() {
        QFETCH(QStringList, devices);
        QFETCH(QString, hint);
        std::map<int, QString> pc;
        for (int i = 0; i < devices.size(); ++i)
            pc[i + 1] = devices[i];
        makePc(pc);
        // The default word is used so that the checked port is the first present one, which the
        // last check relies on.
        state->ComSettingWord = state->DefaultComSettingWord();
        openWindow();
        auto* lb = window->findChild<QLabel*>("SimLineLb");
        QVERIFY(lb);
        QCOMPARE(lb->isVisible(), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(lb->text(), hint);
        QVERIFY(com(1)->isChecked()); // the first present port, as before
    }

    void tabFollowsTheScreenAndEntersEachGroupOnItsChoice() {
        makePc({{1, "/dev/ttyS0"}, {2, "sim"}});
        // COM2, 19200, 8 bits, odd parity, 2 stop bits, ASCII
        state->ComSettingWord = 2 * 256 + 3 * 16 + 2 * 4 + 2 + 1;
        openWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->findChild<QPushButton*>("CancelBt")->setFocus();
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        // Tab enters each radio group on its checked item, not on its first item, then passes the
        // buttons and wraps around to the checked port.
        QCOMPARE(seen, (QStringList{"COM2", "Baudrate_3", "DataLen_1", "Parity_2", "StopBit_1",
                                    "Format_0", "AutoDetectBt", "OKBt", "CancelBt", "COM2"}));

        // A Space on arrival keeps every setting; the arrows still choose.
        for (int i = 0; i < 6; ++i) {
            // Space on the already checked item must not change it. The checks that follow confirm
            // that all six settings survived.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(state->Com.ComPortNumber, 2);
        QCOMPARE(group("Baudrate")->itemIndex(), 3);
        QCOMPARE(group("DataLen")->itemIndex(), 1);
        QCOMPARE(group("Parity")->itemIndex(), 2);
        QCOMPARE(group("StopBit")->itemIndex(), 1);
        QCOMPARE(group("Format")->itemIndex(), 0);
        group("Parity")->button(2)->setFocus();
        // Left moves the parity choice from item 2 to item 1. Four Tabs from Cancel then reach
        // Parity_1, which shows that focus follows the new choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(group("Parity")->itemIndex(), 1);
        window->findChild<QPushButton*>("CancelBt")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Parity_1"));
    }

    void rtuForcesEightBits() {
        makePc({{1, "sim"}});
        // 292 = 256 + 32 + 4: COM1, baud item 2, parity item 1, seven bits, ASCII.
        state->ComSettingWord = 292; // 7 bits, ASCII
        openWindow();
        RadioGroup* dataLen = group("DataLen");
        QCOMPARE(dataLen->itemIndex(), 0);
        QVERIFY(dataLen->isEnabled());
        clickItem("Format", 1);
        QCOMPARE(dataLen->itemIndex(), 1);
        QVERIFY(!dataLen->isEnabled());
        clickItem("Format", 0);
        QVERIFY(dataLen->isEnabled());
        // Going back to ASCII enables the data length again but keeps the eight bits that RTU set.
        QCOMPARE(dataLen->itemIndex(), 1);
    }

    void rtuWordOpensWithDataLenDisabled() {
        makePc({{3, "sim"}});
        // RTU with bit 1 clear: the dialog opens already showing eight bits, with the group
        // disabled.
        state->ComSettingWord = 3 * 256 + 128 + 48; // RTU with the 7-bit code
        openWindow();
        QCOMPARE(group("DataLen")->itemIndex(), 1);
        QVERIFY(!group("DataLen")->isEnabled());
        QCOMPARE(group("Format")->itemIndex(), 1);
    }

    void unchangedOkAfterLoadDoesNotRewrite() {
        makePc({{1, "sim"}});
        // The text has a leading space and trailing words, so any rewrite, which would produce
        // plain "292", shows up in the comparison.
        writeFile(file(), " 292 trailing");
        QVERIFY(state->LoadComSetting());
        state->SettingLoaded = true;
        openWindow();
        clickOk();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(readFile(file()), QByteArray(" 292 trailing"));
    }

    void firstStartOkWritesDefault() {
        makePc({{1, "sim"}, {3, "/dev/ttyUSB0"}});
        // With SettingLoaded false, OK must write the word even though nothing was changed.
        state->ComSettingWord = state->DefaultComSettingWord();
        state->SettingLoaded = false;
        openWindow();
        clickOk();
        QCOMPARE(readFile(file()), QByteArray("292"));
        QCOMPARE(state->ComSettingWord, 292);
    }

    void storesTheChosenWord_data() {
        QTest::addColumn<int>("portNumber");
        QTest::addColumn<QList<int>>("items"); // baud, dataLen, parity, stop, format
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("COM3 19200 8N1 RTU") << 3 << QList<int>{3, 1, 0, 0, 1} << QByteArray("946");
        QTest::newRow("COM1 9600 7E1 ASCII") << 1 << QList<int>{2, 0, 1, 0, 0} << QByteArray("292");
        // 12 * 256 + 64 (baud item 4) + 8 (parity item 2) + 2 (eight bits) + 1 (two stop bits).
        QTest::newRow("COM12 38400 8O2 ASCII")
            << 12 << QList<int>{4, 1, 2, 1, 0}
            << QByteArray(QByteArray::number(12 * 256 + 64 + 8 + 2 + 1));
    }
    void storesTheChosenWord() {
        QFETCH(int, portNumber);
        QFETCH(QList<int>, items);
        QFETCH(QByteArray, expected);
        makePc({{1, "sim"}, {3, "/dev/ttyUSB0"}, {12, "/dev/ttyACM0"}});
        // Because the loaded word differs from every row's word, OK has to write the file.
        writeFile(file(), "5000"); // a word that differs from every row
        QVERIFY(state->LoadComSetting());
        state->SettingLoaded = true;
        openWindow();
        click(com(portNumber));
        QCOMPARE(state->Com.ComPortNumber, portNumber);
        // Format first: RTU takes DataLen away.
        clickItem("Format", items[4]);
        clickItem("Baudrate", items[0]);
        // Under RTU the data length group is disabled, and click() would fail on it.
        if (group("DataLen")->isEnabled())
            clickItem("DataLen", items[1]);
        clickItem("Parity", items[2]);
        clickItem("StopBit", items[3]);
        clickOk();
        QCOMPARE(readFile(file()), expected);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void noPortAtAll() {
        makePc({});
        state->ComSettingWord = state->DefaultComSettingWord();
        openWindow();
        // With no port at all, the dialog reports NoComPortExist when it opens, and leaves every
        // port button disabled.
        QCOMPARE(dialogs.messages(), QStringList{text::NoComPortExist});
        QCOMPARE(state->Com.ComPortNumber, 0);
        for (int n = 1; n <= 12; ++n)
            QVERIFY(!com(n)->isEnabled());
        clickOk();
        // 36 = 0 * 256 + 32 + 4: port 0 with baud item 2 and parity item 1.
        QCOMPARE(readFile(file()), QByteArray("36")); // port 0 stored
    }

    void failedStoreIsReported() {
        makePc({{1, "sim"}});
        // Writing fails because the folder does not exist. The failure is reported with
        // DataCanNotSave, but the dialog still closes.
        state->settingFilePath = dir->filePath("no-such-folder/SETDT.$$$");
        openWindow();
        clickOk();
        QCOMPARE(dialogs.messages(), QStringList{text::DataCanNotSave});
        QVERIFY(!window->isVisible()); // the window still closes
    }

    void cancelStoresNothingAndFreesTheLine() {
        makePc({{1, "sim"}});
        replies->ApdComPortMain.setComNumber(1);
        QVERIFY(replies->ApdComPortMain.setOpen(true));
        // The protocol window owns the line it opened, so Cancel must close that line and free the
        // owner.
        state->PortOwner = PortProtocol;
        openWindow();
        click(window->findChild<QPushButton*>("CancelBt"));
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QVERIFY(!replies->ApdComPortMain.Open());
        QCOMPARE(state->PortOwner, int(PortFree));
        // Cancel writes nothing, so the setting file is never created.
        QVERIFY(!QFile::exists(file()));
    }

    void escapeIsCancel() {
        makePc({{1, "sim"}});
        replies->ApdComPortMain.setComNumber(1);
        QVERIFY(replies->ApdComPortMain.setOpen(true));
        state->PortOwner = PortProtocol;
        openWindow();
        // Escape acts like Cancel: the line is closed and the owner freed.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(!replies->ApdComPortMain.Open());
        QCOMPARE(state->PortOwner, int(PortFree));
    }

    void cancelLeavesAForeignOwnerAlone() {
        makePc({{1, "sim"}});
        // Cancel releases ownership only when the protocol window is the owner, so the PortMonitor
        // owner must stay as it is.
        state->PortOwner = PortMonitor; // the port of the protocol window is closed
        openWindow();
        click(window->findChild<QPushButton*>("CancelBt"));
        QCOMPARE(state->PortOwner, int(PortMonitor));
    }
};

// Creates the application object the widget tests need, then runs every private slot, with init
// and cleanup around each test.
QTEST_MAIN(TestPcPortDialog)
#include "tst_pc_port_dialog.moc"

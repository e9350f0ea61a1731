// Serial ports the user may not open: what the start-up finds on the disc,
// and what it tells (only what joining a group mends, with the command).
#include "core/serial_access.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <grp.h>
#include <unistd.h>

using namespace zu;

// Lets QTest data columns hold a vector of DeviceAccess.
Q_DECLARE_METATYPE(std::vector<DeviceAccess>)

class TestSerialAccess : public QObject {
    Q_OBJECT
  private slots:
    // Going by the row names, a device that is gone, one the user may already open, and one that a
    // group would not help with produce no notice.
    void notice_data() {
        QTest::addColumn<std::vector<DeviceAccess>>("devices");
        QTest::addColumn<QString>("notice");
        const DeviceAccess ttyS0{"/dev/ttyS0", true, false, "dialout", true};
        const DeviceAccess usb0{"/dev/ttyUSB0", true, false, "dialout", true};
        const DeviceAccess acm0{"/dev/ttyACM0", true, false, "uucp", true};
        const DeviceAccess mine{"/dev/ttyUSB1", true, true, "dialout", true};
        const DeviceAccess gone{"/dev/ttyUSB2", false, true, "", false};
        const DeviceAccess ownerOnly{"/dev/ttyS1", true, false, "root", false};
        QTest::newRow("nothing to open") << std::vector<DeviceAccess>{} << "";
        QTest::newRow("all may be opened") << std::vector<DeviceAccess>{mine} << "";
        QTest::newRow("a device that is gone") << std::vector<DeviceAccess>{gone} << "";
        QTest::newRow("a group would not help") << std::vector<DeviceAccess>{ownerOnly} << "";
        QTest::newRow("one port")
            << std::vector<DeviceAccess>{ttyS0, mine}
            << "You may not open the serial port /dev/ttyS0: only members of the group dialout "
               "may, and your user ann is not one.\n\nTo fix it, run\n\n"
               "    sudo usermod -aG dialout ann\n\nthen log out and in again.";
        QTest::newRow("two ports, one group")
            << std::vector<DeviceAccess>{ttyS0, usb0}
            << "You may not open the serial ports /dev/ttyS0, /dev/ttyUSB0: only members of the "
               "group dialout may, and your user ann is not one.\n\nTo fix it, run\n\n"
               "    sudo usermod -aG dialout ann\n\nthen log out and in again.";
        // The device that is gone is left out of the notice. The groups are joined with "and" in
        // the text and with a comma in the usermod command.
        QTest::newRow("two groups")
            << std::vector<DeviceAccess>{ttyS0, acm0, gone}
            << "You may not open the serial ports /dev/ttyS0, /dev/ttyACM0: only members of the "
               "groups dialout and uucp may, and your user ann is not one.\n\nTo fix it, run\n\n"
               "    sudo usermod -aG dialout,uucp ann\n\nthen log out and in again.";
    }
    void notice() {
        QFETCH(std::vector<DeviceAccess>, devices);
        QFETCH(QString, notice);
        // The user name is passed in, so the expected text does not depend on who runs the test.
        QCOMPARE(SerialAccessNotice(devices, QStringLiteral("ann")), notice);
    }

    // A temporary file stands in for a device node owned by the user running the test. Read and
    // write for the group set groupMayOpen. Removing group write clears it.
    void probeReadsTheNode() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ttyFAKE0");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::WriteGroup));
        DeviceAccess a = ProbeDeviceAccess(path);
        QVERIFY(a.exists);
        QVERIFY(a.mayOpen); // its owner
        QVERIFY(a.groupMayOpen);
        const struct group* g = ::getgrgid(::getegid());
        // The expected group is the name of the process's effective group.
        QCOMPARE(a.group, QString::fromLocal8Bit(g->gr_name));
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(!ProbeDeviceAccess(path).groupMayOpen);
        QVERIFY(!ProbeDeviceAccess(dir.filePath("ttyNONE")).exists);
    }

    // "sim" is not probed, and the path given twice appears only once, so one entry is found,
    // marked as not existing.
    void theSimulatedLineIsNoDevice() {
        PortDirectory ports;
        ports.set(1, "sim");
        ports.set(2, "/dev/zucomm-no-such-device");
        ports.set(3, "/dev/zucomm-no-such-device");
        const std::vector<DeviceAccess> found = ProbeSerialAccess(ports);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].path, QStringLiteral("/dev/zucomm-no-such-device"));
        QVERIFY(!found[0].exists);
    }
};

QTEST_GUILESS_MAIN(TestSerialAccess)
#include "tst_serial_access.moc"

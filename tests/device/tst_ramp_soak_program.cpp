// The ramp/soak program's registers, its decode from the read-back images and
// the .r$s file, against byte positions written out here by hand.
#include "core/chart_scale.h"
#include "device/ramp_soak_program.h"
#include "support/files_as_nobody.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zu;

namespace {

// A program that uses every field with a value of its own.
RampSoakProgram Sample() {
    // Every field gets a value of its own so that a field written to the wrong place shows: step
    // counts 7 down to 0, loop counts 3, 13 … 73, links to the next pattern and 8 for pattern 7.
    // Set values alternate in sign (step 0 gives 5, step 1 gives -42), and times (k*29) % 901 stay
    // within 0 to 900.
    RampSoakProgram p;
    p.StartPattern = 5;
    for (int i = 0; i < 8; ++i) {
        p.PatternMaxStep[i] = 7 - i;
        p.PatternLoopCount[i] = 10 * i + 3;
        p.PatternLink[i] = i == 7 ? 8 : i + 1;
    }
    for (int k = 0; k < 64; ++k) {
        p.StepSetValue[k] = (k % 2 ? -1 : 1) * (k * 37 + 5);
        p.StepTime[k] = (k * 29) % 901;
    }
    p.StepSetValue[9] = -255; // -25.5
    p.StepTime[63] = 900;
    return p;
}

// Copies the encoder's bytes into a QByteArray so rows can index, cut and alter them.
QByteArray FileOf(const RampSoakProgram& p) {
    const auto f = EncodeRampSoakFile(p);
    return QByteArray(reinterpret_cast<const char*>(f.data()), int(f.size()));
}

// A view without a copy: the QByteArray must live as long as the span is used, which holds within
// one full expression such as the ParseRampSoakFile calls below.
std::span<const std::uint8_t> Bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

} // namespace

class TestRampSoakProgram : public QObject {
    Q_OBJECT
  private slots:
    // Write number n goes to register 0x4767 + n: the start pattern first, then 8 step counts, 8
    // loop counts and 8 links, then a set value and a time for each of the 64 steps from 0x4780.
    // The last two rows follow from Sample(): write 43 is step 9's set value, -255 as 16 bits
    // 0x10000 - 255 = 0xFF01; step 63's set value is -(63*37+5) = -2336, written 0x10000 - 2336 =
    // 0xF6E0.
    void writeSequence_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::newRow("first: start pattern") << 0 << 0x4767 << 5;
        QTest::newRow("step count of pattern 0") << 1 << 0x4768 << 7;
        QTest::newRow("step count of pattern 7") << 8 << 0x476F << 0;
        QTest::newRow("loop count of pattern 0") << 9 << 0x4770 << 3;
        QTest::newRow("loop count of pattern 7") << 16 << 0x4777 << 73;
        QTest::newRow("link of pattern 0") << 17 << 0x4778 << 1;
        QTest::newRow("link 8 is written as 8") << 24 << 0x477F << 8;
        QTest::newRow("set value of step 0") << 25 << 0x4780 << 5;
        QTest::newRow("time of step 0") << 26 << 0x4781 << 0;
        QTest::newRow("-25.5 as 0xFF01") << 25 + 2 * 9 << 0x4792 << 0xFF01;
        QTest::newRow("set value of step 63") << 151 << 0x47FE << 0xF6E0; // -(63*37+5)
        QTest::newRow("last: time of step 63") << 152 << 0x47FF << 900;
    }
    void writeSequence() {
        QFETCH(int, step);
        QFETCH(int, reg);
        QFETCH(int, value);
        const RegisterWrite w = RampSoakWriteFor(Sample(), step);
        QCOMPARE(int(w.reg), reg);
        QCOMPARE(int(w.value), value);
    }

    // 1 + 3*8 + 2*64 = 153 writes over consecutive registers, so the last is 0x4767 + 152 = 0x47FF
    // and no register is written twice or skipped.
    void writeSequenceCoversEachRegisterOnce() {
        QCOMPARE(RampSoakWriteCount, 153);
        for (int n = 0; n < RampSoakWriteCount; ++n)
            QCOMPARE(int(RampSoakWriteFor(Sample(), n).reg), 0x4767 + n);
    }

    // The 256-byte memory holds the header in its last 25 bytes: start pattern at 231, then step
    // counts, loop counts and links at 232, 240 and 248. It is filled with 0xEE so that reading
    // any other byte would show. The step image holds 4 bytes per step, set value then time, high
    // byte first: 0xFF9C is -100 tenths, 0x0384 is 900 minutes, and step 0, left zero, decodes to
    // 0. Encoding the decoded program must give the image back unchanged.
    void decodeFromTheTwoImages() {
        std::array<std::uint8_t, 256> memory{};
        memory.fill(0xEE);
        memory[231] = 3;
        for (int p = 0; p < 8; ++p) {
            memory[232 + p] = std::uint8_t(p % 8);
            memory[240 + p] = std::uint8_t(90 + p);
            memory[248 + p] = std::uint8_t(8 - p);
        }
        RampSoakImage image{};
        image[4 * 6] = 0xFF; // step 6: 0xFF9C = -10.0
        image[4 * 6 + 1] = 0x9C;
        image[4 * 6 + 2] = 0x03; // 900 minutes
        image[4 * 6 + 3] = 0x84;
        image[4 * 63] = 0x04; // step 63: 1234 = 123.4
        image[4 * 63 + 1] = 0xD2;
        const RampSoakProgram p = DecodeRampSoak(memory, image);
        QCOMPARE(p.StartPattern, 3);
        QCOMPARE(p.PatternMaxStep[5], 5);
        QCOMPARE(p.PatternLoopCount[7], 97);
        QCOMPARE(p.PatternLink[0], 8);
        QCOMPARE(p.PatternLink[7], 1);
        QCOMPARE(p.StepSetValue[6], -100);
        QCOMPARE(QString::fromStdString(TenthsText(p.StepSetValue[6])), "-10.0");
        QCOMPARE(p.StepTime[6], 900);
        QCOMPARE(p.StepSetValue[63], 1234);
        QCOMPARE(p.StepSetValue[0], 0);
        QCOMPARE(EncodeRampSoakImage(p), image);
    }

    // The return value counts the fields changed: start pattern 200 becomes 7, step count 8
    // becomes 7, link 255 becomes 8, three in all. A loop count has no range here and is left
    // alone, and a second call changes nothing and returns 0.
    void headerOutOfRangeIsBroughtIn() {
        RampSoakProgram p;
        p.StartPattern = 200;
        p.PatternMaxStep[2] = 8;
        p.PatternLink[4] = 255;
        p.PatternLoopCount[1] = 200; // indexes nothing: left as read
        QCOMPARE(ClampRampSoakHeader(&p), 3);
        QCOMPARE(p.StartPattern, 7);
        QCOMPARE(p.PatternMaxStep[2], 7);
        QCOMPARE(p.PatternLink[4], 8);
        QCOMPARE(p.PatternLoopCount[1], 200);
        QCOMPARE(ClampRampSoakHeader(&p), 0);
    }

    // Tenths print with one decimal: -5 must give "-0.5", where a whole part from integer division
    // alone would be 0 and lose the sign. Minutes print as hours and minutes, so 605 gives
    // "10:05".
    void texts_data() {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("setValue");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("time");
        QTest::newRow("123.4, 1:30") << 1234 << "123.4" << 90 << "01:30";
        QTest::newRow("-2.5, 0:00") << -25 << "-2.5" << 0 << "00:00";
        QTest::newRow("-0.5 keeps its sign, 15:00") << -5 << "-0.5" << 900 << "15:00";
        QTest::newRow("0.0, 0:59") << 0 << "0.0" << 59 << "00:59";
        QTest::newRow("-1000.0, 10:05") << -10000 << "-1000.0" << 605 << "10:05";
    }
    void texts() {
        QFETCH(int, tenths);
        QFETCH(QString, setValue);
        QFETCH(int, minutes);
        QFETCH(QString, time);
        QCOMPARE(QString::fromStdString(TenthsText(tenths)), setValue);
        QCOMPARE(QString::fromStdString(RampSoakTimeText(minutes)), time);
    }

    // Link 8 ends the program; links 0 to 7 name the pattern run next.
    void linkTexts() {
        QCOMPARE(QString::fromStdString(RampSoakLinkText(8)), "Prog End");
        QCOMPARE(QString::fromStdString(RampSoakLinkText(0)), "Pattern 0");
        QCOMPARE(QString::fromStdString(RampSoakLinkText(7)), "Pattern 7");
    }

    // 285 bytes: 8 step counts at 0, 8 loop counts at 8, 8 links at 16, 64 steps of 4 bytes at 24
    // to 279, the start pattern at 280 and four fixed bytes at 281 to 284. Step 9 sits at 24 + 36
    // = 60.
    void fileLayout() {
        const QByteArray f = FileOf(Sample());
        QCOMPARE(f.size(), 285);
        QCOMPARE(quint8(f[0]), quint8(7));             // step count of pattern 0
        QCOMPARE(quint8(f[8 + 7]), quint8(73));        // loop count of pattern 7
        QCOMPARE(quint8(f[16 + 7]), quint8(8));        // link of pattern 7
        QCOMPARE(quint8(f[24 + 4 * 9]), quint8(0xFF)); // step 9: -25.5, high byte first
        QCOMPARE(quint8(f[25 + 4 * 9]), quint8(0x01));
        QCOMPARE(quint8(f[26 + 4 * 63]), quint8(0x03)); // step 63: 900 minutes
        QCOMPARE(quint8(f[27 + 4 * 63]), quint8(0x84));
        QCOMPARE(quint8(f[280]), quint8(5));
        QCOMPARE(f.mid(281), QByteArray::fromHex("55AA1234"));
    }

    void fileRoundTrip() {
        RampSoakProgram back;
        QCOMPARE(int(ParseRampSoakFile(Bytes(FileOf(Sample())), &back)),
                 int(RampSoakFileStatus::Ok));
        QCOMPARE(back, Sample());
    }

    // Each row breaks one rule of the format while the rest stays as FileOf(Sample()) wrote it:
    // the length, a fixed trailing byte, pattern 3's step count at byte 3, pattern 1's link at
    // byte 17, or the start pattern at byte 280. Unlike ClampRampSoakHeader, parsing refuses such
    // values rather than bringing them in.
    void fileRefused_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray good = FileOf(Sample());
        auto with = [&](int at, quint8 v) {
            QByteArray b = good;
            b[at] = char(v);
            return b;
        };
        QTest::newRow("284 bytes") << good.left(284);
        QTest::newRow("286 bytes") << good + '\0';
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte 284 not 0x34") << with(284, 0x35);
        QTest::newRow("byte 281 not 0x55") << with(281, 0x54);
        QTest::newRow("step count 8") << with(3, 8);
        QTest::newRow("link 9") << with(16 + 1, 9);
        QTest::newRow("start pattern 8") << with(280, 8);
    }
    // The target differs from Sample() in its start pattern, so any field copied from the refused
    // bytes would show; a refused file leaves the target exactly as it was.
    void fileRefused() {
        QFETCH(QByteArray, file);
        RampSoakProgram p = Sample();
        p.StartPattern = 2;
        const RampSoakProgram before = p;
        QCOMPARE(int(ParseRampSoakFile(Bytes(file), &p)), int(RampSoakFileStatus::WrongContent));
        QCOMPARE(p, before);
    }

    // A controller's memory may hold loop counts and times the editor would
    // not give: a program read from it is saved and loaded again as it was.
    void valuesBeyondTheEditorsRangesAreKept() {
        // ClampRampSoakHeader returning 0 shows these loop count and time values are not header
        // fields it corrects, and the file keeps them through a save and a load.
        RampSoakProgram read = Sample();
        read.PatternLoopCount[2] = 200;
        read.StepTime[63] = 901;
        read.StepTime[2] = 0xFFFF;
        QCOMPARE(ClampRampSoakHeader(&read), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath("as-read.r$s");
        QVERIFY(SaveRampSoakFile(path, read));
        RampSoakProgram p;
        QCOMPARE(int(LoadRampSoakFile(path, &p)), int(RampSoakFileStatus::Ok));
        QCOMPARE(p, read);
    }

    // The saved file holds exactly the encoder's bytes.
    void saveAndLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kiln.r$s");
        QVERIFY(SaveRampSoakFile(path, Sample()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), FileOf(Sample()));
        RampSoakProgram p;
        QCOMPARE(int(LoadRampSoakFile(path, &p)), int(RampSoakFileStatus::Ok));
        QCOMPARE(p, Sample());
    }

    // Each load here fails, a missing file and an owner-write-only file with CannotOpen and a
    // short file with WrongContent, and the last check shows none of them wrote into p. The
    // owner-write-only load runs with test::FilesAsNobodyWhenRoot in scope.
    void loadFailures() {
        QTemporaryDir dir;
        RampSoakProgram p;
        QCOMPARE(int(LoadRampSoakFile(dir.filePath("none.r$s"), &p)),
                 int(RampSoakFileStatus::CannotOpen));
        QFile shortFile(dir.filePath("short.r$s"));
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        shortFile.write(FileOf(Sample()).left(284));
        shortFile.close();
        QCOMPARE(int(LoadRampSoakFile(shortFile.fileName(), &p)),
                 int(RampSoakFileStatus::WrongContent));
        const QString locked = dir.filePath("locked.r$s");
        QVERIFY(SaveRampSoakFile(locked, Sample()));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        test::FilesAsNobodyWhenRoot nobody;
        QCOMPARE(int(LoadRampSoakFile(locked, &p)), int(RampSoakFileStatus::CannotOpen));
        QCOMPARE(p, RampSoakProgram{});
    }

    void saveThatCannotBeWrittenKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kiln.r$s");
        RampSoakProgram old;
        old.StartPattern = 1;
        QVERIFY(SaveRampSoakFile(path, old));
        // Owner read and execute only: the file can still be read, but the directory takes no new
        // entries.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            test::FilesAsNobodyWhenRoot nobody;
            QString why;
            // The save must fail, with a reason for the user, while test::FilesAsNobodyWhenRoot is
            // in scope.
            QVERIFY(!SaveRampSoakFile(path, Sample(), &why));
            QVERIFY(!why.isEmpty()); // the system's reason, for the user
        }
        // Write permission comes back before the scope ends, which QTemporaryDir needs to delete
        // its contents; the load then still finds the old program.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        RampSoakProgram p;
        QCOMPARE(int(LoadRampSoakFile(path, &p)), int(RampSoakFileStatus::Ok));
        QCOMPARE(p, old);
        // Saving into a folder that does not exist fails too.
        QVERIFY(!SaveRampSoakFile(dir.filePath("no/such/folder/kiln.r$s"), Sample()));
    }
};

QTEST_GUILESS_MAIN(TestRampSoakProgram)
#include "tst_ramp_soak_program.moc"

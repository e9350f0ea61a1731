/*
 * Tests reading, writing and CSV export of record files built from a 12-byte header and 25-byte
 * records made with EncodeRecordSample, with any trailing bytes short of a record ignored.
 * RecordFileReader opens a path or bytes, reports recordCount, and read(first) returns a window of
 * at most 4096 records from `first`. RecordFileWriter and RecordCsvWriter are created with a
 * header and then given samples one by one; every operation returns a RecFileProblem that is false
 * on success and carries a caption, a text and a line for the user. The CSV written while
 * recording must equal the CSV exported later from the record file.
 */
#include "device/record_file.h"
#include "support/files_as_nobody.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace zu;

namespace {

// A header with slot 1 at address 1, slot 3 at 200, and `sampleTime`.
QByteArray Header(std::uint8_t sampleTime = 2) {
    // Header bytes 0 to 9 are the slot addresses and byte 10 the sample time; slots with address 0
    // get no CSV column, so this header yields only the columns for slots 1 and 3.
    QByteArray h(12, '\0');
    h[0] = 1;
    h[2] = char(200);
    h[10] = char(sampleTime);
    return h;
}

// Record n: slot 1 holds n (tenths), slot 3 holds -n; time 12:34:56, ms n.
QByteArray Record(int n) {
    // -n is stored as 16 bits, so record 1 holds 0xFFFF, and ms keeps only n mod 256, so record
    // 9999 shows .015 because 9999 = 39*256 + 15.
    RecordSample s;
    s.value[0] = std::uint16_t(n);
    s.value[2] = std::uint16_t(-n);
    s.hour = 12;
    s.minute = 34;
    s.second = 56;
    s.ms = std::uint8_t(n);
    const auto b = EncodeRecordSample(s);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// The `extra` bytes of 0x77 form a partial record; fewer than 25 of them never add a record.
QByteArray File(int records, int extra = 0) {
    QByteArray f = Header();
    f.reserve(12 + 25 * records + extra);
    for (int i = 0; i < records; ++i)
        f += Record(i);
    f += QByteArray(extra, char(0x77));
    return f;
}

QString Csv(RecordFileReader& reader, RecFileProblem* problem = nullptr) {
    QString text;
    QTextStream out(&text);
    const RecFileProblem p = WriteRecordCsv(reader, out);
    if (problem)
        *problem = p;
    return text;
}

} // namespace

class TestRecordFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    // Windows hold 4096 records: 10000 records read from 8192 give the last 1808, and a start at
    // or past the end gives an empty window.
    void countAndWindows_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("extra");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<int>("expected"); // records in the window
        QTest::newRow("10000, window 0") << 10000 << 0 << qint64(0) << 4096;
        QTest::newRow("10000, window 4096") << 10000 << 0 << qint64(4096) << 4096;
        QTest::newRow("10000, window 8192") << 10000 << 0 << qint64(8192) << 10000 - 8192;
        QTest::newRow("two extra bytes ignored") << 10000 << 2 << qint64(8192) << 10000 - 8192;
        QTest::newRow("24 extra bytes ignored") << 3 << 24 << qint64(0) << 3;
        QTest::newRow("header only") << 0 << 0 << qint64(0) << 0;
        QTest::newRow("far past the end") << 10 << 0 << qint64(100000) << 0;
        QTest::newRow("at the end") << 10 << 0 << qint64(10) << 0;
        QTest::newRow("from record 1") << 10 << 0 << qint64(1) << 9;
    }
    void countAndWindows() {
        QFETCH(int, records);
        QFETCH(int, extra);
        QFETCH(qint64, first);
        QFETCH(int, expected);
        const QString path = dir.filePath("w.rec");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(File(records, extra));
        f.close();
        RecordFileReader reader;
        // open returns a problem that is false on success, hence the negation.
        QVERIFY(!reader.open(path));
        QCOMPARE(reader.recordCount(), qint64(records));
        const RecordWindow w = reader.read(first);
        QVERIFY2(!w.problem, w.problem.line().c_str());
        QCOMPARE(w.first, first);
        QCOMPARE(int(w.records.size()), expected);
        for (int i = 0; i < expected; ++i) {
            const int n = int(first) + i;
            QCOMPARE(w.records[i].value[0], std::uint16_t(n));
            QCOMPARE(w.records[i].value[2], std::uint16_t(-n));
            QCOMPARE(w.records[i].ms, std::uint8_t(n));
        }
        // Starts far past the end or before the start give an empty window.
        QVERIFY(reader.read(std::int64_t(1) << 60).records.empty());
        QVERIFY(reader.read(-1).records.empty());
    }

    // Every size here is shorter than the 12-byte header.
    void shortFileIsFileError_data() {
        QTest::addColumn<int>("size");
        for (int n : {0, 1, 11})
            QTest::addRow("%d bytes", n) << n;
    }
    void shortFileIsFileError() {
        QFETCH(int, size);
        RecordFileReader reader;
        // A file too short for its header gets the same "File Error" as a missing file, and the
        // reader then holds no records.
        const RecFileProblem p = reader.openBytes(QByteArray(size, '\1'));
        QCOMPARE(QString::fromStdString(p.caption), QString("File Error"));
        QCOMPARE(QString::fromStdString(p.text),
                 QString("Can't perform one of the following file operations: Open, Seek, Read"));
        QCOMPARE(reader.recordCount(), qint64(0));
        QVERIFY(reader.read(0).records.empty());
        QCOMPARE(
            QString::fromStdString(RecordFileReader().open(dir.filePath("missing.rec")).caption),
            QString("File Error"));
    }

    // Header(0) sets sample time 0, shown as "0.5"; a code with no text of its own, such as 99, is
    // shown as its number.
    void headerDecodes() {
        RecordFileReader reader;
        QVERIFY(!reader.openBytes(Header(0)));
        QCOMPARE(reader.header().address[2], std::uint8_t(200));
        QCOMPARE(reader.header().address[1], std::uint8_t(0));
        QCOMPARE(QString::fromStdString(SampleTimeText(reader.header().sampleTime)),
                 QString("0.5"));
        QCOMPARE(QString::fromStdString(SampleTimeText(99)), QString("99"));
        QCOMPARE(reader.recordCount(), qint64(0));
    }

    // The raw value is signed 16-bit tenths: 0x8000 is -32768, so -3276.8, and 0x80A4 is 32932 -
    // 65536 = -32604, so -3260.4. Only 0x80A5 prints as "Err". The German default locale checks
    // that the point stays a '.' rather than a ','.
    void valueText_data() {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("0xFF9C") << 0xFF9C << "-10.0";
        QTest::newRow("error marker") << 0x80A5 << "Err";
        QTest::newRow("-0.5") << 0xFFFB << "-0.5";
        QTest::newRow("0") << 0 << "0.0";
        QTest::newRow("1234") << 1234 << "123.4";
        QTest::newRow("most negative") << 0x8000 << "-3276.8";
        QTest::newRow("0x80A4 is a value") << 0x80A4 << "-3260.4";
    }
    void valueText() {
        QFETCH(int, raw);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(QString::fromStdString(RecordValueText(std::uint16_t(raw))), text);
        QLocale::setDefault(QLocale::c());
    }

    // The heading names each used slot by number and address. The time column prints the stored ms
    // byte as three digits, so 250 gives .250 and 7 gives .007; 215 tenths print as 21.5. The lone
    // 'Z' after the two records is ignored without a problem.
    void csvOfSmallFileExactly() {
        QByteArray f = Header();
        RecordSample a;
        a.value = {0xFF9C, 7, 0x80A5, 9, 9, 9, 9, 9, 9, 9};
        a.hour = 8;
        a.minute = 5;
        a.second = 3;
        a.ms = 250;
        RecordSample b = a;
        b.value[0] = 0x80A5;
        b.value[2] = 215;
        b.ms = 7;
        for (const RecordSample& s : {a, b}) {
            const auto e = EncodeRecordSample(s);
            f += QByteArray(reinterpret_cast<const char*>(e.data()), 25);
        }
        f += "Z"; // a partial record
        RecordFileReader reader;
        QVERIFY(!reader.openBytes(f));
        RecFileProblem p;
        QCOMPARE(Csv(reader, &p), QString("record,time (ms mod 256),Device 1 (addr 1),Device 3 "
                                          "(addr 200)\n"
                                          "0,08:05:03.250,-10.0,Err\n"
                                          "1,08:05:03.007,Err,21.5\n"));
        QVERIFY(!p);
    }

    void csvStreamsAcrossWindows() {
        RecordFileReader reader;
        QVERIFY(!reader.openBytes(File(10000)));
        const QStringList lines = Csv(reader).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 10001);
        QCOMPARE(lines[4097], QString("4096,12:34:56.000,409.6,-409.6"));
        QCOMPARE(lines[10000], QString("9999,12:34:56.015,999.9,-999.9"));
    }

    // 4100 records cross the 4096-record window edge, so reading back needs two windows.
    void writerRoundTrip() {
        const QString path = dir.filePath("round.rec");
        RecFileHeader h;
        h.address = {1, 2, 0, 247, 0, 0, 0, 0, 0, 200};
        h.sampleTime = 0;
        std::vector<RecordSample> written;
        {
            RecordFileWriter w;
            QVERIFY(!w.create(path, h));
            for (int i = 0; i < 4100; ++i) {
                RecordSample s;
                for (int k = 0; k < RecordFileSlots; ++k)
                    s.value[k] = std::uint16_t(i * 13 + k * 1000);
                s.hour = std::uint8_t(i % 24);
                s.minute = std::uint8_t(i % 60);
                s.second = std::uint8_t((i / 60) % 60);
                s.ms = std::uint8_t(i);
                QVERIFY(!w.append(s));
                written.push_back(s);
            }
            QCOMPARE(w.recordsWritten(), qint64(4100));
            // On the disc before the writer is closed.
            QCOMPARE(QFileInfo(path).size(), qint64(12 + 25 * 4100));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The last byte of every 25-byte record is 'Z', checked on the first and the last record.
        QCOMPARE(bytes.at(12 + 24), 'Z');
        QCOMPARE(bytes.at(12 + 25 * 4099 + 24), 'Z');
        RecordFileReader reader;
        QVERIFY(!reader.open(path));
        QCOMPARE(reader.header(), h);
        std::vector<RecordSample> read;
        for (std::int64_t first = 0; first < reader.recordCount();) {
            const RecordWindow win = reader.read(first);
            QVERIFY(!win.problem && !win.records.empty());
            read.insert(read.end(), win.records.begin(), win.records.end());
            first += std::int64_t(win.records.size());
        }
        QVERIFY(read == written);
        // A second create replaces the recording.
        RecordFileWriter again;
        // create on an existing path truncates it to the 12-byte header.
        QVERIFY(!again.create(path, h));
        again.close();
        QCOMPARE(QFileInfo(path).size(), qint64(12));
    }

    // The directory takes no new entries, so create fails; the writer then stays closed and later
    // appends return a problem rather than succeed. Permissions are restored before the checks so
    // the temporary directory can be removed.
    void uncreatableFileIsTold() {
        QTemporaryDir locked;
        QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner));
        RecFileProblem p;
        {
            test::FilesAsNobodyWhenRoot nobody;
            RecordFileWriter w;
            p = w.create(locked.filePath("x.rec"), RecFileHeader{});
            QVERIFY(!w.isOpen());
            // Later records are refused too, never dropped silently.
            QVERIFY(w.append(RecordSample{}));
        }
        QFile::setPermissions(locked.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(p);
        const QString line = QString::fromStdString(p.line());
        // The message must name both the failed action and the file.
        QVERIFY2(line.contains("Cannot create the record file") && line.contains("x.rec"),
                 qPrintable(line));
        QVERIFY(!QFile::exists(locked.filePath("x.rec")));
    }

    // Writes to /dev/full fail for lack of space, so create reports a problem whose line mentions
    // the disc, and no record counts as written. The test is skipped where the device does not
    // exist.
    void fullDiscIsTold() {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full");
        RecordFileWriter w;
        const RecFileProblem p = w.create("/dev/full", RecFileHeader{});
        QVERIFY(p);
        QVERIFY2(QString::fromStdString(p.line()).contains("disc"), p.line().c_str());
        QVERIFY(w.append(RecordSample{}));
        QCOMPARE(w.recordsWritten(), qint64(0));

        RecordCsvWriter csv;
        const RecFileProblem c = csv.create("/dev/full", RecFileHeader{});
        QVERIFY(c);
        QVERIFY2(c.caption == "Cannot write the CSV file", c.line().c_str());
        QVERIFY(csv.append(RecordSample{}));
    }

    // Record 3 shows -45 tenths as -4.5, the error value as "Err", and seconds 50 + 3 with ms 250
    // + 3 as 23:59:53.253.
    void csvWrittenAsItRecordsIsTheCsvOfTheFile() {
        QTemporaryDir dir;
        RecFileHeader h;
        h.address = {3, 0, 9};
        h.sampleTime = 2;
        RecordFileWriter rec;
        RecordCsvWriter csv;
        QVERIFY(!rec.create(dir.filePath("a.rec"), h));
        QVERIFY(!csv.create(dir.filePath("a.csv"), h));
        for (int i = 0; i < 5; ++i) {
            RecordSample s;
            s.value[0] = std::uint16_t(-15 * i);
            s.value[2] = i == 3 ? RecordErrorValue : std::uint16_t(100 + i);
            s.hour = 23;
            s.minute = 59;
            s.second = std::uint8_t(50 + i);
            s.ms = std::uint8_t(250 + i);
            QVERIFY(!rec.append(s));
            QVERIFY(!csv.append(s));
        }
        rec.close();
        csv.close();
        // Both writers are closed first so that the export reads the finished record file and the
        // comparison reads the finished CSV.
        QVERIFY(!ExportRecordCsv(dir.filePath("a.rec"), dir.filePath("b.csv")));
        QFile a(dir.filePath("a.csv")), b(dir.filePath("b.csv"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray written = a.readAll();
        QCOMPARE(written, b.readAll());
        QVERIFY2(written.contains("3,23:59:53.253,-4.5,Err\n"), written.constData());
    }

    void exportReplacesNothingWhenTheRecordFileIsBad() {
        QTemporaryDir dir;
        QFile old(dir.filePath("keep.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\n") == 4);
        old.close();
        // A record file that cannot be opened gives "File Error", and the CSV that was already
        // there keeps its content.
        const RecFileProblem p = ExportRecordCsv(dir.filePath("missing.rec"), old.fileName());
        QCOMPARE(p.caption, std::string("File Error"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old\n"));
    }
};

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_record_file.moc"

// The program's communication log: the ring keeps the newest frames up to
// its bound, numbers them for good and stamps them with the clock; its
// listeners hear every frame, and may leave from inside the call.
#include "core/comm_log.h"

#include <QtTest>

using namespace zu;

namespace {

LoggedFrame Frame(std::uint8_t b) {
    LoggedFrame f;
    f.bytes = {b};
    return f;
}

} // namespace

class TestCommLog : public QObject {
    Q_OBJECT
  private slots:
    void ringKeepsTheNewest_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("added");
        QTest::newRow("not full") << 3 << 2;
        QTest::newRow("just full") << 3 << 3;
        QTest::newRow("wrapped") << 3 << 5;
        QTest::newRow("wrapped many times") << 3 << 100;
        QTest::newRow("the program's bound") << int(CommLog::DefaultCapacity) << 25000;
    }
    void ringKeepsTheNewest() {
        QFETCH(int, capacity);
        QFETCH(int, added);
        VirtualClock clock;
        CommLog log(clock, std::size_t(capacity));
        for (int i = 1; i <= added; ++i)
            log.add(Frame(std::uint8_t(i)));
        const int kept = std::min(capacity, added);
        QCOMPARE(log.size(), std::size_t(kept));
        QCOMPARE(log.lastNumber(), std::uint64_t(added));
        for (int i = 0; i < kept; ++i) {
            const int number = added - kept + 1 + i; // oldest first
            QCOMPARE(log.at(std::size_t(i)).number, std::uint64_t(number));
            QCOMPARE(log.at(std::size_t(i)).bytes.front(), std::uint8_t(number));
        }
    }

    void indexAfter() {
        VirtualClock clock;
        CommLog log(clock, 4);
        for (int i = 1; i <= 6; ++i)
            log.add(Frame(std::uint8_t(i))); // keeps 3..6
        QCOMPARE(log.indexAfter(0), std::size_t(0));
        QCOMPARE(log.indexAfter(2), std::size_t(0));
        QCOMPARE(log.indexAfter(3), std::size_t(1));
        QCOMPARE(log.indexAfter(5), std::size_t(3));
        QCOMPARE(log.indexAfter(6), std::size_t(4));
        log.clear();
        QCOMPARE(log.indexAfter(6), std::size_t(0));
        log.add(Frame(7));
        QCOMPARE(log.at(0).number, std::uint64_t(7)); // numbers go on after a clear
        QCOMPARE(log.indexAfter(6), std::size_t(0));
        QCOMPARE(log.indexAfter(7), std::size_t(1));
    }

    void stampsTheTimeOfDay() {
        VirtualClock clock(QTime(23, 59, 59, 990));
        CommLog log(clock);
        log.add(Frame(1));
        clock.advance(15);
        log.add(Frame(2));
        QCOMPARE(log.at(0).time, QTime(23, 59, 59, 990));
        QCOMPARE(log.at(1).time, QTime(0, 0, 0, 5));
    }

    void listeners() {
        VirtualClock clock;
        CommLog log(clock);
        std::vector<std::uint64_t> a, b;
        int idA = 0;
        idA = log.listen([&](const LoggedFrame& f) {
            a.push_back(f.number);
            if (f.number == 2)
                log.unlisten(idA); // leaves from inside its own call
        });
        log.listen([&](const LoggedFrame& f) { b.push_back(f.number); });
        for (int i = 1; i <= 4; ++i)
            log.add(Frame(std::uint8_t(i)));
        QCOMPARE(a, (std::vector<std::uint64_t>{1, 2}));
        QCOMPARE(b, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    }

    // A listener that logs a frame itself (and listens anew) while it is told
    // of one: the frame it was given stays the one it was given, though the
    // ring of one has moved on under it.
    void listenerThatAddsAFrame() {
        VirtualClock clock;
        CommLog log(clock, 1);
        std::vector<std::uint64_t> seen;
        std::vector<std::uint64_t> late;
        bool nested = false;
        log.listen([&](const LoggedFrame& f) {
            const std::uint64_t before = f.number;
            if (!nested) {
                nested = true;
                log.listen([&](const LoggedFrame& g) { late.push_back(g.number); });
                log.add(Frame(9));
                nested = false;
            }
            QCOMPARE(f.number, before);
            QCOMPARE(f.bytes, Frame(std::uint8_t(before == 1 ? 1 : 9)).bytes);
            seen.push_back(f.number);
        });
        log.add(Frame(1));
        QCOMPARE(seen, (std::vector<std::uint64_t>{2, 1}));
        QCOMPARE(late, (std::vector<std::uint64_t>{2}));
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(log.at(0).number, std::uint64_t(2));
    }
};

QTEST_GUILESS_MAIN(TestCommLog)
#include "tst_comm_log.moc"

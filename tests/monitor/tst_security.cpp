// Family-C security without a window: the security box shown from the
// security word, a level asked for in SLevel, the key lists, the key typed in
// the password dialog and the device's answer, against simulated family-C
// controllers on virtual time, with the frames asserted on the wire.
#include "core/texts.h"
#include "engine_rig.h"
#include "monitor/logic/security.h"
#include "parameter_fakes.h"

#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// Slot 0 polls a family-C controller at address 1 (keys 1111, 2222, 3333,
// all enabled, level Unlock All unless a test changes it before connecting).
struct SecurityRig {
    Rig rig{false, Via::Sim};
    sim::Device& device;
    FakePanelView view;
    int dialogs = 0;
    QStringList notices;
    MonitorSecurity security{rig.engine->model(), view, host()};

    SecurityRig() : device(rig.device('C', 1)) { rig.engine->setSecurityHooks(&security); }
    ~SecurityRig() { rig.engine->setSecurityHooks(nullptr); }

    SecurityHost host() {
        SecurityHost h;
        h.showPasswordDialog = [this] { ++dialogs; };
        h.notice = [this](const QString& t) { notices << t; };
        return h;
    }
    void connect() {
        rig.engine->RunBt0Click(0);
        run(3000);
    }
    // Slot 1 polls a second family-C controller, at address 2; slot 0 stays selected.
    void connectTwo() {
        rig.device('C', 2);
        rig.setAddresses({1, 2, 1, 1});
        rig.engine->RunBt0Click(0);
        rig.engine->RunBt0Click(1);
        run(4000);
    }
    void run(std::int64_t ms) { QVERIFY(RunChecked(rig, ms)); }
    // The user clicks an SLevel item.
    void choose(int item) { view.lists["SLevel"] = item; }
    int level() const { return view.listIndex("SLevel"); }
    const DeviceSlot& slot() { return rig.engine->model().deviceSlots[0]; }
    // Every write on the wire from frame `from` on.
    std::vector<std::string> writes(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (const Req& r : rig.reqs(from))
            if (r.function == 6)
                out.push_back(Describe(r));
        return out;
    }
    // The frames after the first write to reg (from frame `from` on).
    std::vector<std::string> after(int reg, std::size_t from = 0) const {
        const std::vector<Req> all = rig.reqs(from);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].function == 6 && all[i].reg == reg)
                return Strings(std::vector<Req>(all.begin() + long(i), all.end()));
        return {};
    }
};

} // namespace

class TestSecurity : public QObject {
    Q_OBJECT

  private slots:
    void passwordText_data();
    void passwordText();
    void boxShowsTheSecurityWord();
    void noKeyEnabledDisablesTheLevel();
    void unlockAllWithKey1DisabledSendsNothing();
    void allLockSendsTheRequestCounter();
    void levelChangeAsksForItsKey_data();
    void levelChangeAsksForItsKey();
    void wrongKeyLeavesTheLevelAndIsTold();
    void closedWithoutAWholeKeySendsNothing_data();
    void closedWithoutAWholeKeySendsNothing();
    void keyListChangeAsksForTheKey();
    void keyAskedForOneControllerIsNotSentToAnother();
    void selectionChangeDropsAQueuedSecurityWrite();
    void parameterWriteWhileAKeyListIsOpen_data();
    void parameterWriteWhileAKeyListIsOpen();
    void hiddenModeEnds_data();
    void hiddenModeEnds();
};

void TestSecurity::passwordText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("value"); // -1: no key
    auto row = [](const char* name, const char* typed, const char* shown, int value) {
        QTest::newRow(name) << QString::fromLatin1(typed) << QString::fromLatin1(shown) << value;
    };
    row("digits", "1234", "1234", 0x1234);
    row("lower case hex", "12ab", "12AB", 0x12AB);
    row("first digit high", "F00D", "F00D", 0xF00D);
    row("short", "abc", "ABC", -1);
    row("a wrong character clears all", "12G", "", -1);
    row("a blank clears all", "12 4", "", -1);
    row("a sign clears all", "-123", "", -1);
    row("at most four", "123456", "1234", 0x1234);
    row("empty", "", "", -1);
}

void TestSecurity::passwordText() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, value);
    QCOMPARE(PasswordText::Filtered(typed), shown);
    const auto key = PasswordText::KeyValue(shown);
    QCOMPARE(key ? int(*key) : -1, value);
}

void TestSecurity::boxShowsTheSecurityWord() {
    SecurityRig s;
    s.device.security().setKey(2, 0x2222, false);
    s.device.security().setLevel(4);
    s.connect();
    QCOMPARE(s.slot().SecurityLevelCode, 4u);
    QCOMPARE(s.slot().PasswordEnableBits, 5u);
    QCOMPARE(s.level(), 1); // "Read All, SV,AT"
    QCOMPARE(s.view.list("Pass1"), 1);
    QCOMPARE(s.view.list("Pass2"), 0);
    QCOMPARE(s.view.list("Pass3"), 1);
    QVERIFY(s.view.isEnabled("SLevel"));
    // the device changes behind the monitor's back: the next status cycle shows it
    s.device.security().setLevel(1);
    s.run(2000);
    QCOMPARE(s.level(), 3);
}

void TestSecurity::noKeyEnabledDisablesTheLevel() {
    SecurityRig s;
    for (int k = 1; k <= 3; ++k)
        s.device.security().setKey(k, 0, false);
    s.connect();
    QVERIFY(!s.view.isEnabled("SLevel"));
    QCOMPARE(s.level(), 0);
    for (int item = 1; item <= 3; ++item) {
        const std::size_t from = s.rig.wire.size();
        s.choose(item);
        s.run(2000);
        QCOMPARE(s.writes(from), std::vector<std::string>{});
        QCOMPARE(s.level(), 0);
    }
    QCOMPARE(s.dialogs, 0);
}

void TestSecurity::unlockAllWithKey1DisabledSendsNothing() {
    SecurityRig s;
    s.device.security().setKey(1, 0x1111, false);
    s.device.security().setLevel(4);
    s.connect();
    QCOMPARE(s.level(), 1);
    const std::size_t from = s.rig.wire.size();
    s.choose(0);
    s.run(2500);
    QCOMPARE(s.writes(from), std::vector<std::string>{});
    QCOMPARE(s.dialogs, 0);
    QCOMPARE(s.level(), 1); // back to the device's level
    QCOMPARE(s.device.security().level(), 4);
}

void TestSecurity::allLockSendsTheRequestCounter() {
    SecurityRig s;
    s.connect();
    QCOMPARE(s.level(), 0);
    const std::size_t from = s.rig.wire.size();
    s.choose(3);
    QVERIFY(s.rig.clock.advanceUntil([&] { return !s.writes(from).empty(); }, 5000));
    // the counter as its ExecCnt label showed it when the write was queued
    const std::uint32_t counter = s.slot().execCount - 1;
    QCOMPARE(s.rig.view.column[0].execCount, s.slot().execCount);
    char expected[32];
    std::snprintf(expected, sizeof expected, "01 06 106B %04X", unsigned(counter & 0xFFFF));
    QCOMPARE(s.writes(from), std::vector<std::string>{expected});
    QCOMPARE(s.dialogs, 0);
    s.run(2000);
    // taken, the device identified again and its security word read anew
    const std::vector<std::string> next = s.after(0x106B, from);
    QVERIFY(next.size() >= 3);
    QCOMPARE(next[1], std::string("01 67 0012 0003"));
    QCOMPARE(next[2], std::string("01 03 4751 0001"));
    QCOMPARE(s.device.security().level(), 1);
    QCOMPARE(s.slot().SecurityLevelCode, 1u);
    QCOMPARE(s.level(), 3);
    QVERIFY(!s.rig.engine->requests().LockCommandPending);
    QVERIFY(s.notices.isEmpty());
}

void TestSecurity::levelChangeAsksForItsKey_data() {
    QTest::addColumn<int>("from"); // device level code before
    QTest::addColumn<int>("item"); // SLevel item chosen
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("to");
    QTest::newRow("PV,SV with key 3") << 8 << 2 << "3333" << 0x106D << 2;
    QTest::newRow("Read All with key 2") << 8 << 1 << "2222" << 0x106C << 4;
    QTest::newRow("Unlock All with key 1") << 2 << 0 << "1111" << 0x106B << 8;
    QTest::newRow("from All Lock to PV,SV") << 1 << 2 << "3333" << 0x106D << 2;
}

void TestSecurity::levelChangeAsksForItsKey() {
    QFETCH(int, from);
    QFETCH(int, item);
    QFETCH(QString, key);
    QFETCH(int, reg);
    QFETCH(int, to);
    SecurityRig s;
    s.device.security().setLevel(from);
    s.connect();
    const std::size_t start = s.rig.wire.size();
    s.choose(item);
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.dialogs > 0; }, 5000));
    QCOMPARE(int(s.security.keyRegister()), reg);
    QVERIFY(s.security.asking());
    // polling goes on while the dialog is open; the box keeps the choice
    // and the dialog is not asked for again
    s.run(3000);
    QCOMPARE(s.level(), item);
    QCOMPARE(s.dialogs, 1);
    QCOMPARE(s.writes(start), std::vector<std::string>{});

    s.security.PasswordClosed(key);
    s.run(3000);
    const std::vector<std::string> next = s.after(reg, start);
    QVERIFY(next.size() >= 3);
    QCOMPARE(next[0], Describe({1, 6, reg, key.toInt(nullptr, 16)}));
    QCOMPARE(next[1], std::string("01 67 0012 0003"));
    QCOMPARE(int(s.slot().SecurityLevelCode), to);
    QCOMPARE(s.device.security().level(), to);
    QCOMPARE(s.level(), item);
    QVERIFY(s.notices.isEmpty());
}

// The controller refuses a wrong key with an exception reply: taken as the
// answer (no compare error, nothing repeated), the level stays and the user
// is told.
void TestSecurity::wrongKeyLeavesTheLevelAndIsTold() {
    SecurityRig s;
    s.connect();
    const std::size_t start = s.rig.wire.size();
    s.choose(2);
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.dialogs > 0; }, 5000));
    s.security.PasswordClosed(QStringLiteral("9999"));
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{"01 06 106D 9999"});
    const std::vector<std::string> next = s.after(0x106D, start);
    QCOMPARE(next.at(1), std::string("01 67 0012 0003"));
    QCOMPARE(s.device.security().level(), 8);
    QCOMPARE(s.level(), 0);
    QCOMPARE(s.notices, QStringList{QString::fromLatin1(text::NoticeKeyRefused)});
    QCOMPARE(s.rig.view.count(std::string("err ") + text::WriteCompareFail), 0);
    QCOMPARE(s.rig.view.column[0].errCount, 0u);
}

void TestSecurity::closedWithoutAWholeKeySendsNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("told");
    QTest::newRow("Cancel (the text cleared)") << "" << false;
    QTest::newRow("one digit") << "1" << true;
    QTest::newRow("three digits") << "333" << true;
}

void TestSecurity::closedWithoutAWholeKeySendsNothing() {
    QFETCH(QString, text);
    QFETCH(bool, told);
    SecurityRig s;
    s.connect();
    const std::size_t start = s.rig.wire.size();
    s.choose(1);
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.dialogs > 0; }, 5000));
    s.security.PasswordClosed(text);
    QCOMPARE(s.level(), 0); // the device's level again at once
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{});
    QVERIFY(!s.rig.engine->requests().LockCommandPending);
    QCOMPARE(s.dialogs, 1);
    QCOMPARE(s.notices.size(), told ? 1 : 0);
}

// The chosen item is never sent: the device gets the key typed, at the key's
// enable register.
void TestSecurity::keyListChangeAsksForTheKey() {
    SecurityRig s;
    s.connect();
    EngineRequests& q = s.rig.engine->requests();
    // opened and closed without a change: nothing
    s.security.Pass3DropDown();
    QVERIFY(q.LockCommandPending);
    s.security.Pass1CloseUp(1, 1);
    QVERIFY(!q.LockCommandPending);
    QCOMPARE(s.dialogs, 0);

    const std::size_t start = s.rig.wire.size();
    s.security.Pass3DropDown();
    s.view.lists["Pass2"] = 0; // the user picks Disable; polling leaves it alone
    s.run(2000);
    QCOMPARE(s.view.list("Pass2"), 0);
    s.security.Pass1CloseUp(1, 0);
    QCOMPARE(s.dialogs, 1);
    QCOMPARE(int(s.security.keyRegister()), 0x106F);
    s.security.PasswordClosed(QStringLiteral("2222"));
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{"01 06 106F 2222"});
    QCOMPARE(s.slot().PasswordEnableBits, 5u);
    QCOMPARE(s.view.list("Pass2"), 0);
    QVERIFY(!q.LockCommandPending);
}

void TestSecurity::keyAskedForOneControllerIsNotSentToAnother() {
    SecurityRig s;
    s.connectTwo();
    s.choose(2);
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.dialogs > 0; }, 5000));
    s.rig.engine->Adr0LbClick(1);
    const std::size_t start = s.rig.wire.size();
    s.security.PasswordClosed(QStringLiteral("3333"));
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{});
    QCOMPARE(s.notices, QStringList{QString::fromLatin1(text::NoticeKeyNotSentSelection)});
    QVERIFY(!s.rig.engine->requests().LockCommandPending);
}

// A security write still queued when the selection moves goes with the
// queue; the security box and the editing are not held up after it.
void TestSecurity::selectionChangeDropsAQueuedSecurityWrite() {
    SecurityRig s;
    s.connectTwo();
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.rig.engine->AwaitingReply(); }, 1000));
    EngineRequests& q = s.rig.engine->requests();
    q.PendingRegister = 0x106B;
    q.PendingValue = 0x1111;
    q.WritePending = q.LockCommandPending = true;
    s.rig.engine->Adr0LbClick(1);
    QVERIFY(!q.WritePending && !q.LockCommandPending);
    const std::size_t start = s.rig.wire.size();
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{});
}

// Opening a key list holds the security box, but a parameter write queued
// at that moment is still a parameter write: its echo is compared and told
// to the editing, and the device is not identified again as after a key.
void TestSecurity::parameterWriteWhileAKeyListIsOpen_data() {
    QTest::addColumn<bool>("closedBeforeTheWriteLeaves");
    QTest::newRow("list open until the echo") << false;
    QTest::newRow("list closed while the write waits") << true;
}

void TestSecurity::parameterWriteWhileAKeyListIsOpen() {
    QFETCH(bool, closedBeforeTheWriteLeaves);
    SecurityRig s;
    s.connect();
    EngineRequests& q = s.rig.engine->requests();
    const std::size_t start = s.rig.wire.size();
    q.PendingRegister = 0x4701;
    q.PendingValue = 500;
    q.WritePending = true;
    s.security.Pass3DropDown();
    if (closedBeforeTheWriteLeaves)
        s.security.Pass1CloseUp(1, 1);
    s.run(3000);
    QCOMPARE(s.writes(start), std::vector<std::string>{"01 06 4701 01F4"});
    QCOMPARE(s.rig.view.count("write written"), 1);
    const std::vector<std::string> next = s.after(0x4701, start);
    QVERIFY(std::find(next.begin(), next.end(), "01 67 0012 0003") == next.end());
    QCOMPARE(q.LockCommandPending, !closedBeforeTheWriteLeaves);
    s.security.Pass1CloseUp(1, 1);
    QVERIFY(!q.LockCommandPending);
    QCOMPARE(s.dialogs, 0);
    QVERIFY(s.notices.isEmpty());
}

void TestSecurity::hiddenModeEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another slot selected") << "select";
    QTest::newRow("the selected slot's address changed") << "address";
    QTest::newRow("the selected device disconnected") << "disconnect";
    QTest::newRow("the selected device lost") << "lost";
    QTest::newRow("the monitor shown again") << "show";
}

// Hidden mode reads and shows the factory adjustments after every
// read-back, until one of these ends it and hides them.
void TestSecurity::hiddenModeEnds() {
    QFETCH(QString, how);
    SecurityRig s;
    s.rig.device('B', 2);
    ParameterPanel panel(s.rig.engine->model(), s.view);
    s.rig.engine->setPanelHooks(&panel);
    s.rig.setAddresses({1, 2, 1, 1});
    s.rig.engine->RunBt0Click(0);
    s.rig.engine->RunBt0Click(1);
    s.run(4000);
    EngineRequests& q = s.rig.engine->requests();
    for (const char* factory : {"RTDOfs", "mVGain"})
        s.view.visible[factory] = false;      // as the form starts
    q.HiddenMode = q.ParameterRefresh = true; // "XQT" entered
    QVERIFY(s.rig.clock.advanceUntil([&] { return s.view.seen("RTDOfs"); }, 10000));
    QVERIFY(s.view.seen("mVGain"));
    QVERIFY(q.AdjustControlsShown);

    if (how == "select") {
        s.rig.engine->Adr0LbClick(1);
    } else if (how == "address") {
        s.rig.engine->ComAddr0Change(0, {2, 2, 1, 1});
    } else if (how == "disconnect") {
        s.rig.engine->RunBt0Click(0);
    } else if (how == "lost") {
        s.device.faults().push_back({sim::FaultKind::Silence, 1, 0});
        QVERIFY(s.rig.clock.advanceUntil(
            [&] { return !s.rig.engine->model().deviceSlots[0].connected; }, 30000));
    } else {
        s.rig.engine->FormShow();
    }
    QVERIFY(!q.HiddenMode);
    QVERIFY(!s.view.seen("RTDOfs"));
    QVERIFY(!q.AdjustControlsShown);
    const std::size_t from = s.rig.wire.size();
    q.ParameterRefresh = true;
    s.run(5000);
    for (const Req& r : s.rig.reqs(from))
        QVERIFY2(r.reg != 0x4730 && r.reg != 0x4737, Describe(r).c_str());
    s.rig.engine->setPanelHooks(nullptr);
}

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"

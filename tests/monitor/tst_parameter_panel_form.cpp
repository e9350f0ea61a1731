// The ParaPL form offscreen: named controls, places shared by several
// controls, the controls that stay usable over disabled boxes, and the
// forwarding of Enter, list close-ups and the factory buttons.
#include "parameter_fakes.h"

#include "core/texts.h"
#include "monitor/widgets/parameter_panel_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace zu;
using namespace zu::test;

namespace {

// Passes the size explicitly because a string_view need not be NUL-terminated.
QString qs(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// The form inside a plain window, as the monitor holds it.
bool showIn(QWidget& top, ParameterPanelForm& form, QSize size) {
    // The form is placed at the window's origin and sized like it. A false result, meaning the
    // window was never exposed, is left to the caller's QVERIFY.
    top.resize(size);
    form.setGeometry(QRect(QPoint(0, 0), size));
    top.show();
    return QTest::qWaitForWindowExposed(&top);
}

// A device read back into a real form.
struct FormFixture {
    // Declaration order matters. model and form exist before panel, and host before editing. form
    // is allocated with new and parented to top, so top deletes it, and the reference stays valid
    // for the fixture's life.
    MonitorModel model;
    QWidget top;
    ParameterPanelForm& form = *new ParameterPanelForm(&top);
    ParameterPanel panel{model, form};
    FakeEditingHost host;
    ParameterEditing editing{model, host};
    std::map<int, std::uint16_t> regs;

    // Without this link, Enter, list close-ups and the factory buttons in the form would reach no
    // ParameterEditing.
    FormFixture() { form.setEditing(&editing); }
    bool show(QSize size = QSize(1200, 360)) { return showIn(top, form, size); }
    DeviceSlot& slot() { return model.deviceSlots[0]; }
    // The firmware word is set before SelectSlot0. layoutAtWindowSizes expects it back as "F/W
    // Version 3.12".
    void select(char family, int level = 8) {
        slot().FirmwareVersion = 0x0312;
        SelectSlot0(model, panel, family, 1, level);
    }
    // Feeds the registers in regs to the panel as the reply of the given request kind.
    void reply(int kind) { ReplyFromRegisters(panel, slot(), regs, kind); }
    // Kinds 10 to 14 make up the normal read-back. With adjust, kind 20 follows, and kind 21
    // follows for every family but A.
    void readBack(bool adjust = false) {
        for (int kind = 10; kind <= 14; ++kind)
            reply(kind);
        if (adjust) {
            reply(20);
            if (slot().Family != 'A')
                reply(21);
        }
    }
    // Searches the form's whole subtree. Without a type argument it returns a plain QWidget.
    template <class W = QWidget> W* w(const char* name) {
        return form.findChild<W*>(QString::fromLatin1(name));
    }
    // isVisibleTo(&form) ignores whether the top window itself is shown. A missing control counts
    // as not shown.
    bool shown(const char* name) {
        QWidget* x = w(name);
        return x && x->isVisibleTo(&form);
    }
};

// Plausible settings of a device of each family, for a filled panel.
void fill(FormFixture& f, char family) {
    // Register 0x4701 holds 1500 here and 2355 for B and C. layoutAtWindowSizes reads these back
    // in SV as "150.0" and "235.5", one decimal place.
    if (family == 'A') {
        f.regs = {{0x4701, 1500}, {0x4702, 50},  {0x4703, 0xFFCE}, {0x4706, 4000}, {0x4707, 0},
                  {0x4708, 47},   {0x4709, 240}, {0x470A, 60},     {0x470B, 10},   {0x470C, 100},
                  {0x4710, 1},    {0x4712, 20},  {0x4714, 0xFFFB}, {0x4715, 2},    {0x4716, 3},
                  {0x4717, 1},    {0x4718, 0},   {0x4719, 1},      {0x471A, 1},    {0x4731, 0}};
    } else {
        // 0x470C is 47 for B and C, which blankedLists expects in Pb as "4.7".
        f.regs = {{0x4701, 2355}, {0x4704, 12000}, {0x4705, 0xF830}, {0x4706, 40},  {0x4707, 40},
                  {0x4708, 30},   {0x4709, 30},    {0x470A, 50},     {0x470B, 50},  {0x470C, 47},
                  {0x470D, 260},  {0x470E, 41},    {0x4711, 100},    {0x4712, 5},   {0x4713, 10},
                  {0x4714, 10},   {0x4715, 100},   {0x4718, 0},      {0x4719, 0},   {0x471A, 2},
                  {0x471B, 20},   {0x471C, 20},    {0x471F, 1},      {0x4720, 1},   {0x4721, 2},
                  {0x4722, 3},    {0x4723, 1},     {0x4724, 1},      {0x4725, 1},   {0x4726, 1},
                  {0x4730, 1},    {0x4732, 3},     {0x4737, 2},      {0x4738, 1000}};
        if (family == 'C') {
            f.regs[0x471A] = 0; // output 1 heats, output 2 cools
            f.regs[0x471F] = 1;
        }
    }
    // Set after the registers so every filled fixture starts from the same AtSeen value.
    f.slot().AtSeen = 0;
}

// Visible controls of a box must not cover one another and must lie inside it.
void checkNoOverlaps(QWidget* box) {
    QList<QWidget*> kids;
    for (QObject* o : box->children())
        if (auto* k = qobject_cast<QWidget*>(o);
            k && k->isVisibleTo(box) && !k->objectName().isEmpty())
            kids << k;
    for (QWidget* k : kids) {
        QVERIFY2(box->rect().contains(k->geometry()),
                 qPrintable(box->objectName() + "/" + k->objectName()));
        QVERIFY2(k->width() >= k->minimumSizeHint().width() - 1, qPrintable(k->objectName()));
    }
    // Every pair is compared once, and any intersection fails with both names.
    for (int i = 0; i < kids.size(); ++i)
        for (int j = i + 1; j < kids.size(); ++j)
            QVERIFY2(!kids[i]->geometry().intersects(kids[j]->geometry()),
                     qPrintable(kids[i]->objectName() + " / " + kids[j]->objectName()));
}

} // namespace

class TestParameterPanelForm : public QObject {
    Q_OBJECT
  private slots:
    void namedControlsWithTheirCaptions();
    void listsHoldTheCodeTables();
    void editBoxesTakeFiveCharacters();
    void sharedPlacesShowOne_data();
    void sharedPlacesShowOne();
    void controlsOverDisabledBoxesStayUsable();
    void enterInAnEditWrites();
    void listCloseUpWrites();
    void wheelDoesNotChangeAList();
    void factoryButtons();
    void blankedLists();
    void layoutAtWindowSizes_data();
    void layoutAtWindowSizes();
};

// Every PanelControl must exist by name. Group boxes, buttons and the FWVersion label have to show
// the control's caption.
void TestParameterPanelForm::namedControlsWithTheirCaptions() {
    ParameterPanelForm form;
    QCOMPARE(form.objectName(), QStringLiteral("ParaPL"));
    for (const PanelControl& c : PanelControls()) {
        QWidget* w = form.findChild<QWidget*>(qs(c.name));
        QVERIFY2(w, std::string(c.name).c_str());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            QCOMPARE(box->title(), qs(c.caption));
        if (auto* bt = qobject_cast<QPushButton*>(w))
            QCOMPARE(bt->text(), qs(c.caption));
        if (c.name == "FWVersion")
            QCOMPARE(qobject_cast<QLabel*>(w)->text(), qs(c.caption));
        // Controls without a label entry skip the label checks.
        if (c.label.empty())
            continue;
        auto* label = form.findChild<QLabel*>(qs(c.label));
        QVERIFY2(label, std::string(c.label).c_str());
        // shared labels carry the caption of the control designed in front
        if (c.name != "Out1Sel" && c.name != "Out2Sel")
            QCOMPARE(label->text(), qs(c.caption));
    }
    for (const char* n : {"ProgressBar", "ProgressLb", "SecurityPL"})
        QVERIFY(form.findChild<QWidget*>(n));
    // These three texts are compared literally, including their spelling and trailing spaces.
    QCOMPARE(form.findChild<QLabel*>("Hyst2Lb")->text(), QStringLiteral("Hysterisis 2"));
    QCOMPARE(form.findChild<QLabel*>("CurrHiLb")->text(), QStringLiteral("Tune Out High "));
    QCOMPARE(form.findChild<QPushButton*>("ClearBt2")->text(),
             QStringLiteral("Clear PV Adjust Value "));
    // group boxes start disabled, as designed, except the control box
    for (const char* b : {"TempBox", "PIDBox", "OnOffBox", "ManuBox", "AlmBox", "AdjustBox"})
        QVERIFY(!form.findChild<QWidget*>(b)->isEnabled());
    QVERIFY(form.findChild<QWidget*>("CtrlBox")->isEnabled());
    // These are the lists' starting items, before any read-back.
    QCOMPARE(form.findChild<QComboBox*>("Unit")->currentText(), QStringLiteral("C"));
    QCOMPARE(form.findChild<QComboBox*>("Pointer")->currentText(), QStringLiteral("1"));
}

// Each list's items must match its code table entry for entry and in order.
void TestParameterPanelForm::listsHoldTheCodeTables() {
    ParameterPanelForm form;
    const std::pair<const char*, const regmap::CodeTable*> lists[] = {
        {"CtrlSet", &regmap::CtrlSet},
        {"RunStop", &regmap::RunStop},
        {"HeatCool", &regmap::HeatCool},
        {"Out1Sel", &regmap::Out1Sel},
        {"Out2Sel", &regmap::Out2Sel},
        {"ComWrite", &regmap::ComWrite},
        {"LockStatus", &regmap::LockStatus},
        {"AT", &regmap::AT},
        {"InputA", &regmap::InputA},
        {"InputB", &regmap::InputB},
        {"Unit", &regmap::Unit},
        {"ProgDisp", &regmap::ProgDisp},
        {"Pointer", &regmap::Pointer},
        {"ALM1Mode", &regmap::AlarmModes},
        {"ALM2Mode", &regmap::AlarmModes},
        {"ALM3Mode", &regmap::AlarmModes},
        {"SALMode", &regmap::SALMode},
        {"OutputType1", &regmap::OutputType1},
        {"OutputType2", &regmap::OutputType2}};
    // Equal counts make sure this table covers as many lists as ParameterEditing knows.
    QCOMPARE(int(std::size(lists)), int(ParameterEditing::Lists().size()));
    for (const auto& [name, table] : lists) {
        auto* combo = form.findChild<QComboBox*>(name);
        QVERIFY2(combo, name);
        QCOMPARE(combo->count(), table->size());
        for (int i = 0; i < combo->count(); ++i)
            QCOMPARE(combo->itemText(i), qs(table->items[std::size_t(i)]));
    }
}

// Every edit box that ParameterEditing names must limit typing to 5 characters.
void TestParameterPanelForm::editBoxesTakeFiveCharacters() {
    FormFixture f;
    for (std::string_view name : ParameterEditing::EditBoxes()) {
        auto* e = f.form.findChild<QLineEdit*>(qs(name));
        QVERIFY2(e, std::string(name).c_str());
        QCOMPARE(e->maxLength(), 5);
    }
    // TempBox is enabled so that RangeLo takes the typed keys below.
    f.form.setControlEnabled("TempBox", true);
    auto* lo = f.w<QLineEdit>("RangeLo");
    // a shown value is never cut
    f.form.setEditText("RangeLo", QStringLiteral("- 199.9"));
    QCOMPARE(lo->text(), QStringLiteral("- 199.9"));
    // typing is limited to five characters once the box is cleared
    lo->selectAll();
    QTest::keyClick(lo, Qt::Key_Backspace);
    // Seven keys are typed, and only the first five stay.
    QTest::keyClicks(lo, QStringLiteral("1234567"));
    QCOMPARE(lo->text(), QStringLiteral("12345"));
}

// Each row applies its steps in order. group lists the controls that share one place, and seen
// lists those that must be visible afterwards.
void TestParameterPanelForm::sharedPlacesShowOne_data() {
    QTest::addColumn<QString>("steps"); // front:<name> | hide:<name> | prog:<mode> | noprog
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("seen");
    QTest::newRow("boxes at start") << ""
                                    << "PIDBox OnOffBox ManuBox"
                                    << "PIDBox";
    QTest::newRow("ON-OFF") << "front:OnOffBox"
                            << "PIDBox OnOffBox ManuBox"
                            << "OnOffBox";
    QTest::newRow("Manual then PID") << "front:ManuBox front:PIDBox"
                                     << "PIDBox OnOffBox ManuBox"
                                     << "PIDBox";
    QTest::newRow("heat/cool at start") << ""
                                        << "HeatCool Out1Sel"
                                        << "HeatCool";
    QTest::newRow("family C output 1") << "hide:HeatCool"
                                       << "HeatCool Out1Sel"
                                       << "Out1Sel";
    QTest::newRow("family C output 2") << "hide:ComWrite"
                                       << "ComWrite Out2Sel"
                                       << "Out2Sel";
    QTest::newRow("com write at start") << ""
                                        << "ComWrite Out2Sel"
                                        << "ComWrite";
    QTest::newRow("integral offset") << ""
                                     << "IOffset IOffsetLb PDOffset PDOffsetLb"
                                     << "IOffset IOffsetLb";
    QTest::newRow("PD offset") << "front:PDOffsetLb front:PDOffset"
                               << "IOffset IOffsetLb PDOffset PDOffsetLb"
                               << "PDOffset PDOffsetLb";
    QTest::newRow("program display") << "prog:2"
                                     << "SV ProgDisp"
                                     << "ProgDisp";
    QTest::newRow("program ended") << "prog:1 noprog"
                                   << "SV ProgDisp"
                                   << "SV";
    QTest::newRow("family A input") << "front:InputA"
                                    << "InputA InputB"
                                    << "InputA";
    QTest::newRow("family B input") << "front:InputA front:InputB"
                                    << "InputA InputB"
                                    << "InputB";
}

// The form is shown first so that isVisible() reflects the steps taken.
void TestParameterPanelForm::sharedPlacesShowOne() {
    QFETCH(QString, steps);
    QFETCH(QString, group);
    QFETCH(QString, seen);
    QWidget top;
    auto& form = *new ParameterPanelForm(&top);
    QVERIFY(showIn(top, form, QSize(1200, 360)));
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        // Takes the text after the first colon. A step without one, such as "noprog", gives an
        // empty argument.
        const QString arg = step.section(':', 1);
        if (step.startsWith("front:"))
            form.bringToFront(arg.toStdString());
        else if (step.startsWith("hide:"))
            form.setControlVisible(arg.toStdString(), false);
        else if (step.startsWith("prog:"))
            form.showProgramDisplay(true, arg.toInt());
        else if (step == "noprog")
            form.showProgramDisplay(false, 0);
    }
    // A control of group missing from this list must end up hidden.
    const QStringList expected = seen.split(' ');
    for (const QString& name : group.split(' ')) {
        QWidget* w = form.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->isVisible(), expected.contains(name));
    }
    // Only mode 2 is checked for its shown item, "Time Left".
    if (steps.startsWith("prog:2"))
        QCOMPARE(form.findChild<QComboBox*>("ProgDisp")->currentText(),
                 QStringLiteral("Time Left"));
    // The SV edit must be hidden exactly when the program display takes its place.
    QCOMPARE(form.svEditVisible(), !seen.contains("ProgDisp"));
}

// SV, AT and ComWrite are children of the form itself, not of the boxes they sit over. Disabling
// the boxes therefore leaves them usable.
void TestParameterPanelForm::controlsOverDisabledBoxesStayUsable() {
    QWidget top;
    auto& form = *new ParameterPanelForm(&top);
    QVERIFY(showIn(top, form, QSize(1200, 360)));
    for (const char* b : {"CtrlBox", "TempBox"})
        form.setControlEnabled(b, false);
    const std::pair<const char*, const char*> over[] = {
        {"SV", "TempBox"}, {"AT", "CtrlBox"}, {"ComWrite", "CtrlBox"}};
    for (const auto& [name, boxName] : over) {
        QWidget* w = form.findChild<QWidget*>(name);
        QWidget* box = form.findChild<QWidget*>(boxName);
        QVERIFY(w->isEnabled());
        QVERIFY(w->isVisible());
        QCOMPARE(w->parentWidget(), static_cast<QWidget*>(&form));
        // it covers its place inside the box
        QVERIFY2(box->geometry().contains(w->geometry()), name);
        QVERIFY(w->width() > 30 && w->height() > 10);
    }
    // the com-write list sits in the row of its label
    QWidget* label = form.findChild<QWidget*>("ComWLb");
    // The label's vertical middle is mapped into the form's coordinates. The list's centre must
    // lie within 5 pixels of it.
    const int labelY = label->mapTo(&form, QPoint(0, label->height() / 2)).y();
    QVERIFY(qAbs(form.findChild<QWidget*>("ComWrite")->geometry().center().y() - labelY) < 6);
    // RangeHi, by contrast, does follow its disabled box.
    QVERIFY(!form.findChild<QWidget*>("RangeHi")->isEnabled());
}

// Family B is filled and read back so that SV and Ti hold values before editing.
void TestParameterPanelForm::enterInAnEditWrites() {
    FormFixture f;
    f.select('B');
    fill(f, 'B');
    f.readBack();
    QVERIFY(f.show());
    auto* sv = f.w<QLineEdit>("SV");
    sv->clear();
    QTest::keyClicks(sv, QStringLiteral("12.5"));
    QVERIFY(!f.model.req.WritePending); // typing alone writes nothing
    // "12.5" is written as 125 to 0x4701, scaled by one decimal place.
    QTest::keyClick(sv, Qt::Key_Return);
    QVERIFY(f.model.req.WritePending);
    QCOMPARE(int(f.model.req.PendingRegister), 0x4701);
    QCOMPARE(int(f.model.req.PendingValue), 125);

    auto* ti = f.w<QLineEdit>("Ti");
    ti->clear();
    QTest::keyClicks(ti, QStringLiteral("-5"));
    // "-5" goes out as the 16-bit two's-complement word 0xFFFB to 0x470D. The host is also given a
    // notice that contains "replaces".
    QTest::keyClick(ti, Qt::Key_Enter); // the keypad's Enter as well
    QCOMPARE(int(f.model.req.PendingRegister), 0x470D);
    QCOMPARE(int(f.model.req.PendingValue), 0xFFFB);
    QVERIFY(f.host.lastNotice().contains("replaces"));
}

// Three ways of closing a list each queue exactly one write. f.model.req is reset between them so
// each check sees only its own write.
void TestParameterPanelForm::listCloseUpWrites() {
    FormFixture f;
    f.select('B');
    QVERIFY(f.show());

    // a keyboard change of the closed list
    auto* ctrl = f.w<QComboBox>("CtrlSet");
    ctrl->setFocus();
    // Key_Down on the closed CtrlSet moves to the next item and writes 1 to 0x4719.
    QTest::keyClick(ctrl, Qt::Key_Down);
    QVERIFY(f.model.req.WritePending);
    QCOMPARE(int(f.model.req.PendingRegister), 0x4719);
    QCOMPARE(int(f.model.req.PendingValue), 1);

    // choosing in the open list
    f.model.req = {};
    auto* lock = f.w<QComboBox>("LockStatus");
    lock->showPopup();
    QTRY_VERIFY(lock->view()->isVisible());
    // Row 2 of LockStatus writes the value 11, so the value sent is not the row index.
    lock->view()->setCurrentIndex(lock->model()->index(2, 0));
    QTest::keyClick(lock->view(), Qt::Key_Return);
    QTRY_VERIFY(f.model.req.WritePending);
    QCOMPARE(int(f.model.req.PendingRegister), 0x471E);
    QCOMPARE(int(f.model.req.PendingValue), 11);

    // closing without a change still sends the item shown
    f.model.req = {};
    auto* unit = f.w<QComboBox>("Unit");
    // The item is set from code first. Escaping the open list then still sends that item, 2, to
    // 0x4724.
    unit->setCurrentIndex(2);
    unit->showPopup();
    QTRY_VERIFY(unit->view()->isVisible());
    QTest::keyClick(unit->view(), Qt::Key_Escape);
    QTRY_VERIFY(f.model.req.WritePending);
    QCOMPARE(int(f.model.req.PendingRegister), 0x4724);
    QCOMPARE(int(f.model.req.PendingValue), 2);
    // Lets any late notice arrive before they are counted.
    QCoreApplication::processEvents();
    QCOMPARE(f.host.notices.size(), 3); // one write per close-up
}

void TestParameterPanelForm::wheelDoesNotChangeAList() {
    FormFixture f;
    f.select('B');
    QVERIFY(f.show());
    auto* mode = f.w<QComboBox>("ALM1Mode");
    mode->setCurrentIndex(3);
    // An angle delta of -120 is one notch down. The list has to keep item 3 and queue nothing.
    QWheelEvent wheel(QPointF(5, 5), mode->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(mode, &wheel);
    QCOMPARE(mode->currentIndex(), 3);
    QVERIFY(!f.model.req.WritePending);
}

// Family C with the adjust controls shown puts ClearBt1 and mVGain on screen.
void TestParameterPanelForm::factoryButtons() {
    FormFixture f;
    f.select('C');
    fill(f, 'C');
    f.readBack();
    f.panel.ShowAdjustControls(true);
    QVERIFY(f.show());
    QVERIFY(f.shown("ClearBt1") && f.shown("mVGain"));
    // A "no" answer still asks the question but queues nothing.
    f.host.answer = false;
    QTest::mouseClick(f.w<QPushButton>("ClearBt1"), Qt::LeftButton);
    QCOMPARE(f.host.questions.size(), 1);
    QVERIFY(!f.model.req.WritePending);
    f.host.answer = true;
    // A "yes" on ClearBt2 asks ClearFactoryConfirm and queues a write to 0x474F that needs an
    // unlock.
    QTest::mouseClick(f.w<QPushButton>("ClearBt2"), Qt::LeftButton);
    QCOMPARE(f.host.questions.last(), QString::fromLatin1(text::ClearFactoryConfirm));
    QCOMPARE(int(f.model.req.PendingRegister), 0x474F);
    QVERIFY(f.model.req.UnlockPending && f.model.req.WritePending);
}

// Security level code 2 blanks the lists to index -1 with an "N/A" placeholder, and the edit boxes
// to "N/A". LockStatus still shows "Not SV", SV stays enabled and AT is disabled.
void TestParameterPanelForm::blankedLists() {
    FormFixture f;
    f.select('C', 8);
    fill(f, 'C');
    f.readBack();
    f.slot().SecurityLevelCode = 2;
    f.panel.ApplyParameterLayout();
    f.panel.ApplyAccessState();
    auto* mode = f.w<QComboBox>("ALM1Mode");
    QCOMPARE(mode->currentIndex(), -1);
    QCOMPARE(mode->placeholderText(), QStringLiteral("N/A"));
    QCOMPARE(f.w<QLineEdit>("Pb")->text(), QStringLiteral("N/A"));
    QCOMPARE(f.w<QComboBox>("CtrlSet")->currentIndex(), -1);
    QCOMPARE(f.w<QComboBox>("LockStatus")->currentText(), QStringLiteral("Not SV"));
    QVERIFY(f.w("SV")->isEnabled());
    QVERIFY(!f.w("AT")->isEnabled());
    // unlocked again: the read-back shows real items, not the blank text
    f.slot().SecurityLevelCode = 8;
    f.readBack();
    QCOMPARE(mode->currentText(), QStringLiteral("Up-Down Limit"));
    QCOMPARE(f.w<QLineEdit>("Pb")->text(), QStringLiteral("4.7"));
}

// Two sizes times three families times two adjust states give 12 rows, named like "B hidden mode
// 1024x768".
void TestParameterPanelForm::layoutAtWindowSizes_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QSize>("window");
    for (const QSize s : {QSize(1024, 768), QSize(1920, 1080)})
        for (char fam : {'A', 'B', 'C'})
            for (bool adjust : {false, true})
                QTest::addRow("%c%s %dx%d", fam, adjust ? " hidden mode" : "", s.width(),
                              s.height())
                    << fam << adjust << s;
}

// The panel takes the monitor's lower half. Set ZU_PANEL_SHOTS to a folder
// to keep a picture of each case.
void TestParameterPanelForm::layoutAtWindowSizes() {
    // The C family with adjust controls hides SecurityPL before the layout is measured.
    QFETCH(char, family);
    QFETCH(bool, adjust);
    QFETCH(QSize, window);
    FormFixture f;
    f.select(family);
    fill(f, family);
    f.readBack(adjust);
    if (family == 'C' && adjust)
        f.form.setControlVisible("SecurityPL", false);
    // 1024x768 gives 1008x344, and 1920x1080 gives 1904x500. The form's minimum size hint must fit
    // before it is shown.
    const QSize size(window.width() - 16, window.height() / 2 - 40);
    QVERIFY2(f.form.minimumSizeHint().width() <= size.width(),
             qPrintable(QString::number(f.form.minimumSizeHint().width())));
    QVERIFY2(f.form.minimumSizeHint().height() <= size.height(),
             qPrintable(QString::number(f.form.minimumSizeHint().height())));
    QVERIFY(f.show(size));
    QCoreApplication::processEvents();

    // Each visible group box is checked for overlapping children, and then every pair of boxes
    // that share a parent must not meet.
    QList<QGroupBox*> boxes;
    for (QGroupBox* box : f.form.findChildren<QGroupBox*>())
        if (box->isVisible()) {
            checkNoOverlaps(box);
            boxes << box;
        }
    // boxes side by side (a box inside another, as SLevel in SecurityPL, is
    // checked with its own neighbours)
    for (int i = 0; i < boxes.size(); ++i)
        for (int j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(boxes[i]->parentWidget() != boxes[j]->parentWidget() ||
                         !boxes[i]->geometry().intersects(boxes[j]->geometry()),
                     qPrintable(boxes[i]->objectName() + " / " + boxes[j]->objectName()));
    // The alarm and adjust boxes must lie wholly inside the form.
    QVERIFY(f.form.rect().contains(f.w("AlmBox")->geometry()));
    QVERIFY(f.form.rect().contains(f.w("AdjustBox")->geometry()));
    QCOMPARE(f.w<QLineEdit>("SV")->text(),
             family == 'A' ? QStringLiteral("150.0") : QStringLiteral("235.5"));
    QVERIFY(f.w<QLabel>("FWVersion")->text().startsWith("F/W Version 3.12"));

    // Files are named like "panel_B_hidden_1024x768.png".
    const QString dir = qEnvironmentVariable("ZU_PANEL_SHOTS");
    if (!dir.isEmpty())
        QVERIFY(f.form.grab().save(QStringLiteral("%1/panel_%2%3_%4x%5.png")
                                       .arg(dir)
                                       .arg(QChar(family))
                                       .arg(adjust ? "_hidden" : "")
                                       .arg(window.width())
                                       .arg(window.height())));
}

QTEST_MAIN(TestParameterPanelForm)
#include "tst_parameter_panel_form.moc"

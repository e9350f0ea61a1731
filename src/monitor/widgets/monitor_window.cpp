/*
 * Builds and runs the monitor's main window: four slot columns, a front-panel picture with two
 * output gauges, and a parameter panel sharing one grid cell with a trend chart. Below them sit a
 * hidden debug strip and a password box laid over the firmware field. The constructor builds the
 * widgets, then creates MonitorEngine and helpers that take references to them, and hands the
 * helpers to the engine as hooks. From then on the engine drives the view through the slot,
 * front-panel, menu and notice methods, which map slots 0 to 3 onto widgets. Pending status-bar
 * and field-mark clears run on the application clock and are cancelled by id.
 */
#include "monitor/widgets/monitor_window.h"

#include "core/app_state.h"
#include "core/texts.h"
#include "device/panel_controls.h"
#include "monitor/logic/monitor_engine.h"
#include "monitor/logic/parameter_panel.h"
#include "monitor/logic/security.h"
#include "monitor/widgets/front_panel_widget.h"
#include "monitor/widgets/monitor_controls.h"
#include "monitor/widgets/monitor_slot_column.h"
#include "monitor/widgets/parameter_file_menu.h"
#include "monitor/widgets/parameter_panel_form.h"
#include "monitor/widgets/password_dialog.h"
#include "ui/chart_image.h"
#include "ui/comm_log_window.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zu {

namespace {

// Width the reading font and the front panel are scaled from: at a layout width of 1616 the
// reading font of base 10 becomes 1616 * 10 / 808 = 20.
constexpr int DesignWidth = 808;
// Screen size at which the interface scale is 1.0 and the font 8 points.
constexpr int ReferenceWidth = 1024;
constexpr int ReferenceHeight = 768;

// Narrow literals are read as Latin-1, std::string as UTF-8.
QString q(const char* s) {
    return QString::fromLatin1(s);
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Each item gets an object name, so it can be found by name; items that need a loaded device start
// disabled.
QAction* item(QMenu* menu, const char* name, const char* caption, bool enabled = true) {
    QAction* a = menu->addAction(q(caption));
    a->setObjectName(q(name));
    a->setEnabled(enabled);
    return a;
}

// The name goes on the menu and on its title action alike, so a lookup by name finds either.
QMenu* menu(QMenuBar* bar, const char* name, const char* caption) {
    QMenu* m = bar->addMenu(q(caption));
    m->setObjectName(q(name));
    m->menuAction()->setObjectName(q(name));
    return m;
}

// The popup and its title action are switched together, so the menu bar entry never stays live
// over a disabled menu.
void setMenuEnabled(QMenu* m, bool enabled) {
    m->setEnabled(enabled);
    m->menuAction()->setEnabled(enabled);
}

// A sunken, right-aligned counter starting at "0", wide enough for six digits plus 6 pixels of
// frame.
QLabel* counter(const QString& name, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(name);
    l->setMinimumWidth(parent->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 6);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

// Widgets come first, because the engine and helpers created below take references to them, and
// the menu actions must exist before they are connected.
TPMonitor::TPMonitor(AppState& app, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), app_(app), dialogs_(dialogs), Timer1(app.clock()) {
    setObjectName(QStringLiteral("PMonitor"));
    setWindowTitle(q(text::MonitorCaption));
    // The window opens maximised; its width then is the layout width.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen the layout assumes 1024 x 768.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The width is never taken below 640, and is published to the application state so other code
    // sizes against the same width; showEvent publishes it again.
    scaleWidth_ = std::max(avail.width(), 640);
    app_.ScaleWidth = scaleWidth_;
    // Text and fixed sizes grow from 8 points on a 1024 x 768 screen with the
    // screen, as far as its height leaves room for both halves.
    uiScale_ = std::clamp(
        std::min(double(avail.width()) / ReferenceWidth, double(avail.height()) / ReferenceHeight),
        1.0, 1.5);
    QFont f = font();
    // For a 1920 x 1080 area the scale is min(1.875, 1.406) = 1.406, giving 11.25 points; smaller
    // screens clamp to 1.0 (8 points) and very large ones stop at 1.5 (12 points).
    f.setPointSizeF(8 * uiScale_);
    setFont(f);
    // Its timeout is wired to the trend chart further down; enableTimer1 switches it.
    Timer1.setInterval(1000);

    // Fills the action pointers the connect calls below dereference.
    buildMenus();
    // The window can be made smaller than its contents whatever the screen
    // it opened on: what does not fit scrolls, the parameter panel with the
    // rest, so nothing lies beyond the screen's edge.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("MonitorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The client stretches to fill a large viewport and scrolls in a small one.
    scroll->setWidgetResizable(true);
    // The scroll area itself takes no focus, so Tab moves between the controls only.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("MonitorClient"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // The upper half takes the height a large screen has to spare: the front
    // panel grows with it.
    layout->addWidget(buildUpperHalf(), 1);

    // lower half: the parameter panel, or the trend chart in the same place
    auto* lower = new QGridLayout;
    // Created before the helpers, which hold references to it.
    paraPL_ = new ParameterPanelForm(central);
    // Its place is kept while it waits for the first read-back, so the front
    // panel does not shrink when it appears.
    QSizePolicy keepPlace = paraPL_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    paraPL_->setSizePolicy(keepPlace);
    // Panel and chart share cell (0, 0); showTrendView and showSettingView show one and hide the
    // other.
    lower->addWidget(paraPL_, 0, 0, Qt::AlignTop);
    DrawIme = new ChartImage(central);
    DrawIme->setObjectName(QStringLiteral("DrawIme"));
    DrawIme->hide();
    // The chart stands in the panel's place, which the hidden panel keeps,
    // at the size of its frame: stretched, it would show a black band beside it.
    const TrendGeometry chart = TrendGeometry::ForWidth(scaleWidth_);
    // The same width goes to trend_->SetGeometry below, so the chart draws to the size of this
    // frame.
    DrawIme->setFixedSize(chart.backWidth, chart.backHeight);
    lower->addWidget(DrawIme, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // Stretch 0 keeps the lower half at its own height, leaving spare height to the upper half.
    layout->addLayout(lower, 0);
    layout->addWidget(buildDebugStrip());
    scroll->setWidget(central);
    setCentralWidget(scroll);
    statusBar()->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->setSizeGripEnabled(false);

    // The engine is given this window as its view; the hooks set on it below are cleared again in
    // the destructor.
    engine_ = std::make_unique<MonitorEngine>(app_, *this);
    // These lambdas read engine_ and security_ when called, not now, so security_ may be assigned
    // only further down.
    PanelHost host;
    host.trendViewActive = [this] { return engine_->model().PvRecordView; };
    host.accessCodeEntered = [this] { return accessCodeEntered(); };
    host.enableMenu = [this](MonitorMenu m, bool on) { enableMenu(m, on); };
    host.showSecurityState = [this] { security_->ShowSecurityState(); };
    panel_ = std::make_unique<ParameterPanel>(engine_->model(), *paraPL_, std::move(host));
    editing_ = std::make_unique<ParameterEditing>(engine_->model(), *this);
    // The form keeps raw pointers to the editing and security helpers; the destructor clears them
    // before the helpers are destroyed.
    paraPL_->setEditing(editing_.get());
    engine_->setPanelHooks(panel_.get());
    trend_ = std::make_unique<TrendChart>(engine_->model(), *DrawIme, *this);
    // Given the same width as the chart's fixed size above.
    trend_->SetGeometry(scaleWidth_);
    // The chart widget asks the trend helper to redraw whenever its image must be rebuilt.
    DrawIme->setRebuild([this] { trend_->DrawImePaint(); });
    engine_->setTrendHooks(trend_.get());
    Timer1.onTimeout = [this] { trend_->Timer1Timer(); };
    connect(RECORD1, &QAction::triggered, this, [this] { trend_->RECORD1Click(); });
    connect(SETTING1, &QAction::triggered, this, [this] { trend_->SETTING1Click(); });
    // Until setPasswordDialog supplies a dialog, a request to show it does nothing.
    SecurityHost security;
    security.showPasswordDialog = [this] {
        if (password_)
            password_->showOver(this);
    };
    security.notice = [this](const QString& text) { notice(text); };
    security_ = std::make_unique<MonitorSecurity>(engine_->model(), *paraPL_, std::move(security));
    paraPL_->setSecurity(security_.get());
    engine_->setSecurityHooks(security_.get());
    // The progress label and bar are looked up by object name on the parameter form; findChild
    // gives nullptr where no such child exists.
    fileMenu_ = std::make_unique<ParameterFileMenu>(
        engine_->model(), *this, dialogs_, this, paraPL_->findChild<QLabel*>("ProgressLb"),
        paraPL_->findChild<QProgressBar*>("ProgressBar"));
    // The engine is handed the transfers object owned by fileMenu_, which transfers() also
    // returns.
    engine_->setTransferHooks(&fileMenu_->transfers());
    connect(OPEN1, &QAction::triggered, this, [this] { fileMenu_->OPEN1Click(); });
    connect(SAVE1, &QAction::triggered, this, [this] { fileMenu_->SAVE1Click(); });
    connect(SAVEAS1, &QAction::triggered, this, [this] { fileMenu_->SAVEAS1Click(); });
    connect(COMPARE1, &QAction::triggered, this, [this] { fileMenu_->COMPARE1Click(); });
    connect(UPLOAD1, &QAction::triggered, this, [this] { fileMenu_->UPLOAD1Click(); });
    // Writing the selected parameters and writing all of them share one handler; the flag chooses
    // all.
    connect(DOWNLOAD1, &QAction::triggered, this, [this] { fileMenu_->DOWNLOAD1Click(false); });
    connect(WRITEALL, &QAction::triggered, this, [this] { fileMenu_->DOWNLOAD1Click(true); });
    // Does nothing until a ramp-soak window is set; raise and activate bring an open one to the
    // front.
    connect(RampSoakprogram1, &QAction::triggered, this, [this] {
        if (!rampSoak_)
            return;
        rampSoak_->show();
        rampSoak_->raise();
        rampSoak_->activateWindow();
    });
    // Needs paraPL_, since the box is placed over the form's FWVersion control.
    buildPasswordBox();

    // Ctrl+1..Ctrl+4 select a slot, as a click on its address label does.
    for (int i = 0; i < 4; ++i) {
        // Qt::Key_1 + i gives the keys 1 to 4, since their key codes are consecutive; the
        // shortcuts are named SelectSlot0 to SelectSlot3.
        auto* select = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        select->setObjectName(QStringLiteral("SelectSlot%1").arg(i));
        connect(select, &QShortcut::activated, this, [this, i] { engine_->Adr0LbClick(i); });
    }
    // A window shortcut, so it works even while the VIEW menu is disabled.
    auto* log = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    log->setObjectName(QStringLiteral("ShowCommLog"));
    connect(log, &QShortcut::activated, this, [this] { showCommLog(); });

    // as designed; every showing resets the slots and the front panel
    enableMenu(MonitorMenu::FILE1, false);
    enableMenu(MonitorMenu::PARAMETER1, false);
    enableMenu(MonitorMenu::VIEW1, false);

    // centred on its screen, and as large as maximised where no window
    // manager maximises it
    setGeometry(avail);
    setWindowState(Qt::WindowMaximized);
}

// Forwards to the transfers object owned by fileMenu_, valid once the constructor has run.
ParameterTransfers& TPMonitor::transfers() {
    return fileMenu_->transfers();
}

// Pending clock callbacks capture this, so they are cancelled first. Then every raw pointer that
// the form, the chart and the engine hold into the helpers and this window is cleared, before the
// members owning the helpers are destroyed.
TPMonitor::~TPMonitor() {
    app_.clock().cancel(noticeClear_);
    for (const auto& [name, id] : markClears_)
        app_.clock().cancel(id);
    paraPL_->setEditing(nullptr);
    paraPL_->setSecurity(nullptr);
    DrawIme->setRebuild(nullptr);
    // Also detaches the dialog's onClose, so it no longer calls into security_.
    setPasswordDialog(nullptr);
    engine_->setPanelHooks(nullptr);
    engine_->setTransferHooks(nullptr);
    engine_->setTrendHooks(nullptr);
    engine_->setSecurityHooks(nullptr);
}

// The old dialog's callback is dropped first, so only the current dialog reports its text to
// security_; nullptr just detaches.
void TPMonitor::setPasswordDialog(TZUCPassword* dialog) {
    if (password_)
        password_->onClose = nullptr;
    password_ = dialog;
    if (password_)
        password_->onClose = [this](const QString& text) { security_->PasswordClosed(text); };
}

void TPMonitor::setCommLogWindow(CommLogWindow* window) {
    commLog_ = window;
    // The menu item is live only while a log window is set; Ctrl+L reaches showCommLog regardless,
    // which then does nothing.
    COMLOG1->setEnabled(window != nullptr);
}

void TPMonitor::showCommLog() {
    if (commLog_)
        commLog_->showOnTop();
}

// ------------------------------------------------------------------ building

void TPMonitor::buildMenus() {
    QMenuBar* bar = menuBar();
    FILE1 = menu(bar, "FILE1", text::MenuFile);
    OPEN1 = item(FILE1, "OPEN1", text::MenuOpen);
    // SAVE, SAVE AS and COMPARE start disabled; enableMenu turns COMPARE on and off with SAVE AS.
    SAVE1 = item(FILE1, "SAVE1", text::MenuSave, false);
    SAVEAS1 = item(FILE1, "SAVEAS1", text::MenuSaveAs, false);
    COMPARE1 = item(FILE1, "COMPARE1", text::MenuCompare, false);

    QMenu* device2 = menu(bar, "Device2", text::MenuDevice);
    // Captions read DevicePrefix followed by 1 to 4; showSlotConnected rebuilds them the same way.
    // Each item runs the same handler as its column's connect button.
    const char* names[4] = {"Device01", "Device11", "Device21", "Device31"};
    for (int i = 0; i < 4; ++i) {
        const QString caption = q(text::DevicePrefix) + QString::number(i + 1);
        deviceItems_[i] = device2->addAction(caption);
        deviceItems_[i]->setObjectName(q(names[i]));
        connect(deviceItems_[i], &QAction::triggered, this, [this, i] { engine_->RunBt0Click(i); });
    }

    PARAMETER1 = menu(bar, "PARAMETER1", text::MenuParameters);
    UPLOAD1 = item(PARAMETER1, "UPLOAD1", text::MenuUpload, false);
    DOWNLOAD1 = item(PARAMETER1, "DOWNLOAD1", text::MenuWriteSelected, false);
    WRITEALL = item(PARAMETER1, "WRITEALL", text::MenuWriteAll, false);
    WRITEALL->setStatusTip(q(text::BroadcastHint));
    WRITEALL->setToolTip(q(text::BroadcastHint));
    // Lets WRITEALL's broadcast tooltip show inside the menu.
    PARAMETER1->setToolTipsVisible(true);
    RampSoakprogram1 = item(PARAMETER1, "RampSoakprogram1", text::MenuRampSoak, false);

    VIEW1 = menu(bar, "VIEW1", text::MenuView);
    auto* views = new QActionGroup(VIEW1);
    // At most one of SETTING and PV RECORD is checked, and neither need be.
    views->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    SETTING1 = item(VIEW1, "SETTING1", text::MenuSetting);
    RECORD1 = item(VIEW1, "RECORD1", text::MenuPvRecord);
    for (QAction* a : {SETTING1, RECORD1}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    VIEW1->addSeparator();
    // Its Ctrl+L is a shortcut of the window, which works while VIEW is disabled.
    COMLOG1 = item(VIEW1, "COMLOG1", "COMMUNICATION LOG\tCtrl+L", false);
    connect(COMLOG1, &QAction::triggered, this, [this] { showCommLog(); });

    // OK asks the engine to close; Cancel has no handler, so choosing it only closes the menu.
    QMenu* close1 = menu(bar, "Close1", text::MenuExit);
    QAction* close2 = item(close1, "Close2", text::MenuOk);
    connect(close2, &QAction::triggered, this, [this] { engine_->Close2Click(); });
    item(close1, "Cancel1", text::CancelUpper);
}

QWidget* TPMonitor::buildUpperHalf() {
    auto* upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("SlotArea"));
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(0, 0, 0, 0);
    // Spacing grows with the scale but never falls below 4 pixels.
    row->setSpacing(std::max(4, int(4 * uiScale_)));
    for (int i = 0; i < 4; ++i) {
        auto* c = new SlotColumn(i, uiScale_, upper);
        // the size the status display gives a reading (base 10)
        c->setReadingFontSize(scaleWidth_ * 10 / DesignWidth);
        columns_[i] = c;
        row->addWidget(c, 1);
        connect(c->connectButton(), &QPushButton::clicked, this,
                [this, i] { engine_->RunBt0Click(i); });
        connect(c->addressLabel(), &ClickLabel::clicked, this,
                [this, i] { engine_->Adr0LbClick(i); });
        // The address counts once it is entered, not at every digit typed.
        c->addressPicker()->setKeyboardTracking(false);
        // Every change passes all four current addresses, read back from the pickers by
        // addresses().
        connect(c->addressPicker(), &QSpinBox::valueChanged, this,
                [this, i] { engine_->ComAddr0Change(i, addresses()); });
    }

    // The four columns share the width evenly, whatever each one shows.
    int columnWidth = 0;
    // The widest column's minimum becomes every column's minimum. The Ignored horizontal policy
    // makes the layout disregard each column's own hint, so the equal stretches split the width
    // evenly.
    for (SlotColumn* c : columns_)
        columnWidth = std::max(columnWidth, c->minimumSizeHint().width());
    for (SlotColumn* c : columns_) {
        c->setMinimumWidth(columnWidth);
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Scaled by the layout width against DesignWidth, at stretch 0, so the columns take any width
    // it leaves.
    ZUA1 = new FrontPanel(scaleWidth_, DesignWidth, upper);
    ZUA1->setMinimumSize(int(FrontPanel::DesignWidth * uiScale_),
                         int(FrontPanel::DesignHeight * uiScale_));
    row->addWidget(ZUA1, 0);

    // the selected controller's outputs beside its picture
    auto* outputs = new QVBoxLayout;
    // Index 0 of each array is output 1, index 1 output 2.
    const char* labels[2] = {"O1Lb", "O2Lb"};
    const char* gauges[2] = {"Out1Qty", "Out2Qty"};
    const char* captions[2] = {text::Out1, text::Out2};
    // Pointers to the members, so the loop below fills O1Lb, O2Lb, Out1Qty and Out2Qty. Gauge
    // positions are counted out of 1000.
    QLabel** lb[2] = {&O1Lb, &O2Lb};
    Gauge** g[2] = {&Out1Qty, &Out2Qty};
    for (int i = 0; i < 2; ++i) {
        *lb[i] = new QLabel(q(captions[i]), upper);
        (*lb[i])->setObjectName(q(labels[i]));
        *g[i] = new Gauge(upper);
        (*g[i])->setObjectName(q(gauges[i]));
        (*g[i])->setMaxValue(1000);
        (*g[i])->setBackColor(Qt::white);
        (*g[i])->setMinimumSize(int(70 * uiScale_), int(18 * uiScale_));
        // Their place is kept while hidden, so the columns do not jump when
        // the selected controller's outputs appear.
        for (QWidget* w : {static_cast<QWidget*>(*lb[i]), static_cast<QWidget*>(*g[i])}) {
            // Label and gauge keep their place while hidden.
            QSizePolicy keep = w->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            w->setSizePolicy(keep);
        }
        outputs->addWidget(*lb[i]);
        outputs->addWidget(*g[i]);
    }
    // Pushes both outputs to the top of the row.
    outputs->addStretch(1);
    row->addLayout(outputs);
    return upper;
}

// The whole strip stays hidden until the probe code is typed into the password box.
QWidget* TPMonitor::buildDebugStrip() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);

    auto* debug = new QFrame(strip);
    DebugPL = debug;
    debug->setObjectName(QStringLiteral("DebugPL"));
    debug->setFrameShape(QFrame::StyledPanel);
    auto* d = new QHBoxLayout(debug);
    d->setContentsMargins(4, 2, 4, 2);
    // UV and ColdShow are filled by setDebugValues.
    UV = counter(QStringLiteral("UV"), debug);
    ColdShow = counter(QStringLiteral("ColdShow"), debug);
    d->addWidget(UV);
    d->addWidget(ColdShow);
    d->setSpacing(3);
    // Per slot: a "1:" to "4:" label, its run and error counters, and a clear button.
    for (int i = 0; i < 4; ++i) {
        d->addSpacing(6);
        auto* slot = new QLabel(QString::number(i + 1) + QLatin1Char(':'), debug);
        d->addWidget(slot);
        execCnt_[i] = counter(QStringLiteral("ExecCnt%1").arg(i), debug);
        errCnt_[i] = counter(QStringLiteral("ErrCnt%1").arg(i), debug);
        auto* clear = new QPushButton(q(text::ClearCounts), debug);
        clear->setObjectName(QStringLiteral("ClrBt%1").arg(i));
        clear->setAutoDefault(false);
        // The button neither takes focus nor acts as a default button, so pressing it leaves the
        // keyboard focus where it was.
        clear->setFocusPolicy(Qt::NoFocus);
        clear->setFixedWidth(fontMetrics().horizontalAdvance(clear->text()) + 16);
        // Bound to pressed, so the counts clear on mouse-down.
        connect(clear, &QPushButton::pressed, this, [this, i] { engine_->ClrBt0MouseDown(i); });
        d->addWidget(execCnt_[i]);
        d->addWidget(errCnt_[i]);
        d->addWidget(clear);
    }
    d->addStretch(1);
    row->addWidget(debug, 1);

    ErrMessage = new QLabel(q(text::NoErrorStart), strip);
    ErrMessage->setObjectName(QStringLiteral("ErrMessage"));
    // Wide enough for the checksum error text plus 12 pixels.
    ErrMessage->setMinimumWidth(fontMetrics().horizontalAdvance(q(text::ChecksumError)) + 12);
    ErrMessage->setAlignment(Qt::AlignCenter);
    // Starts teal on white; setErrMessageColour recolours it.
    SetLabelBackground(ErrMessage, qColorOf(Colour::Teal));
    SetLabelTextColour(ErrMessage, Qt::white);
    row->addWidget(ErrMessage);
    DebugPL->hide();
    ErrMessage->hide();
    return strip;
}

// The password box lies on the parameter panel under FWVersion, in its place.
void TPMonitor::buildPasswordBox() {
    // Without an FWVersion control the box sits on the form itself, has no event filter watching
    // for a double-click and is never placed.
    fwVersion_ = paraPL_->control("FWVersion");
    QWidget* host = fwVersion_ ? fwVersion_->parentWidget() : paraPL_;
    passBox_ = new QWidget(host);
    passBox_->setObjectName(QStringLiteral("PassBox"));
    auto* row = new QHBoxLayout(passBox_);
    row->setContentsMargins(2, 0, 2, 0);
    PassLb = new ClickLabel(q(text::PasswordCaption), passBox_);
    PassLb->setObjectName(QStringLiteral("PassLb"));
    PassEdit = new QLineEdit(passBox_);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    row->addWidget(PassLb);
    row->addWidget(PassEdit, 1);
    passBox_->hide();
    // Clicking the caption closes the box; Enter in the field evaluates what was typed.
    connect(PassLb, &ClickLabel::clicked, this, &TPMonitor::PassLbClick);
    connect(PassEdit, &QLineEdit::returnPressed, this, &TPMonitor::PassEditKeyPress);
    if (fwVersion_) {
        // The filter catches the double-click that opens the box and keeps the box over the
        // control as it moves or resizes.
        fwVersion_->installEventFilter(this);
        placePasswordBox();
    }
}

void TPMonitor::placePasswordBox() {
    // Both share a parent, so the control's geometry is already in the box's coordinates.
    if (fwVersion_)
        passBox_->setGeometry(fwVersion_->geometry());
}

// A double-click on FWVersion is consumed and never reaches it; moves and resizes also reach the
// control after the box follows.
bool TPMonitor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == fwVersion_) {
        switch (e->type()) {
        case QEvent::MouseButtonDblClick:
            FWVersionDblClick();
            return true;
        case QEvent::Move:
        case QEvent::Resize:
            placePasswordBox();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ------------------------------------------------------------------ window events

void TPMonitor::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (e->spontaneous())
        return; // restored from the task bar: not a new showing
    // Published again before FormShow, so the engine starts against this window's width.
    app_.ScaleWidth = scaleWidth_;
    engine_->FormShow();
    // hidden mode ends when the monitor starts; the box shows the firmware again
    PassLbClick();
}

void TPMonitor::closeEvent(QCloseEvent* e) {
    // Only a monitor still running is closed, so a close after the engine has already stopped does
    // not close it twice.
    if (engine_->state() != MonitorEngine::State::Closed)
        engine_->FormClose();
    QMainWindow::closeEvent(e);
}

void TPMonitor::closeWindow() {
    // Goes through close(), so closeEvent and its engine check run as for any other close.
    close();
}

// ------------------------------------------------------------------ password box

void TPMonitor::FWVersionDblClick() {
    // Lowered, with the box raised over it below, so the box covers the firmware text.
    if (fwVersion_)
        fwVersion_->lower();
    placePasswordBox();
    passBox_->show();
    passBox_->raise();
    PassEdit->setFocus();
}

// Closes the box and puts the firmware text back on top; showEvent and every entry end here.
void TPMonitor::PassLbClick() {
    passBox_->hide();
    if (fwVersion_)
        fwVersion_->raise();
}

// The field is not cleared here, so accessCodeEntered keeps reporting the code after the box
// closes.
void TPMonitor::PassEditKeyPress() {
    MonitorModel& model = engine_->model();
    const DeviceSlot* selected = model.selected();
    const QString entered = PassEdit->text();
    if (entered == q(text::HiddenModeCode)) {
        // Hidden mode starts only for a selected controller of family 'C' or with writing enabled;
        // for any other, the code just closes the box.
        if (selected && (selected->Family == 'C' || selected->ComWriteEnabled == 1)) {
            model.req.HiddenMode = true;
            model.req.ParameterRefresh = true;
            paraPL_->setControlVisible("SecurityPL", false);
        }
    } else if (entered == q(text::ProbeIn)) {
        showDebugDisplay(true);
    } else if (entered == q(text::ProbeOut)) {
        showDebugDisplay(false);
    } else {
        // Any other text, empty included, leaves hidden mode and hides the adjustment controls; a
        // 'C' controller gets its security box back.
        panel_->ShowAdjustControls(false);
        model.req.HiddenMode = false;
        if (selected && selected->Family == 'C')
            paraPL_->setControlVisible("SecurityPL", true);
    }
    // The box closes whatever was typed.
    PassLbClick();
}

// ------------------------------------------------------------------ slot columns

SlotColumn* TPMonitor::column(int slot) const {
    // Every per-slot setter goes through here, so slots outside 0 to 3 are ignored.
    return slot >= 0 && slot < 4 ? columns_[std::size_t(slot)] : nullptr;
}

std::array<std::uint16_t, 4> TPMonitor::addresses() const {
    std::array<std::uint16_t, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[std::size_t(i)] = std::uint16_t(columns_[std::size_t(i)]->addressPicker()->value());
    return a;
}

void TPMonitor::showSlotConnected(int slot, bool connected) {
    SlotColumn* c = column(slot);
    if (!c)
        return;
    // When connected, the device menu item gains the active suffix; on disconnect it returns to
    // its plain caption.
    QString caption = q(text::DevicePrefix) + QString::number(slot + 1);
    if (connected)
        caption += q(text::ActiveSuffix);
    deviceItems_[std::size_t(slot)]->setText(caption);
    c->showConnected(connected);
}

void TPMonitor::resetSlot(int slot) {
    if (!column(slot))
        return;
    // The caption and the connected look are reset before the column clears its readings.
    showSlotConnected(slot, false);
    column(slot)->reset();
}

void TPMonitor::highlightSelection(int slot, bool on) {
    if (SlotColumn* c = column(slot))
        c->highlight(on);
}

void TPMonitor::colourStatusLamp(int slot, Colour colour) {
    if (SlotColumn* c = column(slot))
        c->colourStatusLamp(qColorOf(colour));
}

void TPMonitor::setSlotPv(int slot, const std::string& text, int fontSize) {
    if (SlotColumn* c = column(slot))
        c->setPv(q(text), fontSize);
}

void TPMonitor::setSlotSv(int slot, const std::string& text) {
    if (SlotColumn* c = column(slot))
        c->setSv(q(text));
}

void TPMonitor::setSlotOutputs(int slot, const OutputsShown& outputs) {
    if (SlotColumn* c = column(slot))
        c->setOutputs(outputs);
}

void TPMonitor::setSlotAlarmLamps(int slot, bool alarm1, bool alarm2, bool alarm3) {
    if (SlotColumn* c = column(slot))
        c->setAlarmLamps(alarm1, alarm2, alarm3);
}

void TPMonitor::setSlotUnit(int slot, const std::string& unit) {
    if (SlotColumn* c = column(slot))
        c->setUnit(q(unit));
}

void TPMonitor::setExecCount(int slot, std::uint32_t count) {
    // The column only checks the range here; the counters live in their own arrays of the same
    // four entries.
    if (column(slot))
        execCnt_[std::size_t(slot)]->setText(QString::number(count));
}

void TPMonitor::setErrCount(int slot, std::uint32_t count) {
    if (column(slot))
        errCnt_[std::size_t(slot)]->setText(QString::number(count));
}

// ------------------------------------------------------------------ front panel

void TPMonitor::resetFrontPanel() {
    ZUA1->reset();
    // The panel keeps its place while hidden, so the front panel does not grow into its space.
    paraPL_->hide();
    DrawIme->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{O1Lb, O2Lb, Out1Qty, Out2Qty})
        w->hide();
}

void TPMonitor::recordLedPositions() {
    ZUA1->recordLedPositions();
}

void TPMonitor::applyFrontPanelLayout(const FrontPanelLayout& layout) {
    ZUA1->applyLayout(layout);
}

void TPMonitor::setPanelLeds(const PanelLeds& leds) {
    ZUA1->setLeds(leds);
}

void TPMonitor::setPanelPv(const std::string& text, int fontSize, bool centred) {
    ZUA1->setPv(q(text), fontSize, centred);
}

void TPMonitor::setPanelSvText(const std::string& text) {
    ZUA1->setSvText(q(text));
}

void TPMonitor::setPanelSvFontSize(int fontSize) {
    ZUA1->setSvFontSize(fontSize);
}

// The two outputs are handled alike from parallel arrays; a hidden output keeps its place but is
// not recoloured or moved.
void TPMonitor::setPanelOutputs(const OutputsShown& o) {
    const bool shown[2] = {o.out1Visible, o.out2Visible};
    const Colour label[2] = {o.out1Label, o.out2Label};
    const Colour bar[2] = {o.out1Bar, o.out2Bar};
    const int position[2] = {o.out1Position, o.out2Position};
    QLabel* labels[2] = {O1Lb, O2Lb};
    Gauge* gauges[2] = {Out1Qty, Out2Qty};
    for (int i = 0; i < 2; ++i) {
        labels[i]->setVisible(shown[i]);
        gauges[i]->setVisible(shown[i]);
        if (!shown[i])
            continue;
        SetLabelTextColour(labels[i], qColorOf(label[i]));
        gauges[i]->setForeColor(qColorOf(bar[i]));
        // Counted against the gauge maximum of 1000: a position of 500 fills half the bar.
        gauges[i]->setProgress(position[i]);
    }
}

void TPMonitor::showProgramDisplay(bool shown, int mode) {
    paraPL_->showProgramDisplay(shown, mode);
}

void TPMonitor::showParameterPanel(bool visible) {
    paraPL_->setVisible(visible);
}

// ------------------------------------------------------------------ trend chart

void TPMonitor::showTrendView() {
    // The security box hides with the panel; both menu checks are set, so they follow the view
    // shown.
    paraPL_->hide();
    paraPL_->setControlVisible(ctl::SecurityPL, false);
    DrawIme->show();
    DrawIme->raise();
    RECORD1->setChecked(true);
    SETTING1->setChecked(false);
}

void TPMonitor::showSettingView(bool securityBox) {
    DrawIme->hide();
    // The security box shows only when the caller asks for it.
    paraPL_->setControlVisible(ctl::SecurityPL, securityBox);
    paraPL_->show();
    paraPL_->raise();
    SETTING1->setChecked(true);
    RECORD1->setChecked(false);
}

bool TPMonitor::accessCodeEntered() const {
    // True while the field still holds the hidden-mode code.
    return PassEdit->text() == q(text::HiddenModeCode);
}

// ------------------------------------------------------------------ debug strip

void TPMonitor::setDebugValues(const std::string& uv, const std::string& coldShow) {
    UV->setText(q(uv));
    ColdShow->setText(q(coldShow));
}

void TPMonitor::setErrMessageText(const std::string& text) {
    ErrMessage->setText(q(text));
}

void TPMonitor::setErrMessageColour(Colour colour) {
    SetLabelBackground(ErrMessage, qColorOf(colour));
    // dark text on the light colours, white on the others
    const bool light = colour == Colour::Green || colour == Colour::Yellow ||
                       colour == Colour::Silver || colour == Colour::SkyBlue;
    SetLabelTextColour(ErrMessage, light ? Qt::black : Qt::white);
}

void TPMonitor::showDebugDisplay(bool visible) {
    // The counters and the error message always show or hide together.
    DebugPL->setVisible(visible);
    ErrMessage->setVisible(visible);
}

// ------------------------------------------------------------------ menus, timer

QAction* TPMonitor::menuAction(MonitorMenu m) const {
    // The three menus map to their title actions, items to themselves; a value without a case
    // gives nullptr.
    switch (m) {
    case MonitorMenu::FILE1:
        return FILE1->menuAction();
    case MonitorMenu::PARAMETER1:
        return PARAMETER1->menuAction();
    case MonitorMenu::VIEW1:
        return VIEW1->menuAction();
    case MonitorMenu::UPLOAD1:
        return UPLOAD1;
    case MonitorMenu::RampSoakprogram1:
        return RampSoakprogram1;
    case MonitorMenu::SAVE1:
        return SAVE1;
    case MonitorMenu::SAVEAS1:
        return SAVEAS1;
    case MonitorMenu::DOWNLOAD1:
        return DOWNLOAD1;
    case MonitorMenu::WRITEALL:
        return WRITEALL;
    case MonitorMenu::SETTING1:
        return SETTING1;
    case MonitorMenu::RECORD1:
        return RECORD1;
    }
    return nullptr;
}

void TPMonitor::enableMenu(MonitorMenu m, bool enabled) {
    // Whole menus switch both popup and title; single items switch only their action.
    switch (m) {
    case MonitorMenu::FILE1:
        setMenuEnabled(FILE1, enabled);
        return;
    case MonitorMenu::PARAMETER1:
        setMenuEnabled(PARAMETER1, enabled);
        return;
    case MonitorMenu::VIEW1:
        setMenuEnabled(VIEW1, enabled);
        return;
    default:
        if (QAction* a = menuAction(m))
            a->setEnabled(enabled);
        // The buffer holds an image exactly when it can be saved: then it can
        // be compared with the controller too.
        if (m == MonitorMenu::SAVEAS1)
            COMPARE1->setEnabled(enabled);
    }
}

void TPMonitor::checkMenu(MonitorMenu m, bool checked) {
    // Only checkable actions change; of those built here that is SETTING1 and RECORD1.
    if (QAction* a = menuAction(m); a && a->isCheckable())
        a->setChecked(checked);
}

void TPMonitor::enableTimer1(bool on) {
    Timer1.setEnabled(on);
}

// ------------------------------------------------------------------ notices

void TPMonitor::showPortOpenError(const std::string& message) {
    // Shown in the status bar and in a message box alike.
    notice(q(message));
    dialogs_.message(this, q(message));
}

void TPMonitor::showLineLost(const std::string& message) {
    notice(q(message));
    // Kept, so showLineBack can tell whether the status bar still shows it.
    lineLostText_ = q(message);
    dialogs_.message(this, q(message));
}

void TPMonitor::showLineWaiting(const std::string& message) {
    // No message box: it would still stand when the line is back.
    lineLostText_ = QString::fromLatin1(text::LineWaiting).arg(q(message));
    lineWaiting_ = true;
    notice(lineLostText_);
}

void TPMonitor::showLineBack() {
    // The status bar is touched only while it still shows the lost or waiting text. After waiting
    // it reports the line back; after a lost line it goes blank. Either way the state is reset.
    if (!lineLostText_.isEmpty() && statusBar()->currentMessage() == lineLostText_) {
        if (lineWaiting_)
            notice(QString::fromLatin1(text::LineBack));
        else
            statusBar()->clearMessage();
    }
    lineLostText_.clear();
    lineWaiting_ = false;
}

void TPMonitor::showWriteNotEchoed() {
    editing_->WriteNotEchoed();
}

void TPMonitor::showWriteOutcome(WriteOutcome outcome, const std::string& reason) {
    editing_->WriteOutcome(outcome, q(reason));
}

void TPMonitor::showSlotDropped(int slot, std::uint16_t address, const std::string& why) {
    // The slot shows one-based, so slot 0 reads as device 1, followed by its address and the
    // reason.
    notice(QString::fromLatin1(text::NoticeDeviceDropped).arg(slot + 1).arg(address).arg(q(why)));
}

void TPMonitor::setErrMessage(const QString& text) {
    ErrMessage->setText(text);
}

void TPMonitor::notice(const QString& text) {
    // A newer notice cancels a pending clear, so an older timer cannot wipe it; the message itself
    // has no timeout.
    app_.clock().cancel(noticeClear_);
    noticeClear_ = 0;
    statusBar()->showMessage(text);
}

void TPMonitor::markField(std::string_view control, FieldMark mark, const QString& text) {
    // Pending tints yellow, done green, anything else red.
    const QColor tint = mark == FieldMark::Pending ? QColor(255, 240, 150)
                        : mark == FieldMark::Done  ? QColor(190, 240, 190)
                                                   : QColor(255, 190, 190);
    paraPL_->markControl(control, tint, text);
    // Any earlier clear still pending for this control is dropped, so only the newest mark's timer
    // can remove it.
    const auto it = markClears_.find(control);
    if (it != markClears_.end()) {
        app_.clock().cancel(it->second);
        markClears_.erase(it);
    }
    // A change on its way keeps its mark until the device has answered.
    if (mark != FieldMark::Pending) {
        const std::string name(control);
        // The callback drops its own entry, then removes the tint and text.
        markClears_[name] = app_.clock().callAfter(MarkMs, [this, name] {
            markClears_.erase(name);
            paraPL_->markControl(name, QColor(), QString());
        });
    }
    // A settled write is news for a while, not for good.
    if (mark == FieldMark::Done && statusBar()->currentMessage() == text) {
        // Cleared only if the status bar still shows this text when the timer fires; notice
        // cancels the timer sooner.
        noticeClear_ = app_.clock().callAfter(DoneNoticeMs, [this, text] {
            noticeClear_ = 0;
            if (statusBar()->currentMessage() == text)
                statusBar()->clearMessage();
        });
    }
}

bool TPMonitor::confirm(const QString& question) {
    // True only when the user chooses OK.
    return dialogs_.confirmOkCancel(this, question);
}

} // namespace zu

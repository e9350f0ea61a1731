/*
 * Builds the recorder window and links it to its logic. The constructor lays out four rows (tool
 * bar, chart, device slots, controls), then creates the chart, acquisition, saving and replay
 * objects and connects widget signals to them. Those objects drive the window back through the
 * RecorderView, RecorderChartView and RecorderFileView methods further down, which are thin
 * setters and getters over single widgets. State that outlasts the window lives in the
 * RecorderState held as rec_. The chart's geometry is fixed when the window is shown and on later
 * resizes, and closing calls FormClose on replay before acquisition.
 */
#include "recorder/widgets/record_window.h"

#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "core/texts.h"
#include "ui/chart_image.h"
#include "ui/click_label.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zu {

namespace {

// Reference width for the chart's proportions: fixChartGeometry keeps the chart's height at
// 365/808 of its width.
constexpr int DesignWidth = 808;

// Item names for the BGColor combo box; entry i names StandardColour[i], and addChartControls
// reads exactly these 16.
const char* const ColourNames[16] = {"Black", "Maroon",  "Green",  "Olive", "Navy", "Purple",
                                     "Teal",  "Gray",    "Silver", "Red",   "Lime", "Yellow",
                                     "Blue",  "Fuchsia", "Aqua",   "White"};

QColor qColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Silver and Red get their own colour; White, and any value the switch does not list, falls
// through to white.
QColor BoxColour(RecAddressColour c) {
    switch (c) {
    case RecAddressColour::Silver:
        return QColor(192, 192, 192);
    case RecAddressColour::Red:
        return QColor(255, 0, 0);
    case RecAddressColour::White:
        break;
    }
    return QColor(255, 255, 255);
}

// The Base role is the background of an edit field or spin box, so this tints an address box
// behind its number.
void SetBase(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Without autoFillBackground a child widget does not paint its Window colour, and the new colour
// would not show.
void SetWindowColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Right-aligned so each caption sits against the field that follows it.
QLabel* Caption(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Returns the same pointer it was given, so naming can wrap a new-expression inside a call.
template <typename W> W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

} // namespace

// Every widget is built before the logic objects, because the chart takes RecdIme and the logic
// reads widgets through the view methods. Lambdas connected inside the build functions use chart_
// only when a signal fires, after it has been created.
TPRecord::TPRecord(AppState& state, ReplyGathering& replies, RecorderState& rec, Dialogs& dialogs,
                   QWidget* parent)
    : QDialog(parent), state_(state), rec_(rec), dialogs_(dialogs) {
    setObjectName(QStringLiteral("TPRecord"));
    setWindowTitle(QStringLiteral("Recorder Program"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    toolBar_ = buildToolBar();
    layout->addWidget(toolBar_);

    chartHolder_ = new QWidget(this);
    auto* chartRow = new QHBoxLayout(chartHolder_);
    chartRow->setContentsMargins(0, 0, 0, 0);
    RecdIme = Named(new ChartImage(chartHolder_), QStringLiteral("RecdIme"));
    chartRow->addWidget(RecdIme, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(chartHolder_, 1);

    slots_ = buildSlots();
    layout->addWidget(slots_);
    controls_ = buildControls();
    layout->addWidget(controls_);

    // Each object takes references to the ones made before it, so this order is required. Members
    // are destroyed in reverse declaration order (replay, saving, acquisition, chart), so every
    // object is gone before anything it refers to.
    chart_ = std::make_unique<RecorderChart>(rec_, *RecdIme, *this);
    acquisition_ = std::make_unique<RecorderAcquisition>(state, replies, rec_, *this, *chart_);
    saving_ = std::make_unique<RecordSaving>(rec_, *this, *this, *acquisition_);
    replay_ =
        std::make_unique<RecorderReplay>(rec_, *this, *this, *chart_, *acquisition_, *saving_);
    // The chart image calls this whenever its picture must be drawn again, for example after
    // fixChartGeometry gives it a new fixed size.
    RecdIme->setRebuild([this] { chart_->RecdImePaint(); });
    // An armed record file stays armed between openings.
    SaveBt->setChecked(rec_.SaveArmed);
    // SaveBt and RePlayBt are checkable, so clicked carries the state after the toggle, and the
    // logic sees whether the button is now down.
    connect(SaveBt, &QToolButton::clicked, this, [this](bool down) { saving_->SaveBtClick(down); });
    connect(RePlayBt, &QToolButton::clicked, this,
            [this](bool down) { replay_->RePlayBtClick(down); });
    connect(ExportCsvBt, &QToolButton::clicked, this, [this] { ExportCsvClick(); });
    connect(PlayBt, &QToolButton::clicked, this,
            [this] { replay_->PlayBtClick(PlayButton::Play); });
    connect(PauseBt, &QToolButton::clicked, this,
            [this] { replay_->PlayBtClick(PlayButton::Pause); });
    connect(StopBt, &QToolButton::clicked, this,
            [this] { replay_->PlayBtClick(PlayButton::Stop); });
    connect(TrackBar, &QSlider::valueChanged, this,
            [this](int position) { replay_->TrackBarChange(position); });
    // Sends key releases in the counter field to replay through eventFilter.
    LoopCnt->installEventFilter(this);
}

// Runs the same pair as done, so a window that is closed and then destroyed calls both FormClose
// methods twice.
TPRecord::~TPRecord() {
    replay_->FormClose();
    acquisition_->FormClose();
}

QWidget* TPRecord::buildToolBar() {
    auto* bar = Named(new QWidget(this), QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Captures bar and row by reference; it is only called while this function runs.
    auto tool = [&](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = Named(new QToolButton(bar), QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    SaveBt = tool("SaveBt", QStyle::SP_DialogSaveButton, "Save recording data");
    SaveBt->setCheckable(true);
    RePlayBt = tool("RePlayBt", QStyle::SP_BrowserReload, "Re-Draw record");
    RePlayBt->setCheckable(true);
    ExportCsvBt = tool("ExportCsvBt", QStyle::SP_FileDialogDetailedView,
                       "Export a record file as CSV for a spreadsheet");
    ExportCsvBt->setText(QStringLiteral("Export CSV..."));
    ExportCsvBt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Hidden at first; ShowReplayMode swaps it with the Start panel BackGndP.
    PlayPL = Named(new QWidget(bar), QStringLiteral("PlayPL"));
    auto* play = new QHBoxLayout(PlayPL);
    play->setContentsMargins(8, 0, 0, 0);
    auto speed = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = Named(new QToolButton(PlayPL), QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        play->addWidget(b);
        return b;
    };
    PlayBt = speed("PlayBt", QStyle::SP_MediaPlay);
    PlayBt->setToolTip(QStringLiteral("Play the record file"));
    PauseBt = speed("PauseBt", QStyle::SP_MediaPause);
    PauseBt->setToolTip(QStringLiteral("Pause"));
    PauseBt->setEnabled(false);
    StopBt = speed("StopBt", QStyle::SP_MediaStop);
    StopBt->setToolTip(QStringLiteral("Stop and go back to the first record"));
    StopBt->setEnabled(false);
    TrackBar = Named(new QSlider(Qt::Horizontal, PlayPL), QStringLiteral("TrackBar"));
    TrackBar->setPageStep(50);
    // Maximum 0 until replay sets a range through SetTrackBarMax.
    TrackBar->setMaximum(0);
    TrackBar->setMinimumWidth(120);
    TrackBar->setToolTip(QStringLiteral("Position in the record file"));
    play->addWidget(TrackBar);
    PlayPL->hide();
    row->addWidget(PlayPL, 3); // a wide window gives the slider the room
    row->addStretch(1);
    // The chart's own controls sit above it, by the exit button.
    addChartControls(row, bar);
    row->addSpacing(12);

    ExitBt3 = tool("ExitBt3", QStyle::SP_DialogCloseButton, "Exit this window");
    connect(ExitBt3, &QToolButton::clicked, this, [this] { close(); });
    return bar;
}

QWidget* TPRecord::buildSlots() {
    ComAddrPL = Named(new QWidget(this), QStringLiteral("ComAddrPL"));
    auto* grid = new QHBoxLayout(ComAddrPL);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (int i = 0; i < RecSlots; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        const QString n = QString::number(i);
        // Labels count devices from 1, object names from 0.
        DevicePL[i] = Named(new ClickLabel(QStringLiteral("Device %1").arg(i + 1), ComAddrPL),
                            QStringLiteral("DevicePL") + n);
        DevicePL[i]->setAlignment(Qt::AlignCenter);
        DevicePL[i]->setFocusPolicy(Qt::TabFocus);
        DevicePL[i]->setToolTip(QStringLiteral("Show or hide this device on the chart"));
        const Rgb c = DeviceColour[i];
        SetLabelBackground(DevicePL[i], qColor(c));
        // Readable on every slot colour.
        SetLabelTextColour(DevicePL[i], (c.r * 299 + c.g * 587 + c.b * 114) / 1000 > 150
                                            ? QColor(0, 0, 0)
                                            : QColor(255, 255, 255));
        connect(DevicePL[i], &ClickLabel::clicked, this, [this, i] { chart_->DevicePL0Click(i); });
        column->addWidget(DevicePL[i]);

        ComAddrBox[i] = Named(new QSpinBox(ComAddrPL), QStringLiteral("ComAddr") + n);
        // 0 marks an unused slot, as the tooltip says.
        ComAddrBox[i]->setRange(0, 247);
        // Only the first slot starts with an address (1); the rest start unused.
        ComAddrBox[i]->setValue(i == 0 ? 1 : 0);
        ComAddrBox[i]->setToolTip(QStringLiteral("Address of device %1 (0: not used)").arg(i + 1));
        column->addWidget(ComAddrBox[i]);

        PV[i] = Named(new QLineEdit(QStringLiteral("0"), ComAddrPL), QStringLiteral("PV") + n);
        PV[i]->setEnabled(false);
        PV[i]->setAlignment(Qt::AlignRight);
        column->addWidget(PV[i]);
        grid->addLayout(column, 1);
    }
    return ComAddrPL;
}

void TPRecord::addChartControls(QHBoxLayout* row, QWidget* panel) {
    row->addWidget(Named(Caption("Display", panel), QStringLiteral("DisplayPL")));
    DisplayMd = Named(new QComboBox(panel), QStringLiteral("DisplayMd"));
    DisplayMd->addItems({QStringLiteral("Auto"), QStringLiteral("Fix")});
    connect(DisplayMd, &QComboBox::currentIndexChanged, this,
            [this](int item) { chart_->DisplayMdChange(item); });
    row->addWidget(DisplayMd);
    // Each scale field holds at most six characters and is sized for "-000.0". It starts disabled
    // until enableScaleEdits turns it on.
    auto scaleEdit = [&](const char* caption, const char* pl, const char* name, const char* text) {
        row->addWidget(Named(Caption(caption, panel), QString::fromLatin1(pl)));
        auto* e = Named(new QLineEdit(QString::fromLatin1(text), panel), QString::fromLatin1(name));
        e->setMaxLength(6);
        e->setEnabled(false);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-000.0")) + 14);
        row->addWidget(e);
        return e;
    };
    MaxScale = scaleEdit("Max. scale", "MaxPL", "MaxScale", "100");
    MinScale = scaleEdit("Min. scale", "MinPL", "MinScale", "0");

    row->addWidget(Named(Caption("Background", panel), QStringLiteral("BGColorPL")));
    BGColor = Named(new QComboBox(panel), QStringLiteral("BGColor"));
    for (int i = 0; i < 16; ++i) {
        QPixmap swatch(14, 14);
        swatch.fill(qColor(StandardColour[i]));
        // The painter is a temporary, so painting ends with this statement. The 13-pixel rectangle
        // draws a one-pixel border round the 14-pixel swatch.
        QPainter(&swatch).drawRect(0, 0, 13, 13);
        BGColor->addItem(QIcon(swatch), QString::fromLatin1(ColourNames[i]));
    }
    // Set after the items are added and before the connect, so this starting choice does not reach
    // BGColorChange.
    BGColor->setCurrentIndex(WhiteItem);
    connect(BGColor, &QComboBox::currentIndexChanged, this,
            [this](int item) { chart_->BGColorChange(item); });
    row->addWidget(BGColor);
}

QWidget* TPRecord::buildControls() {
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    row->addWidget(Named(Caption("Sampling time", panel), QStringLiteral("PSampleTime")));
    SampleTimeBox = Named(new QSpinBox(panel), QStringLiteral("SampleTime"));
    // 0 stands for half a second and makes SampleTimeChange show the "0.5" overlay.
    SampleTimeBox->setRange(0, 99);
    SampleTimeBox->setValue(1);
    SampleTimeBox->setMinimumWidth(
        SampleTimeBox->fontMetrics().horizontalAdvance(QStringLiteral("000")) +
        SampleTimeBox->sizeHint().height() + 16);
    SampleTimeBox->setToolTip(QStringLiteral("Seconds between samples (0: half a second)"));
    // Lies over the spin box's text, leaving its arrows usable.
    SampleEdit =
        Named(new QLineEdit(QStringLiteral("0.5"), SampleTimeBox), QStringLiteral("SampleEdit"));
    SampleEdit->setEnabled(false);
    SampleEdit->hide();
    connect(SampleTimeBox, &QSpinBox::valueChanged, this, [this] { SampleTimeChange(); });
    row->addWidget(SampleTimeBox);
    row->addWidget(Named(new QLabel(QStringLiteral("seconds"), panel), QStringLiteral("SecPl")));

    BackGndP = Named(new QFrame(panel), QStringLiteral("BackGndP"));
    auto* bg = new QHBoxLayout(BackGndP);
    bg->setContentsMargins(4, 3, 4, 3);
    StartBt = Named(new QPushButton(QStringLiteral("Start"), BackGndP), QStringLiteral("StartBt"));
    StartBt->setToolTip(QString::fromLatin1(text::StartGettingData));
    StartBt->setMinimumWidth(90);
    connect(StartBt, &QPushButton::clicked, this, [this] { acquisition_->StartBtClick(); });
    bg->addWidget(StartBt);
    // Green while idle; ShowAcquiring turns it red during acquisition and green again after.
    SetWindowColour(BackGndP, QColor(0, 255, 0));
    row->addWidget(BackGndP);

    row->addWidget(Named(Caption("Counter", panel), QStringLiteral("ExecCntLb")));
    // Nine characters wide with a leading space, matching setMaxLength(9).
    LoopCnt = Named(new QLineEdit(QStringLiteral(" 00000000"), panel), QStringLiteral("LoopCnt"));
    LoopCnt->setMaxLength(9);
    LoopCnt->setEnabled(false);
    LoopCnt->setFixedWidth(LoopCnt->fontMetrics().horizontalAdvance(QStringLiteral(" 000000000")) +
                           12);
    row->addWidget(LoopCnt);

    ErrMess = Named(new QLabel(QStringLiteral("No error"), panel), QStringLiteral("ErrMess"));
    ErrMess->setMinimumWidth(ErrMess->fontMetrics().horizontalAdvance(
        QStringLiteral("DEVICE  10 Received data time out error")));
    row->addWidget(ErrMess, 1);
    return panel;
}

// The base event runs first and FormShow before the geometry, so the layout has its sizes when
// fixChartGeometry measures it.
void TPRecord::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    acquisition_->FormShow();
    fixChartGeometry();
}

void TPRecord::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // A window manager maximises the window after it is shown; the chart
    // takes the final width, but never changes under a running acquisition.
    if (isVisible() && !rec_.RecAcquiring)
        fixChartGeometry();
}

// Subtracts from the window height the three other rows, the top and bottom margins and three gaps
// (four rows in the layout), and limits the width to what the remaining height allows. Example:
// window 1000×500, margins 6,4,6,6, spacing 4, rows 40+80+40: others = 160+4+6+12 = 182, width
// 1000−12 = 988, height limit 318×808/365 = 703, so the chart is 703 wide.
void TPRecord::fixChartGeometry() {
    const QMargins m = layout()->contentsMargins();
    const int spacing = 3 * layout()->spacing();
    const int others = toolBar_->sizeHint().height() + slots_->sizeHint().height() +
                       controls_->sizeHint().height() + m.top() + m.bottom() + spacing;
    int w = width() - m.left() - m.right();
    // The chart is 365/808 of its width high: a low window narrows it.
    w = std::min(w, (height() - others) * DesignWidth / 365);
    // Never narrower than 200, however small the window.
    w = std::max(w, 200);
    // SetGeometry runs only when the computed width changes, so resizes that leave the width alone
    // keep the chart as it is.
    if (w == geometryWidth_)
        return;
    geometryWidth_ = w;
    chart_->SetGeometry(w);
    const ChartGeometry& g = chart_->geometry();
    RecdIme->setFixedSize(g.cW, g.cH); // a new image: rebuilt through setRebuild
}

// Stops replay and acquisition before the base class hides the window and sets the result.
void TPRecord::done(int result) {
    replay_->FormClose();
    acquisition_->FormClose();
    QDialog::done(result);
}

// The overlay is placed again on each change because the box may have been resized since the last
// time; the box's height stands in for the width of its arrows.
void TPRecord::SampleTimeChange() {
    const bool half = SampleTimeBox->value() == 0;
    if (half) {
        // Over the text, clear of the arrows.
        const int arrows = SampleTimeBox->height();
        SampleEdit->setGeometry(2, 2, std::max(SampleTimeBox->width() - arrows, 10),
                                SampleTimeBox->height() - 4);
    }
    SampleEdit->setVisible(half);
}

// --------------------------------------------------------------- RecorderView

void TPRecord::ShowAcquiring(bool on) {
    // When acquisition stops, a lost-line notice is dropped so showPlottedTime no longer appends
    // it.
    if (!on)
        lineLost_.clear();
    SetWindowColour(BackGndP, on ? QColor(255, 0, 0) : QColor(0, 255, 0));
    StartBt->setText(QString::fromLatin1(on ? text::Stop : text::Start));
    StartBt->setToolTip(QString::fromLatin1(on ? text::EndOfAcquire : text::StartGettingData));
}

void TPRecord::SetErrMess(const QString& text) {
    ErrMess->setText(text);
}

void TPRecord::ShowLineLost(const QString& text) {
    lineLost_ = text;
    SetErrMess(text);
}

void TPRecord::ShowLineBack(const QString& text) {
    lineLost_.clear();
    SetErrMess(text);
}

void TPRecord::SetLoopCnt(const QString& text) {
    LoopCnt->setText(text);
}

void TPRecord::PaintAddressBox(int slot, RecAddressColour colour) {
    if (slot >= 0 && slot < RecSlots)
        SetBase(ComAddrBox[slot], BoxColour(colour));
}

void TPRecord::SetControlEnabled(RecControl control, bool enabled) {
    // Exporting reads a file only: not while acquiring or playing.
    ExportCsvBt->setEnabled(!rec_.RecAcquiring && rec_.PlayState != 0);
    switch (control) {
    case RecControl::SaveBt:
        SaveBt->setEnabled(enabled);
        break;
    case RecControl::RePlayBt:
        RePlayBt->setEnabled(enabled);
        break;
    case RecControl::PlayBt:
        PlayBt->setEnabled(enabled);
        break;
    case RecControl::PauseBt:
        PauseBt->setEnabled(enabled);
        break;
    case RecControl::StopBt:
        StopBt->setEnabled(enabled);
        break;
    case RecControl::TrackBar:
        TrackBar->setEnabled(enabled);
        break;
    case RecControl::LoopCnt:
        LoopCnt->setEnabled(enabled);
        break;
    case RecControl::SampleTime:
        SampleTimeBox->setEnabled(enabled);
        break;
    case RecControl::ComAddrPL:
        // One switch for all the address boxes together.
        for (QSpinBox* b : ComAddrBox)
            b->setEnabled(enabled);
        break;
    case RecControl::DisplayMd:
        DisplayMd->setEnabled(enabled);
        break;
    case RecControl::MaxScale:
        MaxScale->setEnabled(enabled);
        break;
    case RecControl::MinScale:
        MinScale->setEnabled(enabled);
        break;
    }
}

void TPRecord::ShowMessage(const QString& text) {
    dialogs_.message(this, text);
}

// A slot out of range reads as 0, the same as an unused address.
int TPRecord::ComAddr(int slot) const {
    return slot >= 0 && slot < RecSlots ? ComAddrBox[slot]->value() : 0;
}

int TPRecord::SampleTime() const {
    return SampleTimeBox->value();
}

// ---------------------------------------------------------- RecorderChartView

void TPRecord::showSlotValue(int slot, const std::string& text) {
    if (slot >= 0 && slot < RecSlots)
        PV[slot]->setText(QString::fromStdString(text));
}

void TPRecord::showScale(const std::string& maxText, const std::string& minText) {
    MaxScale->setText(QString::fromStdString(maxText));
    MinScale->setText(QString::fromStdString(minText));
}

void TPRecord::switchDisplayToAuto() {
    // Signals are blocked so that setting Auto from the chart does not call DisplayMdChange back
    // into it.
    const QSignalBlocker quiet(DisplayMd);
    DisplayMd->setCurrentIndex(0);
}

void TPRecord::enableScaleEdits(bool enabled) {
    MaxScale->setEnabled(enabled);
    MinScale->setEnabled(enabled);
}

void TPRecord::showPlottedTime(const std::string& text) {
    // While the line is lost, its notice follows the time after three spaces instead of being
    // overwritten.
    if (!lineLost_.isEmpty()) {
        ErrMess->setText(QString::fromStdString(text) + QStringLiteral("   ") + lineLost_);
        return;
    }
    ErrMess->setText(QString::fromStdString(text));
}

void TPRecord::colourAddressBox(int slot, RecAddressColour colour) {
    PaintAddressBox(slot, colour);
}

std::string TPRecord::maxScaleText() const {
    return MaxScale->text().toStdString();
}

std::string TPRecord::minScaleText() const {
    return MinScale->text().toStdString();
}

int TPRecord::addressBoxValue(int slot) const {
    return ComAddr(slot);
}

// ----------------------------------------------------------- RecorderFileView

QString TPRecord::ChooseSaveFile() {
    // Suggests "rec" as the file suffix.
    return dialogs_.saveFileName(this, QLatin1String(text::RecordFilter), QStringLiteral("rec"));
}

QString TPRecord::ChooseOpenFile() {
    return dialogs_.openFileName(this, QLatin1String(text::RecordFilter));
}

bool TPRecord::ConfirmOkCancel(const QString& text) {
    return dialogs_.confirmOkCancel(this, text);
}

void TPRecord::ShowFileMessage(const QString& text, const QString& caption) {
    dialogs_.message(this, text, caption);
}

void TPRecord::SetSaveBtDown(bool down) {
    SaveBt->setChecked(down);
}

void TPRecord::SetRePlayBtDown(bool down) {
    RePlayBt->setChecked(down);
}

void TPRecord::ShowReplayMode(bool on) {
    PlayPL->setVisible(on);
    BackGndP->setVisible(!on);
}

void TPRecord::ClearSlotValues() {
    for (QLineEdit* e : PV)
        e->clear();
}

void TPRecord::SetAddressBox(int slot, int address) {
    if (slot >= 0 && slot < RecSlots)
        ComAddrBox[slot]->setValue(address);
}

void TPRecord::SetSampleTime(int value) {
    SampleTimeBox->setValue(value);
}

void TPRecord::SetTrackBarMax(int max) {
    // Blocked so that moves made by replay itself do not come back through TrackBarChange; only
    // the user's moves do.
    const QSignalBlocker quiet(TrackBar);
    TrackBar->setMaximum(max);
}

void TPRecord::SetTrackBarPosition(int position) {
    const QSignalBlocker quiet(TrackBar);
    TrackBar->setValue(position);
}

int TPRecord::TrackBarPosition() const {
    return TrackBar->value();
}

QString TPRecord::LoopCntText() const {
    return LoopCnt->text();
}

bool TPRecord::eventFilter(QObject* watched, QEvent* event) {
    // Only passes the key code on; the base filter's result is returned, so the event is not
    // consumed here.
    if (watched == LoopCnt && event->type() == QEvent::KeyRelease)
        replay_->LoopCntKeyUp(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

// The source is the replayed file while in replay mode, otherwise one the user picks. A cancelled
// dialog gives an empty name and ends the export without a message.
void TPRecord::ExportCsvClick() {
    QString rec = rec_.ReplayPath;
    if (!replay_->InReplayMode())
        rec = ChooseOpenFile();
    if (rec.isEmpty())
        return;
    const QString csv = ChooseFileToWrite(dialogs_, this, QStringLiteral("CSV files (*.csv)|*.CSV"),
                                          QStringLiteral("csv"));
    if (csv.isEmpty())
        return;
    // Shows a wait cursor while the file is converted, restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RecFileProblem problem = ExportRecordCsv(rec, csv);
    QApplication::restoreOverrideCursor();
    // On failure ErrMess gets the one-line summary, and the dialog adds the detail on a second
    // line only when it is not empty.
    if (problem) {
        SetErrMess(QString::fromStdString(problem.line()));
        ShowFileMessage(QString::fromStdString(problem.detail.empty()
                                                   ? problem.text
                                                   : problem.text + "\n" + problem.detail),
                        QString::fromStdString(problem.caption));
        return;
    }
    SetErrMess(QStringLiteral("Exported to ") + QFileInfo(csv).fileName());
}

} // namespace zu

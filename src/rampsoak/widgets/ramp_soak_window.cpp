/*
 * Builds the ramp/soak dialog and serves as its RampSoakEditor's view. Widget signals are
 * forwarded to the editor's handlers. The editor in turn sets the table texts, the Edit Page
 * controls, the button states, the progress and the curve through the view methods here. Reading
 * and saving files stay in the window, which hands a checked program to the editor. attachMonitor
 * creates the device transfers over the editor's program and registers them as the engine's hooks.
 * The setters for controls whose signals are connected block those signals while they set them.
 */
#include "rampsoak/widgets/ramp_soak_window.h"

#include "core/chart_scale.h"
#include "core/texts.h"
#include "device/parameter_image.h"
#include "monitor/logic/monitor_engine.h"
#include "rampsoak/logic/ramp_soak_curve.h"
#include "rampsoak/logic/ramp_soak_table.h"
#include "ui/chart_image.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zu {

namespace {

constexpr int kNameColumnWidth = 80;
constexpr int kPatternColumnWidth = 48;
constexpr int kRowHeight = 22;

QString q(const char* s) {
    return QString::fromLatin1(s);
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Sets the object name and returns the same widget, so creating and naming fit into one
// expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Enter in SPEdit applies the value; it must not press a button of the
// dialog as well.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    auto* b = named(new QPushButton(q(caption), parent), name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TRampSoak::TRampSoak(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("RampSoak"));
    setWindowTitle(q(text::RampSoakCaption));
    // On top of the monitor it is opened from, with a title bar and a close
    // button only; it does not block the monitor.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);

    auto* top = new QHBoxLayout;
    buildTable();
    top->addWidget(ProgTable, 0, Qt::AlignTop);
    top->addWidget(buildSide(), 0, Qt::AlignTop);

    ProgCurve = named(new ChartImage(this), "ProgCurve");
    ProgCurve->setFixedSize(RampSoakCurveWidth, RampSoakCurveHeight);
    // The chart rebuilds its image through drawCurve, which reads the editor's current program
    // each time.
    ProgCurve->setRebuild([this] { drawCurve(); });
    // The curve keeps its place while hidden, so showing it later does not change the layout of
    // the fixed-size dialog.
    QSizePolicy keepPlace = ProgCurve->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ProgCurve->setSizePolicy(keepPlace);
    ProgCurve->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ProgCurve, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border

    // Qt's table leaves out the heading row and column, so its indexes are shifted by one into the
    // editor's numbering, where 0 is the headings. Following the current cell rather than clicks
    // means keyboard moves select cells too.
    connect(ProgTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { editor_.ProgTableClick(col + 1, row + 1); });
    // A double click opens the Edit Page on the cell, as Edit would.
    connect(ProgTable, &QTableWidget::cellDoubleClicked, this, [this] {
        // Checked against the Edit button, so a double click opens the Edit Page only when the
        // button would.
        if (EditPBt->isEnabled())
            editor_.EditPBtClick();
    });
    connect(ProgStart, &QComboBox::currentIndexChanged, this,
            [this](int item) { editor_.ProgStartChange(item); });
    connect(RetBt, &QPushButton::clicked, this, &QDialog::close);
    connect(WrBt, &QPushButton::clicked, this, [this] { editor_.WrBtClick(); });
    connect(ReadFBt, &QPushButton::clicked, this, [this] { ReadFBtClick(); });
    connect(SaveFBt, &QPushButton::clicked, this, [this] { SaveFBtClick(); });
    connect(ReadSBt, &QPushButton::clicked, this, [this] { editor_.ReadSBtClick(); });
    connect(EditPBt, &QPushButton::clicked, this, [this] { editor_.EditPBtClick(); });
    connect(POKBt, &QPushButton::clicked, this, [this] { editor_.POKBtClick(); });
    connect(SPEdit, &QLineEdit::returnPressed, this, [this] { editor_.POKBtClick(); });
    connect(TimeHour, &QComboBox::currentIndexChanged, this, [this] { editor_.TimeHourChange(); });
    connect(TimeMin, &QSpinBox::valueChanged, this, [this] { editor_.TimeMinChange(); });

    // The editor fills the table and sets the button states before the first show. showEvent
    // repeats this on every show.
    editor_.FormShow();
}

TRampSoak::~TRampSoak() = default;

void TRampSoak::attachMonitor(MonitorEngine& engine, const ParameterImage& parameters) {
    // The transfers read into and write from the editor's own program, and report back to the
    // editor, which implements RampSoakTransferView. transfers_ owns them.
    transfers_ =
        std::make_unique<RampSoakTransfers>(engine.model(), parameters, editor_.program(), editor_);
    editor_.setTransfers(transfers_.get());
    // From here on the engine calls these hooks during its turns.
    engine.setRampSoakHooks(transfers_.get());
}

// ------------------------------------------------------------------ building

void TRampSoak::buildTable() {
    // The Qt header row and column stand for row 0 and column 0, so the grid itself is one smaller
    // each way: 19 rows by 8 columns.
    const int rows = RampSoakTableRows - 1, cols = RampSoakTableColumns - 1;
    ProgTable = named(new QTableWidget(rows, cols, this), "ProgTable");
    ProgTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ProgTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ProgTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row 0 and column 0 are the headers: fixed, never selected.
    QHeaderView* h = ProgTable->horizontalHeader();
    QHeaderView* v = ProgTable->verticalHeader();
    h->setSectionResizeMode(QHeaderView::Fixed);
    v->setSectionResizeMode(QHeaderView::Fixed);
    // As wide as the longest texts in the font in use ("Execute Time 7",
    // "Pattern 7", "-1000.0"), and never narrower than designed.
    const QFontMetrics fm(ProgTable->font());
    // Three spaces of padding in the current font, so no text touches the cell border.
    const int pad = 3 * fm.horizontalAdvance(QLatin1Char(' '));
    const int nameWidth =
        std::max(kNameColumnWidth, fm.horizontalAdvance(q(RampSoakHeadingText(0, 17))) + pad);
    int patternWidth = kPatternColumnWidth;
    // The pattern width is the largest of the last pattern's heading, the Prog End link text and
    // the most negative set value, each plus padding.
    for (const std::string& widest :
         {RampSoakHeadingText(8, 0), RampSoakLinkText(RampSoakProgEnd), TenthsText(-10000)})
        patternWidth = std::max(patternWidth, fm.horizontalAdvance(q(widest)) + pad);
    // Six pixels above the font height leave room around the text.
    const int rowHeight = std::max(kRowHeight, fm.height() + 6);
    h->setDefaultSectionSize(patternWidth);
    v->setDefaultSectionSize(rowHeight);
    h->setFixedHeight(rowHeight);
    v->setFixedWidth(nameWidth);
    h->setSectionsClickable(false);
    v->setSectionsClickable(false);
    v->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // An item exists for every header and cell from the start, so setCellText always finds one to
    // fill.
    for (int c = 0; c < cols; ++c)
        ProgTable->setHorizontalHeaderItem(c, new QTableWidgetItem);
    for (int r = 0; r < rows; ++r) {
        ProgTable->setVerticalHeaderItem(r, new QTableWidgetItem);
        for (int c = 0; c < cols; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ProgTable->setItem(r, c, item);
        }
    }
    // The height counts the header row as one of rows + 1. With this fixed size and the scroll
    // bars off, the whole table is always shown.
    const int frame = 2 * ProgTable->frameWidth();
    ProgTable->setFixedSize(nameWidth + cols * patternWidth + frame,
                            rowHeight * (rows + 1) + frame);
}

QWidget* TRampSoak::buildSide() {
    auto* side = new QWidget(this);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);

    StartPLB = named(new QLabel(q(text::StartPattern), side), "StartPLB");
    ProgStart = named(new QComboBox(side), "ProgStart");
    // ProgStart's item index equals the pattern number, from 0 to RampSoakPatterns - 1, and
    // setStartPattern clamps into that range.
    for (int p = 0; p < RampSoakPatterns; ++p)
        ProgStart->addItem(q(text::PatternPrefix) + QString::number(p));
    StartPLB->setBuddy(ProgStart);
    layout->addWidget(StartPLB);
    layout->addWidget(ProgStart);
    layout->addSpacing(6);

    auto* buttons = new QGridLayout;
    ReadSBt = button("ReadSBt", text::ReadSetting, side);
    WrBt = button("WrBt", text::WriteButton, side);
    ReadFBt = button("ReadFBt", text::ReadFile, side);
    SaveFBt = button("SaveFBt", text::SaveTo, side);
    EditPBt = button("EditPBt", text::EditButton, side);
    RetBt = button("RetBt", text::Back, side);
    buttons->addWidget(ReadSBt, 0, 0);
    buttons->addWidget(WrBt, 0, 1);
    buttons->addWidget(ReadFBt, 1, 0);
    buttons->addWidget(SaveFBt, 1, 1);
    buttons->addWidget(EditPBt, 2, 0);
    buttons->addWidget(RetBt, 2, 1);
    layout->addLayout(buttons);

    UpLoadLabelP = named(new QLabel(side), "UpLoadLabelP");
    UpLoadBarP = named(new QProgressBar(side), "UpLoadBarP");
    UpLoadBarP->setRange(0, 1000);
    UpLoadBarP->setTextVisible(false);
    // The progress label and bar keep their place while hidden, so the side panel does not shift
    // when a transfer starts or ends.
    for (QWidget* w : {static_cast<QWidget*>(UpLoadLabelP), static_cast<QWidget*>(UpLoadBarP)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->hide();
        layout->addWidget(w);
    }
    layout->addWidget(buildEditBox());
    layout->addStretch(1);
    return side;
}

QGroupBox* TRampSoak::buildEditBox() {
    EditBox = named(new QGroupBox(q(text::EditPage), this), "EditBox");
    auto* grid = new QGridLayout(EditBox);
    StepLinkLb = named(new QLabel(EditBox), "StepLinkLb");
    MaxStep = named(new QComboBox(EditBox), "MaxStep");
    // MaxStep's item index equals the step count shown, from 0 to RampSoakStepsPerPattern - 1.
    for (int i = 0; i < RampSoakStepsPerPattern; ++i)
        MaxStep->addItem(QString::number(i));
    SPEdit = named(new QLineEdit(EditBox), "SPEdit");
    StepLink = named(new QComboBox(EditBox), "StepLink");
    // StepLink's item index equals the link value, from 0 to RampSoakProgEnd, with Prog End as the
    // last item.
    for (int p = 0; p <= RampSoakProgEnd; ++p)
        StepLink->addItem(q(RampSoakLinkText(p)));
    TimeHour = named(new QComboBox(EditBox), "TimeHour");
    // One item per whole hour up to RampSoakMaxStepTime / 60. For example, 900 minutes gives the
    // 16 items 0..15.
    for (int h = 0; h <= RampSoakMaxStepTime / 60; ++h)
        TimeHour->addItem(QString::number(h));
    TimeMin = named(new QSpinBox(EditBox), "TimeMin");
    TimeMin->setRange(0, 59);
    TimeMinLb = named(new QLabel(q(text::Minute), EditBox), "TimeMinLb");
    POKBt = button("POKBt", text::Enter, EditBox);
    // One row for the value: each kind of cell shows its own control there.
    grid->addWidget(StepLinkLb, 0, 0, 1, 2);
    // MaxStep, SPEdit and StepLink share one grid cell, and TimeHour shares its first column.
    // showCellEditor keeps only the current kind's control visible.
    grid->addWidget(MaxStep, 1, 0, 1, 2);
    grid->addWidget(SPEdit, 1, 0, 1, 2);
    grid->addWidget(StepLink, 1, 0, 1, 2);
    grid->addWidget(TimeHour, 1, 0);
    grid->addWidget(TimeMinLb, 2, 0);
    grid->addWidget(TimeMin, 2, 1);
    grid->addWidget(POKBt, 3, 0, 1, 2);
    // Hidden until the editor asks for the Edit Page.
    EditBox->hide();
    return EditBox;
}

void TRampSoak::showEvent(QShowEvent* e) {
    // FormShow runs on every show, so a reopened window shows the current program and button
    // states.
    editor_.FormShow();
    QDialog::showEvent(e);
    // Centred on the primary screen's free area only the first time. Later shows keep wherever the
    // user moved the window.
    if (centred_)
        return;
    centred_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

// --------------------------------------------------------------- file buttons

void TRampSoak::ReadFBtClick() {
    const QString path =
        dialogs_.openFileName(this, q(text::RampSoakFilter), QStringLiteral("r$s"));
    if (path.isEmpty())
        return;
    RampSoakProgram program;
    // The editor receives the program only when the status is Ok. A file that cannot be opened or
    // fails its content check leaves the current program untouched.
    switch (LoadRampSoakFile(path, &program)) {
    case RampSoakFileStatus::CannotOpen:
        // The answer is not used; either button just ends the read.
        dialogs_.confirmOkCancel(this, q(text::FileCannotOpen), q(text::CaptionFileError));
        return;
    case RampSoakFileStatus::WrongContent:
        dialogs_.confirmOkCancel(this, q(text::FileLengthOrContentError),
                                 q(text::CaptionDataError));
        return;
    case RampSoakFileStatus::Ok:
        break;
    }
    editor_.ProgramLoaded(program);
}

void TRampSoak::SaveFBtClick() {
    const QString path =
        ChooseFileToWrite(dialogs_, this, q(text::RampSoakFilter), QStringLiteral("r$s"));
    if (path.isEmpty())
        return;
    // why receives the reason from SaveRampSoakFile. The message shows the path, the failure text
    // and that reason.
    if (QString why; !SaveRampSoakFile(path, editor_.program(), &why))
        dialogs_.message(this,
                         QStringLiteral("%1: %2 (%3)").arg(path, q(text::FailToSaveFile), why),
                         q(text::CaptionFileError));
}

// ---------------------------------------------------------------- the view

void TRampSoak::setCellText(int col, int row, const std::string& text) {
    // Maps the editor's numbering onto Qt items: row 0 to horizontal header items, column 0 to
    // vertical header items, and other cells shifted by one. Cell (0,0) has no item and is
    // ignored.
    QTableWidgetItem* item = nullptr;
    if (row == 0 && col >= 1)
        item = ProgTable->horizontalHeaderItem(col - 1);
    else if (col == 0 && row >= 1)
        item = ProgTable->verticalHeaderItem(row - 1);
    else if (col >= 1 && row >= 1)
        item = ProgTable->item(row - 1, col - 1);
    if (item)
        item->setText(q(text));
}

void TRampSoak::showEditBox(bool shown) {
    EditBox->setVisible(shown);
}

bool TRampSoak::editBoxShown() const {
    // isHidden reports the box's own state even while the dialog itself is not shown, which
    // isVisible would not.
    return !EditBox->isHidden();
}

void TRampSoak::showCellEditor(RampSoakCellKind kind, const std::string& caption) {
    using K = RampSoakCellKind;
    StepLinkLb->setText(q(caption));
    MaxStep->setVisible(kind == K::StepCount);
    SPEdit->setVisible(kind == K::LoopCount || kind == K::SetValue);
    StepLink->setVisible(kind == K::Link);
    for (QWidget* w : {static_cast<QWidget*>(TimeHour), static_cast<QWidget*>(TimeMin),
                       static_cast<QWidget*>(TimeMinLb)})
        w->setVisible(kind == K::Time);
    // The captions and visibility always change, but focus moves only while the Edit Page is
    // shown.
    if (!editBoxShown())
        return;
    switch (kind) {
    case K::StepCount:
        MaxStep->setFocus();
        break;
    case K::LoopCount:
    case K::SetValue:
        SPEdit->setFocus();
        SPEdit->selectAll();
        break;
    case K::Link:
        StepLink->setFocus();
        break;
    case K::Time:
        // A time cell has two controls, so the Enter button takes the focus instead.
        POKBt->setFocus();
        break;
    case K::None:
        break;
    }
}

void TRampSoak::setMaxStep(int item) {
    // Clamped so that a value out of range still selects a valid item.
    MaxStep->setCurrentIndex(std::clamp(item, 0, MaxStep->count() - 1));
}

int TRampSoak::maxStep() const {
    return MaxStep->currentIndex();
}

void TRampSoak::setStepLink(int item) {
    StepLink->setCurrentIndex(std::clamp(item, 0, StepLink->count() - 1));
}

int TRampSoak::stepLink() const {
    return StepLink->currentIndex();
}

void TRampSoak::setTime(int hour, int minute) {
    // Blocked so that setting the controls does not call TimeHourChange or TimeMinChange back into
    // the editor.
    const QSignalBlocker hourQuiet(TimeHour), minuteQuiet(TimeMin);
    TimeHour->setCurrentIndex(std::clamp(hour, 0, TimeHour->count() - 1));
    TimeMin->setValue(minute);
    // The last hour item disables the minutes. With 16 items, that is hour 15.
    TimeMin->setEnabled(TimeHour->currentIndex() != TimeHour->count() - 1);
}

int TRampSoak::timeHour() const {
    return TimeHour->currentIndex();
}

int TRampSoak::timeMinute() const {
    return TimeMin->value();
}

void TRampSoak::setSpEdit(const std::string& text) {
    SPEdit->setText(q(text));
}

std::string TRampSoak::spEdit() const {
    return SPEdit->text().toStdString();
}

void TRampSoak::setStartPattern(int item) {
    // Blocked so that the editor's own update does not come back as ProgStartChange.
    const QSignalBlocker quiet(ProgStart);
    ProgStart->setCurrentIndex(std::clamp(item, 0, ProgStart->count() - 1));
}

void TRampSoak::enableButtons(const RampSoakButtons& b) {
    ProgStart->setEnabled(b.ProgStart);
    ReadSBt->setEnabled(b.ReadSBt);
    SaveFBt->setEnabled(b.SaveFBt);
    ReadFBt->setEnabled(b.ReadFBt);
    EditPBt->setEnabled(b.EditPBt);
    WrBt->setEnabled(b.WrBt);
}

void TRampSoak::showTransferProgress(bool shown, const std::string& caption) {
    // The caption changes only when the progress is shown. Hiding it leaves the old text in the
    // hidden label.
    if (shown)
        UpLoadLabelP->setText(q(caption));
    UpLoadLabelP->setVisible(shown);
    UpLoadBarP->setVisible(shown);
}

void TRampSoak::setTransferProgress(int position) {
    UpLoadBarP->setValue(position);
}

void TRampSoak::drawCurve() {
    // The chart's rebuild callback, set in the constructor, draws the curve from the program as it
    // is now.
    DrawRampSoakCurve(BuildRampSoakCurve(editor_.program()), *ProgCurve);
}

void TRampSoak::redrawCurve() {
    const RampSoakCurve curve = BuildRampSoakCurve(editor_.program());
    // The first show of a hidden chart leaves the drawing to its rebuild callback, so nothing is
    // drawn here as well.
    if (curve.shown && ProgCurve->isHidden()) {
        ProgCurve->show(); // drawn anew into the image made for it
        return;
    }
    // When the chart is already visible, or the curve is not to be shown, the curve is handed to
    // DrawRampSoakCurve directly.
    DrawRampSoakCurve(curve, *ProgCurve);
}

void TRampSoak::tell(const std::string& text) {
    // The notice goes through dialogs_ with this window as its parent.
    dialogs_.message(this, q(text));
}

} // namespace zu

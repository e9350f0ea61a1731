/*
 * CommLogModel turns the shared CommLog into table rows, and CommLogWindow owns one model and
 * decides when it reads the log. Each frame is described once by DescribeFrame and kept only if
 * the current filter passes its words. reload rebuilds every row when the filter changes; catchUp
 * appends the frames numbered after shownUpTo_ and then trims the oldest rows to the log's
 * capacity. A frame reported by the log's listener only arms one Clock timer, whose expiry calls
 * refresh. Pausing stops both the arming and the refresh, and unpausing or showing the window
 * catches up instead.
 */
#include "ui/comm_log_window.h"

#include "core/texts.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace zu {

// ------------------------------------------------------------------- model

CommLogModel::CommLogModel(std::size_t capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(capacity) {}

int CommLogModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, and any valid parent has none, as Qt
    // expects of a table model.
    return parent.isValid() ? 0 : int(rows_.size());
}

int CommLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CommLogModel::data(const QModelIndex& index, int role) const {
    // An index left over from before a removal gets an empty variant instead of reading past the
    // end of rows_.
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& r = rows_[std::size_t(index.row())];
    // The red foreground applies to every cell of a row whose words report an error; no colour is
    // given for other rows.
    if (role == Qt::ForegroundRole)
        return r.words.error ? QVariant(QColor(200, 0, 0)) : QVariant();
    // The Port cell displays "COM" plus the number, while its tool tip comes from PortText; every
    // other column gives the same text for display and tool tip, so a Frame cut by its column
    // width is whole in the tool tip.
    if (role == Qt::ToolTipRole && index.column() == Port)
        return PortText(r.frame);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Time:
        return TimeText(r.frame);
    case Port:
        return QStringLiteral("COM%1").arg(r.frame.com);
    case Direction:
        return DirectionText(r.frame);
    case Frame:
        return FrameText(r.frame);
    case Meaning:
        return r.words.text;
    default:
        return {};
    }
}

QVariant CommLogModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The names are indexed by Column, so their order must follow that enum; the Direction column
    // has no heading.
    static const char* const names[ColumnCount] = {"Time", "Port", "", "Frame", "Meaning"};
    return section >= 0 && section < ColumnCount ? QVariant(QLatin1String(names[section]))
                                                 : QVariant();
}

std::optional<CommLogModel::Row> CommLogModel::passing(const LoggedFrame& frame) const {
    // The words are computed before filtering because filter_.passes judges the words, not the raw
    // frame.
    FrameWords words = DescribeFrame(frame);
    if (!filter_.passes(words))
        return std::nullopt;
    return Row{frame, std::move(words)};
}

void CommLogModel::reload(const CommLog& log) {
    // A reset rather than row signals, since under a new filter any row may appear or vanish.
    beginResetModel();
    rows_.clear();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (auto row = passing(log.at(i)))
            rows_.push_back(std::move(*row));
    // shownUpTo_ takes the number of the last frame in the log, not the last one kept, so frames
    // the filter rejected are not looked at again by catchUp.
    shownUpTo_ = log.lastNumber();
    endResetModel();
}

void CommLogModel::catchUp(const CommLog& log) {
    std::vector<Row> fresh;
    // indexAfter(shownUpTo_) finds the first frame not yet looked at. Example with capacity 3: two
    // rows shown and two new frames passing gives rows 2 to 3 inserted, size 4, so the trim below
    // drops 1 row, the oldest.
    for (std::size_t i = log.indexAfter(shownUpTo_); i < log.size(); ++i)
        if (auto row = passing(log.at(i)))
            fresh.push_back(std::move(*row));
    shownUpTo_ = log.lastNumber();
    if (!fresh.empty()) {
        const int at = int(rows_.size());
        beginInsertRows({}, at, at + int(fresh.size()) - 1);
        // Fresh rows are moved to the end inside one begin/end pair, so the view gets one insert
        // signal per catch-up.
        std::move(fresh.begin(), fresh.end(), std::back_inserter(rows_));
        endInsertRows();
    }
    // The trim runs after the insert, so the view sees the rows arrive and then the oldest leave,
    // each with its own signal.
    if (rows_.size() > capacity_) {
        const int drop = int(rows_.size() - capacity_);
        beginRemoveRows({}, 0, drop - 1);
        rows_.erase(rows_.begin(), rows_.begin() + drop);
        endRemoveRows();
    }
}

void CommLogModel::clear() {
    beginResetModel();
    // shownUpTo_ is left as it is, so the next catchUp goes on after the last frame already looked
    // at.
    rows_.clear();
    endResetModel();
}

QStringList CommLogModel::lines() const {
    QStringList out;
    for (const Row& r : rows_)
        out << LogLine(r.frame, r.words, PortText(r.frame));
    return out;
}

// ------------------------------------------------------------------ window

CommLogWindow::CommLogWindow(CommLog& log, Clock& clock, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), clock_(clock), dialogs_(dialogs),
      model_(log.capacity()) {
    setObjectName(QStringLiteral("CommLogWindow"));
    setWindowTitle(QStringLiteral("Communication log"));
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(caption));
        b->setToolTip(QLatin1String(hint));
        bar->addWidget(b);
        return b;
    };
    pause_ = button("PauseLog", "Pause", "Hold the table still; the log goes on recording");
    pause_->setCheckable(true);
    QToolButton* clear = button("ClearLog", "Clear", "Forget every frame logged so far");
    bar->addSpacing(12);
    auto* addressLb = new QLabel(QStringLiteral("&Address"), this);
    bar->addWidget(addressLb);
    address_ = new QSpinBox(this);
    address_->setObjectName(QStringLiteral("LogAddress"));
    // The minimum -1 displays as "All" through the special value text and means no address filter;
    // 0 to 247 select one address.
    address_->setRange(-1, 247);
    address_->setValue(-1);
    address_->setSpecialValueText(QStringLiteral("All"));
    address_->setToolTip(QStringLiteral("Only the frames to and from one address (0: broadcasts)"));
    addressLb->setBuddy(address_);
    bar->addWidget(address_);
    errorsOnly_ = new QCheckBox(QStringLiteral("&Errors only"), this);
    errorsOnly_->setObjectName(QStringLiteral("LogErrorsOnly"));
    bar->addWidget(errorsOnly_);
    bar->addStretch(1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LogCount"));
    // The label is wide enough for its largest expected text, so the bar does not shift as the
    // count grows.
    count_->setMinimumWidth(
        count_->fontMetrics().horizontalAdvance(QStringLiteral("10000 of 10000 frames")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(count_);
    QToolButton* save =
        button("SaveLog", "Save as...", "Write the frames the table shows to a text file");
    layout->addLayout(bar);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("LogTable"));
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    // The row height is set from the font so many rows fit, with a small margin.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    table_->setFont(mono);
    const QFontMetrics fm(mono);
    const auto width = [&](const char* sample) {
        return fm.horizontalAdvance(QLatin1String(sample)) + 14;
    };
    table_->setColumnWidth(CommLogModel::Time, width("00:00:00.000"));
    table_->setColumnWidth(CommLogModel::Port, width("COM12"));
    table_->setColumnWidth(CommLogModel::Direction, width(">"));
    // Room for a reply of four registers; longer ones are cut, whole in the tool tip.
    table_->setColumnWidth(CommLogModel::Frame, width(":01030800FB03E803E80000FF\\r\\n"));
    layout->addWidget(table_, 1);
    resize(1000, 480);

    // Unpausing refreshes at once, because no timer was armed while paused.
    connect(pause_, &QToolButton::toggled, this, [this](bool paused) {
        pause_->setText(paused ? QStringLiteral("Go on") : QStringLiteral("Pause"));
        if (!paused)
            refresh(); // what came meanwhile
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        // Clearing empties the shared log as well as the table, so the count reads 0 of 0.
        log_.clear();
        model_.clear();
        updateCount();
    });
    connect(address_, &QSpinBox::valueChanged, this, [this] { filterChanged(); });
    connect(errorsOnly_, &QCheckBox::toggled, this, [this] { filterChanged(); });
    connect(save, &QToolButton::clicked, this, [this] { SaveAsClick(); });
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // The model is filled before the listener is registered, so frames logged from now on reach it
    // only through frameLogged.
    model_.reload(log_);
    updateCount();
    listener_ = log_.listen([this](const LoggedFrame&) { frameLogged(); });
}

CommLogWindow::~CommLogWindow() {
    // Cancelling the pending timer and removing the listener keep neither callback from running
    // into a destroyed window.
    clock_.cancel(refreshTimer_);
    log_.unlisten(listener_);
}

void CommLogWindow::showOnTop() {
    show();
    raise();
    activateWindow();
}

void CommLogWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Hidden, the table was left as it was: bring it up to date.
    if (!pause_->isChecked())
        model_.catchUp(log_);
    updateCount();
    table_->scrollToBottom();
}

void CommLogWindow::frameLogged() {
    // One look at the log per RefreshMs, however many frames come meanwhile.
    if (refreshTimer_ == 0 && isVisible() && !pause_->isChecked())
        refreshTimer_ = clock_.callAfter(RefreshMs, [this] {
            // The id is zeroed before refresh so the next frame can arm a new timer.
            refreshTimer_ = 0;
            refresh();
        });
}

void CommLogWindow::refresh() {
    if (pause_->isChecked())
        return;
    QScrollBar* bar = table_->verticalScrollBar();
    // The newest is followed unless the user scrolled up to read.
    const bool following = bar->value() >= bar->maximum();
    model_.catchUp(log_);
    if (following)
        table_->scrollToBottom();
    updateCount();
}

void CommLogWindow::filterChanged() {
    // The spin box gives -1 for All; the whole table is then rebuilt, since earlier frames may now
    // pass or fail.
    model_.setFilter({address_->value(), errorsOnly_->isChecked()});
    model_.reload(log_);
    table_->scrollToBottom();
    updateCount();
}

void CommLogWindow::updateCount() {
    // The model's rows against every frame the log holds, for example "12 of 340 frames" under a
    // filter.
    count_->setText(QStringLiteral("%1 of %2 frames").arg(model_.rowCount()).arg(log_.size()));
}

void CommLogWindow::SaveAsClick() {
    // The filter follows the Dialogs "Text|*.EXT" form; an empty path means the dialog was
    // cancelled or overwriting was declined.
    const QString path = ChooseFileToWrite(
        dialogs_, this, QStringLiteral("Text files (*.txt)|*.TXT"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    QString why;
    // On failure SaveLogLines fills why with the reason, shown in the error box.
    if (!SaveLogLines(path, model_.lines(), &why))
        dialogs_.message(this,
                         QStringLiteral("The log could not be written to %1: %2").arg(path, why),
                         QLatin1String(text::CaptionFileError));
}

} // namespace zu

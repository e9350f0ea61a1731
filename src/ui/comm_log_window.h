#pragma once
// The communication log on screen: one table of the program's frames, the
// newest followed unless the user scrolled up, with pause, clear, a filter by
// address and by errors, errors in red, and "Save as..." to a text file. One
// window for the whole program, reachable from the main window and the
// monitor. It reads the log at most every RefreshMs, so a poll that logs a
// frame never waits for the table.
#include "core/clock.h"
#include "core/comm_log.h"
#include "device/frame_description.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <deque>
#include <optional>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableView;
class QToolButton;

namespace zu {

class Dialogs;

// The rows the table shows: the log's frames that pass the filter, with
// their words, at most as many as the log keeps.
class CommLogModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Time, Port, Direction, Frame, Meaning, ColumnCount };
    explicit CommLogModel(std::size_t capacity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setFilter(const LogFilter& filter) { filter_ = filter; }
    // Every frame of the log that passes the filter.
    void reload(const CommLog& log);
    // The frames logged since the last reload or catch-up.
    void catchUp(const CommLog& log);
    void clear();
    QStringList lines() const; // what "Save as..." writes

  private:
    struct Row {
        LoggedFrame frame;
        FrameWords words;
    };
    // The frame with its words, when it passes the filter.
    std::optional<Row> passing(const LoggedFrame& frame) const;
    std::size_t capacity_;
    std::deque<Row> rows_;
    LogFilter filter_;
    std::uint64_t shownUpTo_ = 0; // number of the last frame looked at
};

class CommLogWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int RefreshMs = 100;
    CommLogWindow(CommLog& log, Clock& clock, Dialogs& dialogs, QWidget* parent = nullptr);
    ~CommLogWindow() override;

    // Shown, raised and brought to the front.
    void showOnTop();
    CommLogModel& model() { return model_; }
    void SaveAsClick();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void frameLogged();
    void refresh();
    void filterChanged();
    void updateCount();

    CommLog& log_;
    Clock& clock_;
    Dialogs& dialogs_;
    CommLogModel model_;
    int listener_ = 0;
    TimerId refreshTimer_ = 0;
    QTableView* table_ = nullptr;
    QToolButton* pause_ = nullptr;
    QSpinBox* address_ = nullptr;
    QCheckBox* errorsOnly_ = nullptr;
    QLabel* count_ = nullptr;
};

} // namespace zu

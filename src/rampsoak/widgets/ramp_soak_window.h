#pragma once
// The ramp/soak window TRampSoak ("Ramp Soak programer"): the program table
// ProgTable on the left, the start pattern, the buttons, the progress and
// the "Edit Page" on the right, the curve ProgCurve underneath. Created at
// start-up and kept for the whole run (so is the program it edits); the
// monitor's RAMP SOAK PROGRAM shows it, on top and without blocking the
// monitor. Its logic is RampSoakEditor; this class only holds the widgets,
// the file dialogs and the message boxes.
#include "rampsoak/logic/ramp_soak_editor.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace zu {

class ChartImage;
class Dialogs;
class MonitorEngine;
struct ParameterImage;

class TRampSoak : public QDialog, public RampSoakView {
    Q_OBJECT
  public:
    explicit TRampSoak(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TRampSoak() override;

    // The transfers run on the monitor's engine and fill its parameter image
    // on the way; the engine calls into this window from then on, so the
    // window must outlive it (start-up creates the window first).
    void attachMonitor(MonitorEngine& engine, const ParameterImage& parameters);

    RampSoakEditor& editor() { return editor_; }
    ChartImage& curve() { return *ProgCurve; }

    // --- handlers of the file buttons ---
    void ReadFBtClick();
    void SaveFBtClick();

    // --- RampSoakView ---
    void setCellText(int col, int row, const std::string& text) override;
    void showEditBox(bool shown) override;
    void showCellEditor(RampSoakCellKind kind, const std::string& caption) override;
    void setMaxStep(int item) override;
    int maxStep() const override;
    void setStepLink(int item) override;
    int stepLink() const override;
    void setTime(int hour, int minute) override;
    int timeHour() const override;
    int timeMinute() const override;
    void setSpEdit(const std::string& text) override;
    std::string spEdit() const override;
    void setStartPattern(int item) override;
    void enableButtons(const RampSoakButtons& buttons) override;
    void showTransferProgress(bool shown, const std::string& caption) override;
    void setTransferProgress(int position) override;
    void redrawCurve() override;
    void tell(const std::string& text) override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    bool editBoxShown() const;
    void buildTable();
    QWidget* buildSide();
    QGroupBox* buildEditBox();
    void drawCurve();

    Dialogs& dialogs_;
    RampSoakEditor editor_{*this};
    std::unique_ptr<RampSoakTransfers> transfers_;
    bool centred_ = false;

    QTableWidget* ProgTable = nullptr;
    QLabel* StartPLB = nullptr;
    QComboBox* ProgStart = nullptr;
    ChartImage* ProgCurve = nullptr;
    QPushButton* RetBt = nullptr;
    QPushButton* WrBt = nullptr;
    QPushButton* ReadFBt = nullptr;
    QPushButton* SaveFBt = nullptr;
    QPushButton* ReadSBt = nullptr;
    QPushButton* EditPBt = nullptr;
    QLabel* UpLoadLabelP = nullptr;
    QProgressBar* UpLoadBarP = nullptr;
    QGroupBox* EditBox = nullptr;
    QLabel* StepLinkLb = nullptr;
    QComboBox* MaxStep = nullptr;
    QLineEdit* SPEdit = nullptr;
    QComboBox* StepLink = nullptr;
    QComboBox* TimeHour = nullptr;
    QSpinBox* TimeMin = nullptr;
    QLabel* TimeMinLb = nullptr;
    QPushButton* POKBt = nullptr;
};

} // namespace zu

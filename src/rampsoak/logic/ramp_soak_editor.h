#pragma once
// The ramp/soak window's logic without its widgets: the one program the
// window edits (kept for the whole run), the table's texts, the editor of the
// selected cell with the rules by which a typed value is taken, corrected or
// refused, the buttons' states, and the reactions to the device transfers.
// File dialogs and message boxes stay with the window; the logic asks
// through RampSoakView, whose setters never call back into it.
#include "rampsoak/logic/ramp_soak_table.h"
#include "rampsoak/logic/ramp_soak_transfers.h"

#include <string>

namespace zu {

// Which of the window's controls can be used.
struct RampSoakButtons {
    bool ProgStart = false;
    bool ReadSBt = true;
    bool SaveFBt = false;
    bool ReadFBt = true;
    bool EditPBt = false;
    bool WrBt = false;
    bool operator==(const RampSoakButtons&) const = default;
};

class RampSoakView {
  public:
    virtual ~RampSoakView() = default;
    // ProgTable, col 0..8, row 0..19.
    virtual void setCellText(int col, int row, const std::string& text) = 0;
    // EditBox, the "Edit Page".
    virtual void showEditBox(bool shown) = 0;
    // The controls of one kind of cell shown and the others hidden, StepLinkLb
    // captioned; the kind's control takes the focus when EditBox is shown.
    virtual void showCellEditor(RampSoakCellKind kind, const std::string& caption) = 0;
    virtual void setMaxStep(int item) = 0; // MaxStep, items "0".."7"
    virtual int maxStep() const = 0;
    virtual void setStepLink(int item) = 0; // StepLink, "Pattern 0".."Pattern 7", "Prog End"
    virtual int stepLink() const = 0;
    // TimeHour item 0..15 and TimeMin 0..59; TimeMin is usable unless the
    // hour is 15.
    virtual void setTime(int hour, int minute) = 0;
    virtual int timeHour() const = 0;
    virtual int timeMinute() const = 0;
    virtual void setSpEdit(const std::string& text) = 0;
    virtual std::string spEdit() const = 0;
    virtual void setStartPattern(int item) = 0; // ProgStart
    virtual void enableButtons(const RampSoakButtons& buttons) = 0;
    // UpLoadLabelP with its caption and UpLoadBarP.
    virtual void showTransferProgress(bool shown, const std::string& caption) = 0;
    virtual void setTransferProgress(int position) = 0;
    // ProgCurve drawn again from the program.
    virtual void redrawCurve() = 0;
    // A notice with an OK button.
    virtual void tell(const std::string& text) = 0;
};

class RampSoakEditor : public RampSoakTransferView {
  public:
    explicit RampSoakEditor(RampSoakView& view);

    RampSoakProgram& program() { return program_; }
    const RampSoakProgram& program() const { return program_; }
    // The device transfers, once the monitor exists; null: none.
    void setTransfers(RampSoakTransfers* transfers) { transfers_ = transfers; }
    int currentCol() const { return col_; }
    int currentRow() const { return row_; }
    RampSoakButtons buttons() const;

    // --- handlers ---
    void FormShow();
    void ProgTableClick(int col, int row);
    void EditPBtClick();
    // POKBt, and Enter in SPEdit.
    void POKBtClick();
    void TimeHourChange();
    void TimeMinChange();
    void ProgStartChange(int item);
    void ReadSBtClick();
    void WrBtClick();
    // Read File, once the file has passed its checks.
    void ProgramLoaded(const RampSoakProgram& program);

    // --- RampSoakTransferView ---
    void showTransferProgress(bool shown, const std::string& caption) override;
    void setTransferProgress(int position) override;
    void programRead(const std::string& note) override;
    void programWritten() override;
    void transferStopped(const std::string& text) override;

  private:
    void loadEditor(int col, int row);
    void apply();
    // A read or write of the controller's program is running.
    bool transferring() const;
    void startTransfer(RampSoakStart (RampSoakTransfers::*start)());
    void programShown();
    void setCell(int col, int row);

    RampSoakView& view_;
    RampSoakTransfers* transfers_ = nullptr;
    RampSoakProgram program_;
    bool loaded_ = false;
    // The current cell, and the kind of the cell selected before it.
    int col_ = 1;
    int row_ = 1;
    RampSoakCellKind previousKind_ = RampSoakCellKind::None;
};

} // namespace zu

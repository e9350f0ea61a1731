#pragma once
// Family-C security: the security box SecurityPL shows the selected
// controller's level (SLevel) and which of its three keys are enabled
// (Pass1..Pass3); a level asked for in SLevel, or a key list changed, asks for
// the 4-digit key in the password dialog and queues it as one write through
// the engine's queue. "All Lock" goes without a key. The device's answer is
// taken whatever it holds and the device is identified again, so the box
// then shows what the device now is.
#include "monitor/logic/monitor_model.h"
#include "monitor/logic/parameter_panel.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace zu {

// The text of the password dialog's box (PassEdit1): letters in upper case,
// cleared whole at the first character that is no hex digit, at most four.
struct PasswordText {
    static QString Filtered(const QString& typed);
    static bool Complete(const QString& text) { return text.size() == 4; }
    // The value the four digits spell, first digit in the high nibble; none
    // unless the text is complete.
    static std::optional<std::uint16_t> KeyValue(const QString& text);
};

// What the security logic needs of the monitor window beside the panel's
// controls. Unset members do nothing.
struct SecurityHost {
    // TZUCPassword, shown without blocking the monitor.
    std::function<void()> showPasswordDialog;
    // The monitor's status line.
    std::function<void(const QString&)> notice;
};

class MonitorSecurity : public SecurityHooks {
  public:
    MonitorSecurity(MonitorModel& model, ParameterPanelView& view, SecurityHost host = {});

    // SLevel and the key lists from the selected slot's security word.
    void ShowSecurityState();
    // A key list (Pass1..Pass3) opens / closes with `item` chosen; tag 0..2.
    void Pass3DropDown();
    void Pass1CloseUp(int tag, int item);
    // The password dialog closed, however, with this text in its box.
    void PasswordClosed(const QString& text);

    // --- SecurityHooks ---
    void SecurityWordRead(std::uint8_t slot, int kind) override;
    void SecurityWriteAnswered(bool refused) override;

    // The password dialog is open for a key.
    bool asking() const { return asking_; }
    // Register the key will be written to (0x106B.. for a level, 0x106E.. for
    // a key list).
    std::uint16_t keyRegister() const { return keyRegister_; }

  private:
    enum class Sent { Nothing, Key, LockCommand };
    void levelCheck(const DeviceSlot& slot);
    void ask(std::uint16_t reg);
    bool askedSlotStillSelected() const;
    void tell(const char* text);

    MonitorModel& model_;
    ParameterPanelView& view_;
    SecurityHost host_;
    std::array<int, 3> keyItems_{}; // last shown item of Pass1..Pass3
    bool asking_ = false;
    std::uint16_t keyRegister_ = 0;
    std::uint8_t askedSlot_ = NoSlot;
    std::uint16_t askedAddress_ = 0;
    Sent sent_ = Sent::Nothing;
};

} // namespace zu

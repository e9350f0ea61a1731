/*
 * Turns each poll reply for a device slot into fields of that slot's DeviceSlot and into what the
 * monitor window shows. Decode checks the slot and the reply length against PollRequestOf, then
 * hands the words to a decoder chosen by the reply kind. The decoders store values, set
 * ParameterRefresh for the selected slot and call drawOutputs, drawPvSv or drawLeds, through
 * statusByteSeen. A family-C security word also goes to security_ when it is set. decodeKind8,
 * drawPvSv and Reset share programDisplayShown_, so the program display is switched on and off
 * once each time and not on every reply.
 */
#include "monitor/logic/status_display.h"

#include "core/app_state.h"
#include "core/codec.h"
#include "core/texts.h"
#include "monitor/logic/poll_table.h"

#include <algorithm>

namespace zu {

namespace {

// Mask of bit n as a 16-bit word; it is also applied to 8-bit status bytes.
constexpr std::uint16_t Bit(int n) {
    return std::uint16_t(1u << n);
}

// Reads the word as two's complement, so 0xFFF6 gives -10 and not 65526.
std::int32_t Signed16(std::uint16_t w) {
    return std::int16_t(w);
}

// Keeps a gauge position within 0..1000: 1200 gives 1000, and -5 gives 0.
int GaugePosition(int v) {
    return std::clamp(v, 0, 1000);
}

// Two-digit time and step fields; a larger value keeps all its digits.
std::string TwoDigits(int v) {
    return codec::FormatDigits(v, 2);
}

} // namespace

StatusDisplay::StatusDisplay(AppState& app, MonitorModel& model, MonitorView& view)
    : app_(app), model_(model), view_(view) {}

// Converts a size made for the 808-pixel design width to the present width with integer division;
// a ScaleWidth of 1212 and a size of 32 give 48.
int StatusDisplay::scaled(int size) const {
    return app_.ScaleWidth * size / 808;
}

// Only the low nibble chooses the text, so 0x8003 gives NoConnect; nibbles 0 and 8..15 give an
// empty string.
std::string StatusDisplay::PvErrorText(std::uint16_t code) {
    switch (code & 0x0F) {
    case 1:
    case 2:
        return text::Waiting;
    case 3:
        return text::NoConnect;
    case 4:
    case 6:
        return text::InputError;
    case 5:
        return text::OverRange;
    case 7:
        return text::MemoryFail;
    default:
        return {};
    }
}

// Moves family-A status bits to the places drawLeds reads. Bits 0 and 5..7 stay, bit 4 goes to bit
// 1, bit 5 is also copied to bit 4, and bits 2 and 3 swap. Input bit 1 is dropped. For example
// 0x24 (bits 2 and 5) gives 0x38 (bits 3, 4 and 5).
std::uint8_t StatusDisplay::RearrangeFamilyA(std::uint8_t s) {
    std::uint8_t out = s & (Bit(0) | Bit(5) | Bit(6) | Bit(7));
    if (s & Bit(4))
        out |= Bit(1);
    if (s & Bit(5))
        out |= Bit(4);
    if (s & Bit(2))
        out |= Bit(3);
    if (s & Bit(3))
        out |= Bit(2);
    return out;
}

// Mode 0 gives "0", then w[4], then two digits of w[3]: w[4]=3, w[3]=7 gives "03-07". Mode 2 gives
// w[2]/60, then the minutes and seconds of w[1] within the hour: w[2]=120, w[1]=3725 gives
// "02:02:05". Any other mode gives an empty string.
std::string StatusDisplay::ProgramText(int mode, const std::uint16_t* w, std::int32_t sv,
                                       int decimals) {
    switch (mode) {
    case 0:
        return "0" + std::to_string(w[4]) + "-" + TwoDigits(w[3]);
    case 1:
        return codec::FormatScaled(sv, decimals);
    case 2:
        return TwoDigits(w[2] / 60) + ":" + TwoDigits((w[1] % 3600) / 60) + ":" +
               TwoDigits(w[1] % 60);
    default:
        return {};
    }
}

// For family C each output is shown either as an output or as an alarm: function 2 shows the
// alarm, any other function shows the output. Family A hides output 2. Family B with HeatCoolCode
// 0 or 1 hides output 2 and shows alarm 3. The gauge positions come from the percent fields,
// clamped to 0..1000.
OutputsShown StatusDisplay::OutputsOf(const DeviceSlot& s) {
    OutputsShown o;
    o.out1Visible = o.out2Visible = true;
    o.alarm1Visible = o.alarm2Visible = true;
    o.alarm3Visible = false;
    if (s.Family == 'C') {
        if (s.Out1Function == 2)
            o.out1Visible = false;
        else
            o.alarm1Visible = false;
        if (s.Out2Function == 2)
            o.out2Visible = false;
        else
            o.alarm2Visible = false;
    } else if (s.Family == 'A') {
        o.out2Visible = false;
    } else if (s.Family == 'B' && s.HeatCoolCode <= 1) {
        o.out2Visible = false;
        o.alarm3Visible = true;
    }
    auto heat = [](Colour& label, Colour& bar) {
        label = Colour::Red;
        bar = Colour::Fuchsia;
    };
    auto cool = [](Colour& label, Colour& bar) {
        label = Colour::Blue;
        bar = Colour::SkyBlue;
    };
    // Family C colours each output by its own function, where 0 means heat. For the other families
    // an odd HeatCoolCode swaps the outputs, making output 1 cool and output 2 heat.
    if (s.Family == 'C') {
        (s.Out1Function == 0 ? heat : cool)(o.out1Label, o.out1Bar);
        (s.Out2Function == 0 ? heat : cool)(o.out2Label, o.out2Bar);
    } else if (s.HeatCoolCode & 1) {
        cool(o.out1Label, o.out1Bar);
        heat(o.out2Label, o.out2Bar);
    } else {
        heat(o.out1Label, o.out1Bar);
        cool(o.out2Label, o.out2Bar);
    }
    o.out1Position = GaugePosition(s.Out1Percent);
    o.out2Position = GaugePosition(s.Out2Percent);
    return o;
}

void StatusDisplay::Decode(int kind, int slot, const std::uint16_t* v, int count) {
    // Replies for a slot index out of range or a disconnected slot are dropped before any field is
    // touched.
    if (slot < 0 || slot >= SlotCount || !model_.deviceSlots[slot].connected)
        return;
    const DeviceSlot& s = model_.deviceSlots[slot];
    // Only a reply with exactly the words of this kind's request is decoded.
    const auto asked = PollRequestOf(kind, s);
    // Counts above 8 are refused because the decoders read at most v[0]..v[7].
    if (!asked || asked->count != count || count > 8)
        return;
    switch (kind) {
    case 1:
        decodeKind1(slot, v);
        break;
    case 2:
        decodeKind2(slot, v, count);
        break;
    case 3:
    case 5:
        decodePvSv(slot, v, count);
        break;
    case 4:
        decodeKind4(slot, v, count);
        break;
    case 6:
        decodeKind6(slot, v, count);
        break;
    case 7:
        if (s.Family == 'C') {
            // The security word holds the level in bits 3..6 and the key enable bits in 0..2;
            // v[0]=0x2D gives level 5 and enable bits 5.
            model_.deviceSlots[slot].SecurityLevelCode = (v[0] >> 3) & 15;
            model_.deviceSlots[slot].PasswordEnableBits = v[0] & 7;
            if (security_)
                security_->SecurityWordRead(std::uint8_t(slot), 7);
        }
        break;
    case 8:
        decodeKind8(slot, v, count);
        break;
    default:
        break;
    }
}

void StatusDisplay::decodeKind1(int slot, const std::uint16_t* v) {
    DeviceSlot& s = model_.deviceSlots[slot];
    const bool selected = isSelected(slot);
    switch (s.Family) {
    case 'A': {
        s.DecimalChoice = -1; // a choice made for a family-C device is not this one's
        s.HeatCoolCode = (v[0] & Bit(2)) ? 1 : 0;
        // Family A takes one decimal place when v[1] is one of these codes, and 255 otherwise.
        constexpr int oneDecimal[] = {1, 3, 5, 11, 12, 14, 15};
        s.DecimalPlaces =
            std::find(std::begin(oneDecimal), std::end(oneDecimal), v[1]) != std::end(oneDecimal)
                ? 1
                : 255;
        if (selected) {
            view_.enableMenu(MonitorMenu::UPLOAD1, true);
            view_.enableMenu(MonitorMenu::RampSoakprogram1, false);
        }
        break;
    }
    case 'B':
        s.DecimalChoice = -1;
        s.DecimalPlaces = v[1];
        // Family B takes v[1] as the decimal count, except that 0 together with v[0] below 2
        // becomes 255.
        if (v[1] == 0 && v[0] < 2)
            s.DecimalPlaces = 255;
        if (selected) {
            view_.enableMenu(MonitorMenu::UPLOAD1, true);
            view_.enableMenu(MonitorMenu::RampSoakprogram1, false);
        }
        break;
    case 'C': {
        s.SecurityLevelCode = (v[0] >> 3) & 15;
        s.PasswordEnableBits = v[0] & 7;
        if (security_)
            security_->SecurityWordRead(std::uint8_t(slot), 1);
        // identified again (selected anew, after a security change): the
        // decimals chosen for it stay
        if (s.DecimalChoice < 0)
            s.DecimalPlaces = 1;
        if (selected) {
            // The upload and program menus open only when the level code has bit 2 or bit 3 set:
            // level 4 or 8 opens them, level 3 does not.
            const bool open = (s.SecurityLevelCode & (Bit(2) | Bit(3))) != 0;
            view_.enableMenu(MonitorMenu::UPLOAD1, open);
            view_.enableMenu(MonitorMenu::RampSoakprogram1, open);
        }
        break;
    }
    default:
        break;
    }
}

void StatusDisplay::decodeKind2(int slot, const std::uint16_t* v, int count) {
    DeviceSlot& s = model_.deviceSlots[slot];
    if (s.Family == 'A') {
        s.VoltageValue = v[0];
        s.PvErrorCode = v[3];
        // AtSeen is compared and updated only while the slot is selected, so a change made while
        // the slot was not selected still asks for a refresh once it is selected.
        if (isSelected(slot) && v[1] != s.AtSeen) {
            s.AtSeen = v[1];
            model_.req.ParameterRefresh = true;
        }
    } else if (s.Family == 'B') {
        s.HeatCoolCode = v[3];
        s.ComWriteEnabled = v[0] & Bit(0) ? 1 : 0;
        s.ProgramRunning = v[0] & Bit(5) ? 1 : 0;
        if (isSelected(slot))
            view_.enableMenu(MonitorMenu::RampSoakprogram1, s.ComWriteEnabled == 1);
    } else if (s.cOpen() && count == 6) {
        s.Out1Function = v[0];
        s.Out2Function = v[5];
        // Functions 0 and 1 set bit 0 of HeatCoolCode from output 1 and bit 1 from output 2, and
        // function 2 or above adds nothing. Out1Function 1 with Out2Function 1 gives 3, and with
        // Out2Function 2 gives 1.
        std::uint16_t hc = 0;
        if (s.Out1Function < 2)
            hc |= s.Out1Function;
        if (s.Out2Function < 2)
            hc |= std::uint16_t(2 * s.Out2Function);
        s.HeatCoolCode = hc;
    }
}

void StatusDisplay::decodePvSv(int slot, const std::uint16_t* v, int count) {
    DeviceSlot& s = model_.deviceSlots[slot];
    if (!s.cLocked()) {
        // Output percents come from words 2 and 3 only for families B and C. Family A sets them in
        // kinds 4 and 6.
        if ((s.Family == 'B' || s.Family == 'C') && count >= 4) {
            s.Out1Percent = v[2];
            s.Out2Percent = v[3];
        }
        drawOutputs(slot);
    }
    s.PvValue = Signed16(v[0]);
    // The trend chart compares this count with its staleReadings to tell a fresh PV from an old
    // one.
    ++s.PvReadings;
    s.SvValue = Signed16(v[1]);
    if (s.Family != 'A')
        s.PvErrorCode = (v[0] >> 8) == 0x80 ? v[0] : 0;
    drawPvSv(slot);
}

void StatusDisplay::decodeKind4(int slot, const std::uint16_t* v, int count) {
    DeviceSlot& s = model_.deviceSlots[slot];
    const bool selected = isSelected(slot);
    std::uint8_t status = 0;
    // run starts at 0xFF, so bit 0 is set and no refresh is asked for unless a reply supplies run.
    std::uint8_t run = 0xFF;
    if (s.Family == 'A') {
        s.HeatCoolCode = v[0];
        if (selected && v[1] != s.RunStopSeen) {
            s.RunStopSeen = v[1];
            model_.req.ParameterRefresh = true;
        }
        s.ComWriteEnabled = v[2];
        s.FirmwareVersion = v[3];
        status = std::uint8_t(v[4]);
        run = std::uint8_t(v[5]);
        // The percent is multiplied by ten and capped to fit 16 bits, so 75 gives 750.
        s.Out1Percent = std::uint16_t(std::min(10 * int(v[6]), 0xFFFF));
        s.ColdJunctionValue = v[7];
        s.ProgramRunning = 0;
    } else if (s.cLocked()) {
        status = std::uint8_t(v[0]);
        s.ProgramRunning = 0;
    } else if (count == 8) {
        status = std::uint8_t(v[0]);
        run = std::uint8_t(v[1]);
        s.FirmwareVersion = v[2];
        s.ProgramRunning = v[3] != 0 ? 1 : 0;
        s.ProgramSvValue = v[4];
        s.ColdJunctionValue = v[6];
        s.VoltageValue = v[7];
    }
    // A clear bit 0 in run asks for a parameter refresh on every such reply. Family C never asks
    // here.
    if (selected && s.Family != 'C' && !(run & 1))
        model_.req.ParameterRefresh = true;
    statusByteSeen(slot, status);
}

void StatusDisplay::decodeKind6(int slot, const std::uint16_t* v, int count) {
    DeviceSlot& s = model_.deviceSlots[slot];
    const bool selected = isSelected(slot);
    std::uint8_t status = 0;
    std::uint8_t run = 0xFF;
    if (s.Family == 'A') {
        status = std::uint8_t(v[0]);
        run = std::uint8_t(v[1]);
        s.Out1Percent = std::uint16_t(std::min(10 * int(v[2]), 0xFFFF));
    } else if (s.cLocked()) {
        status = std::uint8_t(v[0]);
    } else if (count >= 6) {
        status = std::uint8_t(v[5]);
        if (count >= 7)
            run = std::uint8_t(v[6]); // family B only; family C does not use it
        if (selected) {
            if (v[4] != s.AtSeen) {
                s.AtSeen = v[4];
                model_.req.ParameterRefresh = true;
            }
            if (v[0] != s.RunStopSeen) {
                s.RunStopSeen = v[0];
                model_.req.ParameterRefresh = true;
            }
        }
    }
    if (selected) {
        if (s.Family != 'C' && !(run & 1))
            model_.req.ParameterRefresh = true;
        // The voltage is shown as an integer and the cold junction with one decimal.
        if (!s.cLocked())
            view_.setDebugValues(std::to_string(s.VoltageValue),
                                 codec::FormatScaled(s.ColdJunctionValue, 1));
    }
    statusByteSeen(slot, status);
}

void StatusDisplay::decodeKind8(int slot, const std::uint16_t* v, int count) {
    // Only a five-word reply is decoded, because ProgramText reads words 1 to 4.
    if (count != 5)
        return;
    DeviceSlot& s = model_.deviceSlots[slot];
    const int mode = v[0];
    // In hidden mode the SV comes from the kind-4 ProgramSvValue, read as signed.
    const std::int32_t sv = model_.req.HiddenMode ? Signed16(s.ProgramSvValue) : s.SvValue;
    const std::string text = ProgramText(mode, v, sv, s.DecimalPlaces);
    if (isSelected(slot)) {
        // The time mode uses a 24 size and the other modes 32. showProgramDisplay is called only
        // on the first reply until drawPvSv or Reset hides the display again.
        view_.setPanelSvFontSize(scaled(mode == 2 ? 24 : 32));
        view_.setPanelSvText(text);
        if (!programDisplayShown_) {
            programDisplayShown_ = true;
            view_.showProgramDisplay(true, mode);
        }
    }
    view_.setSlotSv(slot, text);
}

void StatusDisplay::statusByteSeen(int slot, std::uint8_t status) {
    DeviceSlot& s = model_.deviceSlots[slot];
    // Only a changed byte redraws the lamps. After Reset's 255 the next byte redraws them, unless
    // that byte is also 255.
    if (status == s.StatusByte)
        return;
    s.StatusByte = status;
    drawLeds(slot);
}

void StatusDisplay::drawOutputs(int slot) {
    const OutputsShown o = OutputsOf(model_.deviceSlots[slot]);
    view_.setSlotOutputs(slot, o);
    if (isSelected(slot))
        view_.setPanelOutputs(o);
}

void StatusDisplay::drawPvSv(int slot) {
    const DeviceSlot& s = model_.deviceSlots[slot];
    const bool error = s.PvErrorCode != 0;
    const std::string pv =
        error ? PvErrorText(s.PvErrorCode) : codec::FormatScaled(s.PvValue, s.DecimalPlaces);
    const std::string sv = codec::FormatScaled(s.SvValue, s.DecimalPlaces);
    // An error text gets a smaller font, 8 instead of 10 in the slot and 14 instead of 32 on the
    // panel.
    view_.setSlotPv(slot, pv, scaled(error ? 8 : 10));
    // While a program runs the SV cell keeps the text written by decodeKind8.
    if (s.ProgramRunning == 0)
        view_.setSlotSv(slot, sv);
    if (!isSelected(slot))
        return;
    view_.setPanelPv(pv, scaled(error ? 14 : 32), error);
    // Once the program stops, the panel gets the plain SV back at size 32 and the program display
    // is hidden.
    if (s.ProgramRunning == 0) {
        view_.setPanelSvText(sv);
        if (programDisplayShown_) {
            view_.setPanelSvFontSize(scaled(32));
            view_.showProgramDisplay(false, 0);
            programDisplayShown_ = false;
        }
    }
}

void StatusDisplay::drawLeds(int slot) {
    const DeviceSlot& s = model_.deviceSlots[slot];
    std::uint8_t b = s.StatusByte;
    if (s.Family == 'A')
        b = RearrangeFamilyA(b);
    auto on = [b](int n) { return (b & Bit(n)) != 0; };
    // Bits 4, 1 and 0 light the slot's alarm lamps in the same order as ALM1, ALM2 and ALM3 on the
    // panel. The unit is C for bit 2, else F for bit 3, else EU.
    view_.setSlotAlarmLamps(slot, on(4), on(1), on(0));
    view_.setSlotUnit(slot, on(2) ? "C" : on(3) ? "F" : "EU");
    if (!isSelected(slot))
        return;
    PanelLeds leds;
    leds.ALM3LED = on(0);
    leds.ALM2LED = on(1);
    leds.DegC = on(2);
    leds.DegF = on(3);
    leds.ALM1LED = on(4);
    leds.O2LED = on(5);
    leds.O1LED = on(6);
    leds.ATLED = on(7);
    view_.setPanelLeds(leds);
}

void StatusDisplay::ApplyFrontPanelLayout(std::uint8_t family) {
    FrontPanelLayout l;
    switch (family) {
    case 'A':
        // Family A uses the layout with no offsets.
        l = {true, false, 0, 0, 0};
        break;
    // The offsets are picture pixels at the design width: they scale with
    // the panel for family C as they do for family B.
    case 'B':
    case 'C':
        l = {false, true, scaled(10), scaled(20), scaled(5)};
        break;
    default:
        // Any family other than A, B or C leaves the layout as it is.
        return;
    }
    view_.applyFrontPanelLayout(l);
}

void StatusDisplay::Reset() {
    for (int i = 0; i < SlotCount; ++i) {
        // The value 255 makes the next status byte count as a change, so the lamps are drawn again
        // after a reset.
        model_.deviceSlots[i].StatusByte = 255;
        model_.deviceSlots[i].ComWriteEnabled = 255;
        view_.resetSlot(i);
    }
    view_.resetFrontPanel();
    if (programDisplayShown_) {
        view_.showProgramDisplay(false, 0);
        programDisplayShown_ = false;
    }
}

} // namespace zu

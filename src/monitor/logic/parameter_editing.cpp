/*
 * Turns edits on the parameter panel into register writes for the selected device, and reports how
 * each write ends. A list choice goes through CtrlSetCloseUp, Enter in an edit box goes through
 * RangeHiKeyPress, and the two clear buttons go through ClearBt1Click. Each handler first records
 * its control in current_ and checks writeBlocked. It then looks up the writable register for the
 * device family and asks WritePermission, and fills the request fields in model_.req directly or
 * through queueWrite. WriteOutcome and WriteNotEchoed later use the pending* copies saved at queue
 * time to tell which control and value a result belongs to.
 */
#include "monitor/logic/parameter_editing.h"

#include "core/codec.h"
#include "core/texts.h"
#include "device/panel_controls.h"
#include "device/register_map.h"
#include "monitor/logic/parameter_panel.h"

#include <QRegularExpression>

namespace zu {

namespace {

// Names of the list controls, handed out by Lists().
constexpr std::string_view kLists[] = {
    ctl::CtrlSet,  ctl::RunStop,    ctl::HeatCool,    ctl::Out1Sel,    ctl::Out2Sel,
    ctl::ComWrite, ctl::LockStatus, ctl::AT,          ctl::InputA,     ctl::InputB,
    ctl::Unit,     ctl::ProgDisp,   ctl::Pointer,     ctl::ALM1Mode,   ctl::ALM2Mode,
    ctl::ALM3Mode, ctl::SALMode,    ctl::OutputType1, ctl::OutputType2};

// Names of the numeric edit boxes, handed out by EditBoxes(). RangeHiKeyPress reads Coeff to two
// decimals and every other box to one.
constexpr std::string_view kEditBoxes[] = {
    ctl::SV,        ctl::RangeHi,   ctl::RangeLo,      ctl::UpLimit1,  ctl::DnLimit1,
    ctl::UpLimit2,  ctl::DnLimit2,  ctl::UpLimit3,     ctl::DnLimit3,  ctl::Pb,
    ctl::Ti,        ctl::Td,        ctl::IOffset,      ctl::PDOffset,  ctl::Coeff,
    ctl::DeadBand1, ctl::DeadBand2, ctl::Hyst1,        ctl::Hyst2,     ctl::CurrHi,
    ctl::CurrLo,    ctl::HCPeriod1, ctl::HCPeriodPID1, ctl::HCPeriod2, ctl::HCPeriodPID2,
    ctl::OUTQ1,     ctl::OUTQ2,     ctl::PVTune,       ctl::RTDOfs,    ctl::RTDGain,
    ctl::TCOfs,     ctl::TCGain,    ctl::ColdJ,        ctl::mVOfs,     ctl::mVGain};

// The one key RangeHiKeyPress acts on; every other key is left unhandled.
constexpr int KeyEnter = 13;

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// A number as a technician writes it: an optional minus, digits, at most one
// point. The parser alone would take "1.2.3" as 1.2 and "12.3x" as 12.3.
bool isNumberText(const QString& text) {
    // Leading blanks and one minus are allowed, but no trailing blanks or other characters. For
    // example, "-.5" and "5." pass, while "1.2.3" and "12 " fail.
    static const QRegularExpression re(QStringLiteral("^ *-?[0-9]*(\\.[0-9]*)?$"));
    // The pattern alone also matches "", "-" and ".", so at least one digit is required as well.
    bool digit = false;
    for (QChar c : text)
        digit = digit || (c >= u'0' && c <= u'9');
    return digit && re.match(text).hasMatch();
}

// The panel shows a negative value with a blank after its minus ("- 15.0");
// Enter on that text must send the value shown, so the blank goes.
QString closeUpSign(const QString& text) {
    // Keeps the leading blanks and the minus, and drops the blanks after the minus only when a
    // digit or point follows. So "- 15.0" becomes "-15.0", while "- x" stays unchanged.
    static const QRegularExpression sign(QStringLiteral("^( *-) +(?=[0-9.])"));
    QString t = text;
    return t.replace(sign, QStringLiteral("\\1"));
}

// Families A and B, and family C at "Unlock All", take writes as their
// communication-write setting says. Below that level a family-C device is not
// read back, so that setting stays unknown; its security level alone says what
// it takes: the set value at "PV,SV", also auto-tuning at "Read All, SV,AT".
enum class Permission { Granted, WriteOff, NotRead, SecurityLevel };

// Family C at level 2 may write only SV, and at level 4 only SV and AT. Any other control at those
// levels, and any control at other levels except 8, gets SecurityLevel. Every other case is
// decided by ComWriteEnabled: 1 grants, 255 means the setting was never read, and any other value
// means writes are off.
Permission WritePermission(const DeviceSlot& slot, std::string_view control) {
    if (slot.Family == 'C' && slot.SecurityLevelCode != 8) {
        const std::uint32_t level = slot.SecurityLevelCode;
        const bool sv = control == ctl::SV;
        const bool at = control == ctl::AT;
        return (level == 2 && sv) || (level == 4 && (sv || at)) ? Permission::Granted
                                                                : Permission::SecurityLevel;
    }
    if (slot.ComWriteEnabled == 1)
        return Permission::Granted;
    return slot.ComWriteEnabled == 255 ? Permission::NotRead : Permission::WriteOff;
}

// Says why a change was not sent, and only what the device told.
QString RefusalNotice(Permission p, const QString& what, bool unlockSent) {
    // WriteOff picks between two whole texts by unlockSent. For the other refusals, the
    // unlock-sent sentence is appended to the reason.
    if (p == Permission::WriteOff)
        return qs(unlockSent ? text::NoticeUnlockOnly : text::NoticeWriteDisabled).arg(what);
    const char* reason =
        p == Permission::NotRead ? text::NoticeWriteNotRead : text::NoticeSecurityLevel;
    return qs(reason).arg(what) + (unlockSent ? qs(text::NoticeUnlockSent) : QString());
}

} // namespace

ParameterEditing::ParameterEditing(MonitorModel& model, EditingHost& host)
    : model_(model), host_(host) {}

std::span<const std::string_view> ParameterEditing::Lists() {
    return kLists;
}
std::span<const std::string_view> ParameterEditing::EditBoxes() {
    return kEditBoxes;
}

void ParameterEditing::refuse(const QString& text) {
    // The read-back puts what the device holds back into the panel.
    model_.req.ParameterRefresh = true;
    tell(text, FieldMark::Refused);
}

// Every notice reaches the host; a field is marked only when current_ names a control.
void ParameterEditing::tell(const QString& text, FieldMark mark) {
    host_.notice(text);
    if (!current_.empty())
        host_.markField(current_, mark, text);
}

// Gives, for example, "SV = 25.0". Commands from the clear buttons have no shown value, so they
// give just the caption.
QString ParameterEditing::pendingSubject() const {
    return pendingShown_.isEmpty() ? pendingWhat_
                                   : pendingWhat_ + QStringLiteral(" = ") + pendingShown_;
}

// pendingRegister_ is kept, but queueWrite compares it only while pendingWhat_ is non-empty.
void ParameterEditing::endPending() {
    pendingWhat_.clear();
    pendingShown_.clear();
    pendingControl_.clear();
}

// Written and Refused return early and keep the change pending, so a later outcome for the same
// write is still told against its control. They also leave current_ pointing at that control.
// ReadBack, GivenUp, Cancelled and Unconfirmed end the change and clear current_.
void ParameterEditing::WriteOutcome(zu::WriteOutcome outcome, const QString& reason) {
    if (pendingWhat_.isEmpty()) {
        // Not a change of ours (or one already told): say what happened all the same.
        const char* plain = nullptr;
        switch (outcome) {
        case zu::WriteOutcome::Written:
        case zu::WriteOutcome::ReadBack:
            plain = text::NoticeWrittenPlain;
            break;
        case zu::WriteOutcome::Refused:
        case zu::WriteOutcome::GivenUp:
            // Refusals carry the device's reason; the other outcomes use a fixed text.
            host_.notice(qs(text::NoticeRefusedPlain).arg(reason.trimmed()));
            return;
        case zu::WriteOutcome::Cancelled:
            plain = text::NoticeCancelledPlain;
            break;
        case zu::WriteOutcome::Unconfirmed:
            plain = text::NoticeUnconfirmedPlain;
            break;
        }
        host_.notice(qs(plain));
        return;
    }
    const QString subject = pendingSubject();
    // Points tell() at the control the write came from, which may differ from the control edited
    // last.
    current_ = pendingControl_;
    switch (outcome) {
    case zu::WriteOutcome::Written:
        // The device took the value; the field stays marked pending until a read-back outcome
        // arrives for the same change.
        tell(qs(text::NoticeWritten).arg(subject), FieldMark::Pending);
        return;
    case zu::WriteOutcome::ReadBack:
        tell(qs(text::NoticeReadBack).arg(subject), FieldMark::Done);
        break;
    case zu::WriteOutcome::Refused:
        // Returns with the change still pending, unlike GivenUp below.
        tell(qs(text::NoticeRefused).arg(subject, reason.trimmed()), FieldMark::Refused);
        return;
    case zu::WriteOutcome::GivenUp:
        tell(qs(text::NoticeGivenUp).arg(subject, reason.trimmed()), FieldMark::Refused);
        break;
    case zu::WriteOutcome::Cancelled:
        tell(qs(text::NoticeCancelled).arg(subject), FieldMark::Refused);
        break;
    case zu::WriteOutcome::Unconfirmed:
        tell(qs(text::NoticeUnconfirmed).arg(subject), FieldMark::Refused);
        break;
    }
    endPending();
    current_.clear();
}

// The value was not echoed as sent. If a change of ours is pending, its field is marked refused
// and the change ends; otherwise only a general notice goes out.
void ParameterEditing::WriteNotEchoed() {
    if (pendingWhat_.isEmpty()) {
        host_.notice(qs(text::NoticeEchoMismatch));
        return;
    }
    current_ = pendingControl_;
    tell(qs(text::NoticeNotEchoed).arg(pendingSubject()), FieldMark::Refused);
    endPending();
    current_.clear();
}

// Changes that must wait: no identified device, a transfer that uses the write
// queue or the bulk registers, or a security write whose register is queued.
bool ParameterEditing::writeBlocked(const QString& what) {
    // A slot whose family the register map gives no bit for counts as no device.
    const DeviceSlot* slot = model_.selected();
    if (!slot || regmap::FamilyBit(slot->Family) == 0) {
        // These checks use tell rather than refuse, so a blocked change asks for no read-back.
        tell(qs(text::NoticeNoDevice), FieldMark::Refused);
        return true;
    }
    const EngineRequests& r = model_.req;
    if (r.transferRunning()) {
        tell(qs(text::NoticeTransferRunning).arg(what), FieldMark::Refused);
        return true;
    }
    if (r.LockCommandPending) {
        tell(qs(text::NoticeSecurityBusy).arg(what), FieldMark::Refused);
        return true;
    }
    return false;
}

// value is narrowed to 16 bits, so a negative value such as -5 goes out as 65531.
void ParameterEditing::queueWrite(const QString& what, std::uint16_t reg, int value,
                                  const QString& shown) {
    EngineRequests& r = model_.req;
    // A request still waiting on the same register as our last change gets overwritten. The older
    // change is marked refused on its own control when that control differs, and the notice says
    // it was replaced.
    if (r.WritePending && r.PendingRegister == pendingRegister_ && !pendingWhat_.isEmpty()) {
        if (pendingControl_ != current_ && !pendingControl_.empty())
            host_.markField(pendingControl_, FieldMark::Refused,
                            qs(text::NoticeReplaces).arg(what, shown, pendingWhat_));
        tell(qs(text::NoticeReplaces).arg(what, shown, pendingWhat_), FieldMark::Pending);
    } else {
        tell(qs(text::NoticeWriting).arg(what, shown), FieldMark::Pending);
    }
    // The request fields and the pending* copies are set together, so the outcome reports can name
    // this change.
    r.PendingRegister = reg;
    r.PendingValue = static_cast<std::uint16_t>(value);
    r.WritePending = true;
    pendingWhat_ = what;
    pendingRegister_ = reg;
    pendingControl_ = current_;
    pendingShown_ = shown;
}

// item is the chosen index. A negative or too-large index is refused, and the read-back then
// restores the list.
void ParameterEditing::CtrlSetCloseUp(std::string_view list, int item) {
    current_ = std::string(list);
    const QString what = PanelCaption(list);
    if (writeBlocked(what))
        return;
    DeviceSlot& slot = *model_.selected();

    if (slot.Family == 'C' && list == ctl::Pointer) {
        // Family C keeps its decimals as a display choice of the program.
        if (item < 0 || item >= regmap::Pointer.size()) {
            refuse(qs(text::NoticeNoItem).arg(what));
            return;
        }
        // A DecimalChoice of zero or more marks the choice as made, so ApplyFamilyLayout stops
        // resetting the places to 1. The read-back then redraws values with these places.
        slot.DecimalChoice = std::int16_t(item);
        slot.DecimalPlaces = std::uint16_t(item);
        model_.req.ParameterRefresh = true;
        const std::string_view shown = regmap::Pointer.items[std::size_t(item)];
        tell(qs(text::NoticeDisplayDecimals)
                 .arg(QString::fromLatin1(shown.data(), qsizetype(shown.size()))),
             FieldMark::Done);
        return;
    }

    // Null when the family has no writable register for this list.
    const regmap::Register* row = regmap::WritableFor(slot.Family, list);
    if (!row) {
        tell(qs(text::NoticeNoSuchParameter).arg(what), FieldMark::Refused);
        return;
    }
    // A row without an item table has zero items, so any index is refused and the later item
    // lookup never touches a null table.
    const int items = row->table ? row->table->size() : 0;
    if (item < 0 || item >= items) {
        refuse(qs(text::NoticeNoItem).arg(what));
        return;
    }
    // Lock Status sends a value the register map derives from the item; every other list sends the
    // index itself.
    const int value = list == ctl::LockStatus ? regmap::LockStatusWriteValue(item) : item;
    const Permission permission = WritePermission(slot, list);
    // The level refuses the unlock as well: nothing goes.
    if (permission == Permission::SecurityLevel) {
        refuse(RefusalNotice(permission, what, false));
        return;
    }
    // An unlock is queued even when writes are off, so the refusal below can say an unlock was
    // sent.
    if (row->needsUnlock())
        model_.req.UnlockPending = true;

    // The communication-write list is queued even when writes are off or the setting was never
    // read, so that setting itself can still be changed.
    if (permission == Permission::Granted || list == ctl::ComWrite) {
        const std::string_view shown = row->table->items[std::size_t(item)];
        queueWrite(what, row->address, value,
                   QString::fromLatin1(shown.data(), qsizetype(shown.size())));
        return;
    }
    refuse(RefusalNotice(permission, what, row->needsUnlock()));
}

// Returns false only for keys other than Enter. A true result means the key was taken, whether or
// not a write was queued.
bool ParameterEditing::RangeHiKeyPress(std::string_view box, int key, const QString& text) {
    if (key != KeyEnter)
        return false;
    current_ = std::string(box);
    const QString what = PanelCaption(box);
    if (writeBlocked(what))
        return true;
    DeviceSlot& slot = *model_.selected();

    // With one place, "-12.7" parses to -127; with two places, "1.25" parses to 125.
    const int decimals = box == ctl::Coeff ? 2 : 1;
    // typed is what the notices quote; number, with its sign closed up, is what gets parsed.
    const QString typed = text.trimmed();
    const QString number = closeUpSign(text);
    // An empty box or a lone sign is no number either, though the parser
    // would read it as 0.
    const long long parsed = isNumberText(number)
                                 ? codec::ParseScaled(number.toStdString(), decimals)
                                 : codec::ParseError;
    if (parsed == codec::ParseError) {
        refuse(qs(text::NoticeNotANumber).arg(what, text));
        return true;
    }

    const regmap::Register* row = regmap::WritableFor(slot.Family, box);
    if (!row) {
        host_.setErrMessage(qs(text::IllegalFunctionOnWrongModel));
        refuse(qs(text::NoticeNoSuchParameter).arg(what));
        return true;
    }
    // Integer registers take the whole part, truncated toward zero.
    const long long value = row->encoding == regmap::Encoding::Integer ? parsed / 10 : parsed;
    // The check runs after scaling. "3276.8" gives 32768 and is refused, while on an integer
    // register "-12.7" gives -127 and then -12.
    if (value < -32768 || value > 32767) {
        refuse(qs(text::NoticeOutOfRange).arg(what, typed));
        return true;
    }
    const Permission permission = WritePermission(slot, box);
    // At a refusing security level no unlock is queued, the same as in CtrlSetCloseUp.
    const bool unlock = row->needsUnlock() && permission != Permission::SecurityLevel;
    if (unlock)
        model_.req.UnlockPending = true;
    if (permission != Permission::Granted) {
        host_.setErrMessage(qs(text::IllegalFunctionOnWrongModel));
        refuse(RefusalNotice(permission, what, unlock));
        return true;
    }
    queueWrite(what, row->address, int(value), typed);
    return true;
}

// Both clear buttons share this handler; any other button returns at once, leaving current_
// untouched.
void ParameterEditing::ClearBt1Click(std::string_view button) {
    const char* question = nullptr;
    if (button == ctl::ClearBt1)
        question = text::RestoreDefaultConfirm;
    else if (button == ctl::ClearBt2)
        question = text::ClearFactoryConfirm;
    else
        return;
    current_ = std::string(button);
    const QString what = PanelCaption(button);
    if (writeBlocked(what))
        return;
    // The question comes after the blocking checks, so a blocked command never prompts.
    if (!host_.confirm(qs(question)))
        return;
    DeviceSlot& slot = *model_.selected();
    const regmap::Register* row = regmap::WritableFor(slot.Family, button);
    if (!row)
        return;
    // Family C skips this check, and no security-level check is made here; other families need
    // writes enabled.
    if (slot.Family != 'C' && slot.ComWriteEnabled != 1) {
        tell(qs(text::NoticeWriteDisabled).arg(what), FieldMark::Refused);
        return;
    }
    EngineRequests& r = model_.req;
    r.PendingRegister = row->address;
    // The command writes the unlock word to the button's register and queues an unlock alongside
    // it.
    r.PendingValue = regmap::UnlockWord;
    r.UnlockPending = true;
    r.WritePending = true;
    pendingWhat_ = what;
    pendingRegister_ = row->address;
    pendingControl_ = current_;
    // With no shown value, the outcome notices name only the caption.
    pendingShown_.clear();
    tell(qs(text::NoticeCommand).arg(what), FieldMark::Pending);
}

} // namespace zu

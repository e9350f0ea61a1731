#include "monitor/logic/security.h"

#include "core/codec.h"
#include "core/texts.h"
#include "device/panel_controls.h"
#include "device/register_map.h"

namespace zu {

namespace {

bool IsHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// SLevel items in order and the level code each stands for.
constexpr std::uint32_t LevelOfItem[3] = {8, 4, 2};
constexpr int AllLockItem = 3;

int LevelItem(std::uint32_t code) {
    if (code & 1)
        return 3;
    if (code & 2)
        return 2;
    if (code & 4)
        return 1;
    return 0;
}

constexpr std::string_view KeyList[3] = {ctl::Pass1, ctl::Pass2, ctl::Pass3};

} // namespace

QString PasswordText::Filtered(const QString& typed) {
    const QString t = typed.toUpper();
    for (QChar c : t)
        if (!IsHexDigit(c))
            return QString();
    return t.left(4);
}

std::optional<std::uint16_t> PasswordText::KeyValue(const QString& text) {
    if (!Complete(text) || Filtered(text) != text)
        return std::nullopt;
    const QByteArray d = text.toLatin1();
    return std::uint16_t(codec::HexPairToByte(d[0], d[1]) * 256 + codec::HexPairToByte(d[2], d[3]));
}

MonitorSecurity::MonitorSecurity(MonitorModel& model, ParameterPanelView& view, SecurityHost host)
    : model_(model), view_(view), host_(std::move(host)) {}

void MonitorSecurity::tell(const char* text) {
    if (host_.notice)
        host_.notice(QString::fromLatin1(text));
}

void MonitorSecurity::ShowSecurityState() {
    const DeviceSlot* s = model_.selected();
    if (!s || s->Family != 'C')
        return;
    view_.setControlEnabled(ctl::SLevel, s->PasswordEnableBits != 0);
    // While a change is on its way (or being chosen) the box keeps what the
    // user chose.
    if (model_.req.LockCommandPending || asking_)
        return;
    view_.setListIndex(ctl::SLevel, LevelItem(s->SecurityLevelCode));
    for (int i = 0; i < 3; ++i) {
        keyItems_[std::size_t(i)] = (s->PasswordEnableBits >> i) & 1 ? 1 : 0;
        view_.setListIndex(KeyList[i], keyItems_[std::size_t(i)]);
    }
}

void MonitorSecurity::SecurityWordRead(std::uint8_t slot, int kind) {
    const DeviceSlot* s = model_.selected();
    if (slot != model_.SelectedSlot || !s || s->Family != 'C')
        return;
    if (kind == 7)
        levelCheck(*s);
    ShowSecurityState();
}

// The level the user clicked in SLevel is compared with the device's at the
// next status cycle: a level with an enabled key asks for that key, "All
// Lock" sends the lock command at once, anything else goes back to the
// device's level.
void MonitorSecurity::levelCheck(const DeviceSlot& s) {
    EngineRequests& q = model_.req;
    if (asking_ || q.LockCommandPending)
        return;
    const int item = view_.listIndex(ctl::SLevel);
    const std::uint32_t code = s.SecurityLevelCode, keys = s.PasswordEnableBits;
    if (item >= 0 && item < AllLockItem && code != LevelOfItem[item] && (keys >> item & 1)) {
        ask(std::uint16_t(regmap::PasswordKey1 + item));
        return;
    }
    if (item == AllLockItem && code != 1 && keys != 0) {
        // The device takes any value there as the lock command: the slot's
        // request counter, as shown in its ExecCnt label.
        q.PendingRegister = regmap::PasswordKey1;
        q.PendingValue = std::uint16_t(s.execCount);
        q.WritePending = true;
        q.LockCommandPending = true;
        sent_ = Sent::LockCommand;
    }
}

void MonitorSecurity::ask(std::uint16_t reg) {
    const DeviceSlot* s = model_.selected();
    keyRegister_ = reg;
    askedSlot_ = model_.SelectedSlot;
    askedAddress_ = s ? s->address : 0;
    asking_ = true;
    if (host_.showPasswordDialog)
        host_.showPasswordDialog();
}

bool MonitorSecurity::askedSlotStillSelected() const {
    const DeviceSlot* s = model_.selected();
    return s && s->connected && s->Family == 'C' && model_.SelectedSlot == askedSlot_ &&
           s->address == askedAddress_;
}

void MonitorSecurity::Pass3DropDown() {
    model_.req.LockCommandPending = true;
}

void MonitorSecurity::Pass1CloseUp(int tag, int item) {
    if (tag < 0 || tag > 2)
        return;
    EngineRequests& q = model_.req;
    const DeviceSlot* s = model_.selected();
    if (item >= 0 && item != keyItems_[std::size_t(tag)] && !asking_ && s && s->connected &&
        s->Family == 'C') {
        keyItems_[std::size_t(tag)] = item;
        ask(std::uint16_t(regmap::KeyEnable1 + tag));
        return;
    }
    // Nothing chosen; a key already on its way keeps the device's answer
    // taken as the answer to it.
    if (!q.securityWriteQueued())
        q.LockCommandPending = false;
}

// The key goes to the register asked for, of the controller it was asked
// for: another write typed meanwhile cannot redirect it, and a selection
// that moved meanwhile sends nothing. A key of 1 to 3 digits, like an empty
// one, sends nothing.
void MonitorSecurity::PasswordClosed(const QString& text) {
    if (!asking_)
        return;
    asking_ = false;
    EngineRequests& q = model_.req;
    const std::optional<std::uint16_t> key = PasswordText::KeyValue(text);
    if (key && askedSlotStillSelected()) {
        q.PendingRegister = keyRegister_;
        q.PendingValue = *key;
        q.WritePending = true;
        q.LockCommandPending = true;
        sent_ = Sent::Key;
        return;
    }
    q.LockCommandPending = false;
    if (key)
        tell(text::NoticeKeyNotSentSelection);
    else if (!text.isEmpty())
        tell(text::NoticeKeyNotSentShort);
    ShowSecurityState();
}

void MonitorSecurity::SecurityWriteAnswered(bool refused) {
    const Sent what = sent_;
    sent_ = Sent::Nothing;
    if (refused)
        tell(what == Sent::LockCommand ? text::NoticeLockRefused : text::NoticeKeyRefused);
}

} // namespace zu
